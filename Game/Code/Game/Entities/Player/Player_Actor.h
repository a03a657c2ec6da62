// Player_Actor: what level flow reads and sets of a player character.
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Entity_Events.h"
#include "Game/Entities/Flow_Align.h"
#include "Game/Viewport_Checker.h"
#include "K_Olva/Vec2.h"

/// A player character (entity type 1; its obj id is its player index).
class Player_Actor {
public:
    static constexpr JQZ_ORVO::u32 meta_unlock_flag_cnt = 3;

    /// The two abilities that let a player change polarity at will.
    static constexpr JQZ_ORVO::u32 flow_switch_abilities = 8u | 32u;
    /// Blink kinds: 0 none, 7 the invincibility a level script gives.
    static constexpr JQZ_ORVO::u32 blink_none = 0;
    static constexpr JQZ_ORVO::u32 blink_invincible = 7;
    /// Boss keys a player can carry.
    static constexpr JQZ_ORVO::u32 boss_key_cnt = 5;

    explicit Player_Actor(JQZ_ORVO::u32 index) : m_index(index) {}
    virtual ~Player_Actor() = default;

    JQZ_ORVO::u32 Get_Index() const { return m_index; }
    /// Players are entities whose obj id is their player index.
    JQZ_ORVO::u32 Get_Obj_Id() const { return m_index; }

    float Get_Health() const { return m_health; }
    float Get_Health_Max() const { return m_health_max; }
    /// Health clamped to 0 ... the maximum.
    virtual void Set_Health(float value);
    virtual void Set_Health_Max(float value) { m_health_max = value; }

    float Get_Flow() const { return m_flow; }
    float Get_Max_Flow() const { return m_max_flow; }
    /// Flow clamped to 0 ... the maximum flow; a positive flow makes flow available.
    virtual void Set_Flow(float value);
    /// Maximum clamped to 0 ... player_flow_power_max; a maximum of about 0 makes flow unavailable.
    virtual void Set_Max_Flow(float value);
    bool Is_Flow_Available() const { return m_flow_available; }

    JQZ_ORVO::s32 Get_Flow_Align() const { return m_flow_align; }
    /// The new polarity; SWAP only for a player who owns and has enabled both flow switches.
    virtual void Change_Flow_Align(JQZ_ORVO::s32 polarity);

    /// Abilities are bits of PLAYER_ability; gaining one also enables it.
    virtual void Gain_Abilities(JQZ_ORVO::u32 mask);
    virtual void Lose_Abilities(JQZ_ORVO::u32 mask);
    virtual void Enable_Abilities(JQZ_ORVO::u32 mask, bool enabled);
    /// True when one of the bits is owned and enabled.
    bool Has_Ability(JQZ_ORVO::u32 mask) const { return (m_abilities & m_abilities_enabled & mask) != 0; }
    JQZ_ORVO::u32 Get_Abilities() const { return m_abilities; }

    /// Boss keys by index (0 to 4); other indices are never held.
    bool Has_Item(JQZ_ORVO::u32 key) const { return key < boss_key_cnt && (m_items & (1u << key)) != 0; }
    void Give_Item(JQZ_ORVO::u32 key)
    {
        if (key < boss_key_cnt)
            m_items |= 1u << key;
    }

    /// Blinking of a kind for duration seconds; restart begins it again when one runs.
    virtual void Start_Blink(JQZ_ORVO::u32 kind, float duration, bool restart);
    JQZ_ORVO::u32 Get_Blink_Kind() const { return m_blink_kind; }
    float Get_Blink_Duration() const { return m_blink_duration; }
    bool Was_Blink_Restarted() const { return m_blink_restarted; }

    /// Moves the player at once.
    virtual void Teleport(const JQZ_ORVO::Vec2& position, bool flag);
    virtual void Set_Visible(bool visible) { m_visible = visible; }
    bool Is_Visible() const { return m_visible; }
    /// Switches to the flashback mesh (a game of one player).
    virtual void Set_Flashback_Mesh() { m_flashback_mesh = true; }
    bool Has_Flashback_Mesh() const { return m_flashback_mesh; }
    virtual void Set_Flow_Barrier(bool on) { m_flow_barrier = on; }
    bool Has_Flow_Barrier() const { return m_flow_barrier; }
    /// Posts entity_damage for this player.
    virtual void Post_Damage(const Damage_Info& info);
    /// Position {x, y}.
    float m_x = 0.0f;
    float m_y = 0.0f;
    /// Half extents of the collision box about the position.
    float m_half_width = 0.5f;
    float m_half_height = 1.0f;
    bool m_alive = true;
    bool m_on_ground = true;
    /// Facing (-1 or 1).
    JQZ_ORVO::s32 m_facing_dir = 1;
    /// Walking to m_walk_target under automatic control.
    bool m_auto_walk = false;
    float m_walk_target = 0.0f;
    bool m_input_enabled = true;
    bool m_awesome = false;
    bool m_paused = false;
    JQZ_ORVO::u32 m_meta_coins = 0;
    JQZ_ORVO::u8 m_meta_unlocks[meta_unlock_flag_cnt] = {};
    /// The player's count that a co-op challenge room's result reports.
    JQZ_ORVO::u32 m_challenge_tally = 0;

    float m_health = 3.0f;
    float m_health_max = 3.0f;
    float m_flow = 0.0f;
    float m_max_flow = 0.0f;
    bool m_flow_available = false;
    JQZ_ORVO::s32 m_flow_align = Flow_Align::LIGHT;
    JQZ_ORVO::u32 m_abilities = 0;
    JQZ_ORVO::u32 m_abilities_enabled = 0;
    JQZ_ORVO::u32 m_items = 0;
    JQZ_ORVO::u32 m_blink_kind = blink_none;
    float m_blink_duration = 0.0f;
    bool m_blink_restarted = false;
    bool m_visible = true;
    bool m_flashback_mesh = false;
    bool m_flow_barrier = false;

    /// The collision box.
    View_Box Get_Bounds() const
    {
        return {m_x - m_half_width, m_y - m_half_height, m_x + m_half_width, m_y + m_half_height};
    }

private:
    JQZ_ORVO::u32 m_index;
};
