// Player_Vitals: what a character keeps of the hits it takes and of its flow: the last hit that
// hurt it, whether it is down to its last point, the rule of which hits land and how they count,
// the flow powers taken away (and the alignment they give back), the co-op flow flags and the
// pickup balls on their way to it.
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Flow_Align.h"

struct Player_Progression;

/// One per character. It holds state and rules only; the character plays the sounds, effects and
/// states that go with them.
class Player_Vitals {
public:
    /// Damage type bits the intake reads: the hit takes health; the hit lands even on a character
    /// that cannot be hurt now.
    static constexpr JQZ_ORVO::u32 damage_bit_damage = 8;
    static constexpr JQZ_ORVO::u32 damage_bit_always = 0x40;
    /// The hit breaks a shield (its hurt effect shows it).
    static constexpr JQZ_ORVO::u32 damage_bit_shield_break = 0x2000;
    /// The hit a striking shape sends back to the character whose attack it reflected.
    static constexpr JQZ_ORVO::u32 damage_reflected = damage_bit_shield_break | damage_bit_damage;
    /// Added to the damage type of a hit that hurts: it came from ahead, or from behind.
    static constexpr JQZ_ORVO::u32 damage_from_ahead = 1;
    static constexpr JQZ_ORVO::u32 damage_from_behind = 2;
    /// The damage type of the bounce off what a stomp or slide hit (plus one: along the input); the
    /// hit state throws a bounced character straight into the fall.
    static constexpr JQZ_ORVO::u32 damage_bounce = 0x400;
    /// A hit counts on the multiplier at most this many times.
    static constexpr JQZ_ORVO::u32 max_multiplier_drops = 10;

    Player_Vitals() : m_last_hit(Default_Damage_Info()) {}

    // The intake of a hit.
    /// Whether a hit reaches a living character: one that cannot be hurt now (invulnerable) is
    /// reached only by a hit that must land.
    static bool Hit_Lands(const Damage_Info& info, bool invulnerable)
    {
        return !invulnerable || (info.m_damage_type & damage_bit_always) != 0;
    }
    /// Whether the hit takes health.
    static bool Takes_Health(const Damage_Info& info) { return (info.m_damage_type & damage_bit_damage) != 0; }
    /// The whole points a hit counts: a script can deal any amount, so it saturates (no points for
    /// none, a negative amount or not a number).
    static JQZ_ORVO::u32 Whole_Damage(float damage);
    /// Adds taken to the level's and the game's damage counters of the record; they stop at their top.
    static void Count_Damage(Player_Progression& progress, JQZ_ORVO::u32 taken);
    /// How many times a hit of taken points lowers the multiplier.
    static JQZ_ORVO::u32 Multiplier_Drops(JQZ_ORVO::u32 taken)
    {
        return taken < max_multiplier_drops ? taken : max_multiplier_drops;
    }
    /// A hit that hurts the character facing facing_dir becomes its last hit, its damage type
    /// telling whether it came from ahead or from behind.
    void Note_Hurt(const Damage_Info& info, JQZ_ORVO::s32 facing_dir);
    /// The hit that killed the character becomes its last hit as it was.
    void Note_Fatal(const Damage_Info& info) { m_last_hit = info; }
    /// The bounce off what a stomp or slide hit (along: the input pushes the way the stomp faces).
    void Note_Bounce(bool along) { m_last_hit.m_damage_type = along ? damage_bounce + 1 : damage_bounce; }
    const Damage_Info& Get_Last_Hit() const { return m_last_hit; }

    // Health.
    /// The character is injured with a single point of health left; true when it is.
    bool Update_Injured(float health)
    {
        m_is_injured = static_cast<JQZ_ORVO::s32>(health) == 1 ? 1 : 0;
        return m_is_injured != 0;
    }
    bool Is_Injured() const { return m_is_injured != 0; }
    /// Health balls sent to the character and not yet arrived.
    void Add_Health_Balls(JQZ_ORVO::u32 count) { m_active_health_balls += count; }
    void Health_Ball_Arrived()
    {
        if (m_active_health_balls > 0)
            --m_active_health_balls;
    }
    JQZ_ORVO::u32 Get_Active_Health_Balls() const { return m_active_health_balls; }

    // Flow.
    /// The glow flow balls give; a new alignment starts it over.
    void Add_Flow_Glow(float amount);
    void Clear_Flow_Glow() { m_flow_glow = 0.0f; }
    float Get_Flow_Glow() const { return m_flow_glow; }
    /// The flow powers are taken away from a character of alignment current (given back with it):
    /// the record's enabled abilities lose them.
    void Remove_Flow_Powers(JQZ_ORVO::s32 current, Player_Progression& progress);
    /// The flow powers are given back to the record; the alignment to return to.
    JQZ_ORVO::s32 Restore_Flow_Powers(Player_Progression& progress);
    bool Are_Flow_Powers_Removed() const { return m_flow_powers_removed; }
    void Set_Flow_Powers_Warned() { m_flow_powers_warned = true; }
    bool Are_Flow_Powers_Warned() const { return m_flow_powers_warned; }

    // The co-op flow rules.
    /// The co-op flow barrier. Raised, it starts afresh: no powers count as taken, so powers taken
    /// before are usable again in the record (nothing would give them back later), and there is no
    /// alignment to return to.
    void Set_Flow_Barrier(bool on, Player_Progression& progress);
    bool Has_Flow_Barrier() const { return m_flow_barrier != 0; }
    /// Whether the character's hits follow the flow rules (off: the enemy's own polarity is dealt).
    void Set_Same_Flow(bool on) { m_same_flow = on ? 1 : 0; }
    bool Get_Same_Flow() const { return m_same_flow != 0; }
    void Set_Flow_Switch_Player(bool on) { m_flow_switch_player = on ? 1 : 0; }
    bool Is_Flow_Switch_Player() const { return m_flow_switch_player != 0; }

    /// The deterministic members as they are hashed: the injured flag (1 byte) and the last hit.
    const JQZ_ORVO::u8* Get_Injured_Flag() const { return &m_is_injured; }

private:
    Damage_Info m_last_hit;
    JQZ_ORVO::u8 m_is_injured = 0;
    JQZ_ORVO::u32 m_active_health_balls = 0;
    float m_flow_glow = 0.0f;
    JQZ_ORVO::s32 m_saved_flow_align = Flow_Align::UNDEFINED;
    bool m_flow_powers_removed = false;
    bool m_flow_powers_warned = false;
    JQZ_ORVO::u8 m_same_flow = 1;
    JQZ_ORVO::u8 m_flow_switch_player = 0;
    JQZ_ORVO::u8 m_flow_barrier = 0;
};
