// Player_Actor: flow and its alignment, abilities, health, damage, death, revive, blinking,
// pickup balls, collectables and the progress record.
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Core/Collection_Tracker.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Network/Rankings/Achievements_Tessery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Game audio of the flow loops and the low-health loop; entity sounds of the character.
constexpr s32 Sound_Light_Flow = 80;
constexpr s32 Sound_Dark_Flow = 81;
constexpr s32 Loop_Light_Flow = 82;
constexpr s32 Loop_Dark_Flow = 83;
constexpr s32 Loop_Low_Health = 49;
// Particle effects of a flow switch: a burst at the character and the loop that follows it.
constexpr u32 Effect_Light_Flow_Burst = 105;
constexpr u32 Effect_Light_Flow_Loop = 106;
constexpr u32 Effect_Dark_Flow_Burst = 107;
constexpr u32 Effect_Dark_Flow_Loop = 108;
constexpr u32 Effect_Health_Given = 175;
constexpr s32 Sound_Hurt = 50;
constexpr s32 Sound_Death = 51;
constexpr s32 Sound_Flow_Ball = 78;
constexpr s32 Sound_Health_Ball = 107;
// Particle effects at the centre: flow powers taken away, a hit, a hit that breaks a shield.
constexpr u32 Effect_Flow_Powers_Removed = 96;
constexpr u32 Effect_Hurt = 97;
constexpr u32 Effect_Hurt_Shield_Break = 98;

// HUD tips.
constexpr u32 Tip_Low_Health = 5;
// The first goes to the living partner when a player dies, the second to the player who comes
// back.
constexpr u32 Tip_Coop_Resurrect = 44;
constexpr u32 Tip_Coop_Resurrected = 45;

// Arcade score kinds and multiplier reasons.
constexpr s32 Score_Damage = 8;
constexpr s32 Score_Multiplier = 2;
constexpr s32 Score_Meta = 3;
constexpr u32 Reason_Pickup = 4;
constexpr u32 Reason_Damage = 5;
constexpr u32 Reason_Death = 6;

} // namespace

// Flow ------------------------------------------------------------------------------------------

void Player_Actor::Set_Flow(float value)
{
    // The maximum has to be in place before this call, since it caps the value. The available flag
    // follows the value asked for, not the clamped one.
    m_progress.m_flow = std::clamp(value, 0.0f, m_progress.m_flow_max);
    if (value > 0.0f)
        m_progress.m_flow_available = 1;
}

void Player_Actor::Set_Max_Flow(float value)
{
    // Changes only the limit; the current flow is fitted to it at the next Set_Flow. A maximum of
    // practically zero also marks flow as unavailable.
    m_progress.m_flow_max = std::clamp(value, 0.0f, g_player_flow_power_max);
    if (std::fabs(value) <= 0.0001f)
        m_progress.m_flow_available = 0;
}

// Returns the alignment in force after the call, which is the old one when the request is refused
// or changes nothing. An explicit alignment is not checked against the abilities; only a swap is.
s32 Player_Actor::Set_Player_Flow(s32 alignment)
{
    // Asking for the current alignment restarts no effect or sound and posts no event.
    // Load_Progress gets past this by setting UNDEFINED first.
    if (alignment == m_flow_align)
        return m_flow_align;
    if (!Flow_Align::Is_Defined(alignment) && alignment != Flow_Align::SWAP) {
        JQZ_LOG_ERROR("Player %u: no such flow alignment: %d\n", m_index, alignment);
        return m_flow_align;
    }
    if (alignment == Flow_Align::SWAP) {
        if (!Has_Ability(Player_Ability::at_light_flow) || !Has_Ability(Player_Ability::at_dark_flow))
            return m_flow_align;
        // Anything other than LIGHT swaps to LIGHT, so a swap from NEUTRAL gives LIGHT.
        alignment = m_flow_align == Flow_Align::LIGHT ? Flow_Align::DARK : Flow_Align::LIGHT;
    }
    Set_Flow_Align_Raw(alignment);
    Select_Sword();
    Show_Chosen_Mesh();
    // The old alignment's loops end before new ones start. NEUTRAL starts none, so for it this is
    // the whole change of effects.
    Combat_Effects::Stop(m_cur_flow_particle);
    m_flow_loop.Stop();
    m_vitals.Clear_Flow_Glow();
    if (alignment == Flow_Align::LIGHT) {
        Combat_Effects::Spawn(m_level, Effect_Light_Flow_Burst, m_position, 0.0f);
        Combat_Effects::Start(m_level, m_cur_flow_particle, Effect_Light_Flow_Loop, Get_Center_Pos(), 0.0f);
        Play_Audio_Event(Sound_Light_Flow);
        m_flow_loop = Play_Audio_Event(Loop_Light_Flow);
    } else if (alignment == Flow_Align::DARK) {
        Combat_Effects::Spawn(m_level, Effect_Dark_Flow_Burst, m_position, 0.0f);
        Combat_Effects::Start(m_level, m_cur_flow_particle, Effect_Dark_Flow_Loop, Get_Center_Pos(), 0.0f);
        Play_Audio_Event(Sound_Dark_Flow);
        m_flow_loop = Play_Audio_Event(Loop_Dark_Flow);
    }
    if (m_cur_flow_particle)
        m_cur_flow_particle->Set_Rate(flow_particle_alpha);
    // A running special and the charge meter take the new flow at once.
    if (m_cur_special_attack != Attack_Params::attack_type_none)
        Refresh_Special_Effect();
    if (m_charge_meter)
        m_charge_meter->Set_Alignment(alignment);
    JQZ_LOG("Player %u: flow alignment %d", m_index, alignment);
    const Entity_Changed_Flow_Align_Event event = {m_index, entity_type_player, alignment};
    Post_Local_Game_Event(Event_Ids::entity_changed_flow_align, &event, sizeof(event));
    // The record follows the live alignment, so saved progress names the flow last chosen.
    m_progress.m_flow_align = alignment;
    return alignment;
}

void Player_Actor::Grant_Ability(u32 bit)
{
    if (Has_Ability(bit))
        return;
    // The bit is set before the flow is switched, so everything the switch runs already sees the
    // ability.
    m_progress.m_abilities |= bit;
    JQZ_LOG("Player %u: ability 0x%X gained", m_index, bit);
    if (bit == Player_Ability::at_light_flow || bit == Player_Ability::at_dark_flow) {
        Set_Player_Flow(bit == Player_Ability::at_light_flow ? Flow_Align::LIGHT : Flow_Align::DARK);
        // The first flow power brings the starting capacity; a maximum gained earlier is kept.
        if (m_progress.m_flow_max == 0.0f)
            Set_Max_Flow(g_player_flow_power_start);
    }
}

void Player_Actor::Remove_Ability(u32 bit)
{
    if (!Has_Ability(bit))
        return;
    // Losing dark falls back to LIGHT, losing light to NEUTRAL, so the character is not left on
    // the alignment whose power goes away.
    if (bit == Player_Ability::at_dark_flow)
        Set_Player_Flow(Flow_Align::LIGHT);
    else if (bit == Player_Ability::at_light_flow)
        Set_Player_Flow(Flow_Align::NEUTRAL);
    m_progress.m_abilities &= ~bit;
}

void Player_Actor::Remove_Flow_Powers()
{
    // Has to come first: Set_Player_Flow below overwrites both the alignment and the record's copy
    // of it with NEUTRAL, and the vitals are given the values from before.
    m_vitals.Remove_Flow_Powers(m_flow_align, m_progress);
    // A charge built with the powers would otherwise be released without them.
    if (m_charge_meter)
        m_charge_meter->Reset();
    Set_Player_Flow(Flow_Align::NEUTRAL);
    Combat_Effects::Spawn(m_level, Effect_Flow_Powers_Removed, Get_Center_Pos(), 0.0f);
}

void Player_Actor::Restore_Flow_Powers()
{
    // The vitals work on the record first and return the alignment to go back to, which then
    // passes through the normal switch with its effects and event.
    Set_Player_Flow(m_vitals.Restore_Flow_Powers(m_progress));
}

void Player_Actor::Set_Flow_Barrier(bool on)
{
    m_vitals.Set_Flow_Barrier(on, m_progress);
    // The ring shows where the partner's flow powers stop: around the partner, not oneself.
    if (m_barrier_ring)
        m_barrier_ring->Set_Visible(on && !Is_Local_Player(), false);
    // Update_Revive_Request measures the distance to the partner against this radius.
    if (on)
        m_revive.Set_Radius(7.0f);
}

// Health ----------------------------------------------------------------------------------------

void Player_Actor::Set_Health(float value)
{
    // Changes under 0.1 are dropped: going from 50 to 50.05 does nothing, not even to the record.
    // A caller that must get through moves the base health away first, as Load_Progress does.
    if (std::fabs(m_health - value) < 0.1f)
        return;
    Entity_Base::Set_Health(value);
    if (m_vitals.Update_Injured(m_health)) {
        Show_Tip(Tip_Low_Health, false);
        // Only the local player's low health is heard; a remote partner's stays silent here.
        if (Is_Local_Player())
            Set_Low_Health_Loop(true);
    } else {
        Set_Low_Health_Loop(false);
    }
    // Comes after the base call, so the record receives the health the entity really ended up
    // with.
    Write_Health_To_Progress();
}

void Player_Actor::Set_Health_Max(float value)
{
    Entity_Base::Set_Health_Max(value);
    m_progress.m_health_max = value;
}

void Player_Actor::Write_Health_To_Progress()
{
    m_progress.m_health = m_health;
    m_progress.m_health_max = m_health_max;
}

void Player_Actor::Set_Low_Health_Loop(bool on)
{
    if (on) {
        // Set_Health can ask for the loop repeatedly while health is low; one that is already
        // playing is left alone instead of being started over.
        if (m_low_health_loop.Is_Empty() || !m_low_health_loop.Is_Playing())
            m_low_health_loop = Play_Audio_Event(Loop_Low_Health);
        return;
    }
    m_low_health_loop.Stop();
    m_low_health_loop = JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control();
}

// Damage and death ------------------------------------------------------------------------------

void Player_Actor::Post_Damage(const Damage_Info& info)
{
    // Several hits can reach a player in one step; after the fatal one the rest must not run Kill
    // again.
    if (!m_alive) {
        JQZ_LOG_WARNING("WARNING: player [%d] was killed more than once", static_cast<int>(m_index));
        return;
    }
    // Three independent protections count as one here; Hit_Lands weighs the result against the
    // kind of hit.
    const bool invulnerable = m_is_awesome || m_blink.Get_Kind() == blink_invincible || Is_Ethereal();
    if (!Player_Vitals::Hit_Lands(info, invulnerable))
        return;
    // A hit can land without costing health. It still counts in the damage record, the score and
    // the hurt reaction below.
    if (Player_Vitals::Takes_Health(info))
        Set_Health(m_health - info.m_damage);
    const u32 taken = Player_Vitals::Whole_Damage(info.m_damage);
    Player_Vitals::Count_Damage(m_progress, taken);
    if (Score_Sink* score = Level_Score(m_level)) {
        // The sum is taken on the scores' bits, so a score below 0 still gives a remainder 0-99.
        const u64 sum = (u64(score->Get_Score(1)) & 0xFFFFFFFFull) + u64(score->Get_Score(0));
        const Vec2 centre = Get_Center_Pos();
        // Each hit adds one point until the last two digits of the summed scores reach 99: 12345
        // becomes 12346, but 12399 stays, so hits never carry into the hundreds.
        if (sum % 100 != 99)
            score->Add_Score(m_index, 1, Score_Damage, centre.x, centre.y, static_cast<float>(m_facing_dir), false, false);
        // A hit costs all pickups gathered towards the next multiplier level, besides the levels
        // dropped below.
        m_progress.m_multiplier_pickups = 0;
        score->Set_Multiplier_Bar(m_index, 0.0f);
        // Each call reports one drop, so a heavier hit calls it more often.
        for (u32 i = 0; i < Player_Vitals::Multiplier_Drops(taken); ++i)
            score->Change_Multiplier(m_index, Reason_Damage);
    }
    // Less than 0.1 health left counts as dead. A fatal hit goes to Kill alone, so it starts
    // neither the hurt blink nor the hit state.
    if (m_health < 0.1f)
        Kill(info);
    else
        Apply_Damage(info);
}

void Player_Actor::Apply_Damage(const Damage_Info& info)
{
    m_vitals.Note_Hurt(info, m_facing_dir);
    // A hit breaks the charge.
    if (m_charge_meter)
        m_charge_meter->Reset();
    const bool shield_break = (info.m_damage_type & Player_Vitals::damage_bit_shield_break) != 0;
    Combat_Effects::Spawn(m_level, shield_break ? Effect_Hurt_Shield_Break : Effect_Hurt, Get_Center_Pos(), 0.0f);
    Play_Audio_Event(Sound_Hurt);
    // Post_Damage reads this blink as invulnerability, which protects the character for a while
    // after each hit.
    Start_Blink(blink_invincible, g_default_inv_length, true);
    m_states->Set_Next_State(Player_States::State_Hit);
    // The rumble is longer when this hit left the player injured; Post_Damage has already updated
    // that through Set_Health.
    Play_Rumble(0.5f, m_vitals.Is_Injured() ? 1.1f : 0.3f);
}

void Player_Actor::Kill(const Damage_Info& info)
{
    // What killed the character, for whoever reads the log: a shot names no attacker.
    const Vec2 at = Get_Position();
    if (info.m_damage_type & damage_bit_shot)
        JQZ_LOG("Player %u: killed by a shot at %.2f %.2f", m_index, at.x, at.y);
    else
        JQZ_LOG("Player %u: killed by object 0x%08x (attack type 0x%x) at %.2f %.2f", m_index,
                static_cast<unsigned>(info.m_attacker_id), static_cast<unsigned>(info.m_attack_type), at.x, at.y);
    m_vitals.Note_Fatal(info);
    Play_Audio_Event(Sound_Death);
    Set_Low_Health_Loop(false);
    if (Player_Actor* partner = Get_Partner()) {
        // The countdown runs on the partner, not on the dead player: it is the partner who can
        // revive, and whose Update_Doom fires when the time is up.
        partner->m_revive.Begin(g_resurrect_chance_duration_network);
        if (partner->m_alive)
            partner->Show_Tip(Tip_Coop_Resurrect, true);
    }
    m_revive_alpha = 0.0f;
    m_alive = false;
    // Story levels keep the multiplier on death; elsewhere the pickups and the bar are lost and
    // the death is reported.
    if (!Level_Is_Story(m_level)) {
        m_progress.m_multiplier_pickups = 0;
        if (Score_Sink* score = Level_Score(m_level)) {
            score->Set_Multiplier_Bar(m_index, 0.0f);
            score->Change_Multiplier(m_index, Reason_Death);
        }
    }
    // A player who dies can no longer revive anyone, so its own countdown ends too.
    m_revive.End();
    m_states->Set_Next_State(Player_States::State_Dying);
}

// Gives no health itself: On_Pickup calls it when a health ball reaches a dying player and adds
// the ball's health right after. The blink shields the player while getting up.
void Player_Actor::Revive()
{
    Start_Blink(blink_invincible, g_default_inv_length, true);
    m_alive = true;
    Show_Tip(Tip_Coop_Resurrected, false);
}

void Player_Actor::Update_Doom(float dt)
{
    // Run_Down stands first so that the countdown advances on every call. A cutscene, awesome mode
    // or the invincible blink only holds back its outcome.
    if (!m_revive.Run_Down(dt) || Level_Is_Cutscene_Active(m_level) || m_is_awesome ||
        m_blink.Get_Kind() == blink_invincible)
        return;
    // Expired before the damage is posted, so the same countdown is finished by the time Kill
    // runs.
    m_revive.Expire();
    JQZ_LOG_WARNING("Player %u failed to resurrect the other player.", m_index);
    Damage_Info self = Default_Damage_Info();
    // Damage equal to the present health brings it to 0, which sends Post_Damage into Kill. The
    // player is named as its own attacker.
    self.m_damage = m_health;
    self.m_attacker_id = static_cast<s32>(m_index);
    self.m_attack_type = entity_type_player;
    Post_Damage(self);
}

void Player_Actor::Update_Revive_Request()
{
    Player_Actor* partner = Get_Partner();
    if (partner == nullptr || !m_revive.May_Revive() || !m_input.Get_State().revive_held)
        return;
    const Vec2 d = {partner->m_position.x - m_position.x, partner->m_position.y - m_position.y};
    // The partner must be strictly inside the radius and have no health left; a living partner is
    // never healed this way.
    if (std::sqrt(d.x * d.x + d.y * d.y) >= m_revive.Get_Radius() || partner->m_health > 0.0f)
        return;
    JQZ_LOG_WARNING("Healing the other dude.");
    // The partner does not get up here but when this single ball arrives and its On_Pickup runs.
    partner->Spawn_Attracted_Balls(1, Get_Center_Pos(), true);
    // Ends the countdown while the ball is still flying, so Update_Doom cannot kill the helper in
    // the meantime.
    m_revive.End();
    m_states->Set_Next_State(Player_States::State_Healing);
}

// Blinking --------------------------------------------------------------------------------------

void Player_Actor::Start_Blink(u32 kind, float seconds, bool restart)
{
    m_blink.Start(kind, seconds, restart);
    // Wipes the colour that an earlier blink may have left in the middle of a flash.
    Set_Blink_Colors(0.0f, 0.0f);
}

void Player_Actor::Update_Blink_Phase(float dt)
{
    Player_Blink::Flash flash;
    // The flash is read only when the phase reports a change; otherwise the colours already set
    // stay.
    if (m_blink.Update_Phase(dt, flash))
        Set_Blink_Colors(flash.red, flash.alpha);
}

void Player_Actor::Set_Blink_Colors(float red, float alpha)
{
    // Only red and alpha are added. Green and blue keep their values, so the flash is a red one.
    m_body_add[0] = red;
    m_body_add[3] = alpha;
    Apply_Body_Colors();
}

void Player_Actor::Apply_Body_Colors()
{
    // The shade darkens the colour channels alone; alpha stays at 1, so a shaded figure does not
    // turn transparent.
    const float multiply[4] = {m_shade, m_shade, m_shade, 1.0f};
    // The cloth flashes with the figure it hangs from.
    m_gfx.Set_Tint(multiply, m_body_add);
    // The cloth is tinted before this check and so gets its colours even when there is no figure
    // to draw.
    if (!Has_Proto())
        return;
    m_proto->Set_Visibility_Colors(multiply, m_body_add);
}

// Pickup balls ------------------------------------------------------------------------------------

void Player_Actor::Spawn_Attracted_Balls(u32 count, const Vec2& position, bool health)
{
    // The level may have changed since the last burst: the balls burst through its particles.
    m_attraction.Set_Particles(m_level != nullptr ? m_level->particles : nullptr);
    // Only the balls that fly will arrive: a ball the effect had no room for is not waited on.
    const u32 flying = m_attraction.Show_Group(health ? 1 : 0, position, count);
    // Each health ball counted here is taken off again by Health_Ball_Arrived in On_Pickup. Flow
    // balls are not counted.
    if (health)
        m_vitals.Add_Health_Balls(flying);
}

void Player_Actor::On_Pickup(u32 kind, u32 amount)
{
    // Kind 0 is flow, any other kind is health. A dead player is refused flow, while health is
    // what brings a dying one back.
    if (kind == 0) {
        if (!m_alive) {
            JQZ_LOG("Player(%u) cannot gain flow when dead.", m_index);
            return;
        }
        // Set_Flow caps the sum, so balls beyond the maximum add nothing.
        Set_Flow(Get_Flow() + static_cast<float>(amount) * g_player_flow_pickup);
        Play_Audio_Event(Sound_Flow_Ball);
        // The glow grows with the amount: 3 adds 0.3.
        m_vitals.Add_Flow_Glow(static_cast<float>(amount) * 0.1f);
        return;
    }
    // Looks at the state rather than m_alive. The revive goes first, so the health below is given
    // to a living player.
    if (m_states->Get_Cur_State_Id() == Player_States::State_Dying)
        Revive();
    Set_Health(m_health + static_cast<float>(amount));
    Play_Audio_Event(Sound_Health_Ball);
    m_vitals.Health_Ball_Arrived();
    JQZ_LOG("Collected health bol: %d", static_cast<int>(amount));
}

void Player_Actor::On_Event(const Player_Action_Event* payload)
{
    // The index comes from the event, so it is checked before the manager is asked for the player.
    if (payload->m_target_player >= Player_Manager::max_players || m_manager == nullptr)
        return;
    Player_Actor* target = m_manager->Get_Player(payload->m_target_player);
    // Every player hears the event: the one it names acts on it once.
    if (target != this)
        return;
    // The event's point is the fallback: it stays in use when the source player or entity cannot
    // be found.
    Vec2 from = {payload->m_x, payload->m_y};
    Player_Actor* source_player = nullptr;
    if (payload->m_source_kind == Player_Action_Event::source_player) {
        source_player = m_manager->Get_Player(payload->m_source_id);
        if (source_player != nullptr)
            from = source_player->Get_Center_Pos();
    } else if (payload->m_source_kind != Player_Action_Event::source_point) {
        Entity_Manager* entities = Level_Entities(m_level);
        // The middle of the collision box is preferred, so the balls leave the body and not the
        // entity's origin.
        if (Entity_Base* source = entities != nullptr ? entities->Get_Entity(payload->m_source_id) : nullptr)
            from = source->Has_Collision_Box() ? source->Get_Collision_Box().Get_Center() : source->Get_Position();
    }
    // A player who gives its health away shows it with a flash at its centre.
    if (source_player != nullptr && payload->m_action == Player_Action_Event::action_health)
        Combat_Effects::Spawn(m_level, Effect_Health_Given, source_player->Get_Center_Pos(), 0.0f);
    // Stands after the flash on purpose of order: a player named as its own source still flashes
    // but receives no balls.
    if (source_player == this)
        return;
    if (payload->m_action == Player_Action_Event::action_flow)
        Spawn_Attracted_Balls(payload->m_count, from, false);
    else if (payload->m_action == Player_Action_Event::action_health)
        Spawn_Attracted_Balls(payload->m_count, from, true);
}

// Collectables ----------------------------------------------------------------------------------

void Player_Actor::On_Event(const Collectable_Event* payload)
{
    if (payload->m_player_index == m_index)
        Take_Collectable(payload->m_kind);
}

namespace {

// The statistic is a signed 32-bit value: more coins than it holds count as its largest.
s32 Money_Statistic_Value(u32 collected)
{
    return collected > u32(INT32_MAX) ? INT32_MAX : s32(collected);
}

// The statistic is stored on the platform: it is raised in steps of a thousand, not per coin.
void Note_Money_Achievement(u32 collected)
{
    constexpr u32 million = 1000000;
    const s32 money = Money_Statistic_Value(collected);
    // From a million on the statistic is raised at every call instead of in steps, and the
    // achievement is unlocked once.
    if (collected >= million) {
        Set_Achievement_Stat_At_Least(achievement_stat_money_collected, money);
        if (!Is_Achievement_Unlocked(achievement_millionaire))
            Unlock_Achievement(achievement_millionaire);
        return;
    }
    s32 stored = 0;
    Get_Achievement_Stat(achievement_stat_money_collected, &stored);
    // With 5000 stored, 5999 collected writes nothing and 6000 writes. The 64-bit difference
    // cannot overflow.
    if (s64(money) - s64(stored) > 999)
        Set_Achievement_Stat_At_Least(achievement_stat_money_collected, money);
}

void Note_Collectable_Achievement(u32 count)
{
    Set_Achievement_Stat_At_Least(achievement_stat_collectibles_found, s32(count));
    // Testing for the exact count works because Take_Collectable raises it by one per pickup, so
    // neither 10 nor 42 is stepped over.
    if (count == 10)
        Unlock_Achievement(achievement_enthusiast);
    else if (count == 42)
        Unlock_Achievement(achievement_collector);
}

} // namespace

void Player_Actor::Note_Money_Statistic() const
{
    Note_Money_Achievement(m_progress.m_coins_collected);
}

// Skips the thousand-coin step of Note_Money_Achievement, so the remainder gets stored too: 6400
// collected over 6000 stored is written here but not there.
void Player_Actor::Raise_Money_Statistic() const
{
    // Never lowers it: the platform keeps the larger value.
    const s32 money = Money_Statistic_Value(m_progress.m_coins_collected);
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, money);
}

void Player_Actor::Take_Collectable(u32 kind)
{
    // The kind indexes both counter arrays below, so an unknown one must be turned away first.
    if (kind >= Collectable_Kind::count)
        return;
    ++m_progress.m_collected[kind];
    ++m_progress.m_collected_2[kind];
    Score_Sink* score = Level_Score(m_level);
    const Vec2 centre = Get_Center_Pos();
    const float dir = static_cast<float>(m_facing_dir);
    switch (kind) {
    case Collectable_Kind::health_pack:
        Set_Health(m_health + g_player_health_pickup);
        break;
    case Collectable_Kind::multiplier:
        if (score == nullptr)
            break;
        // From multiplier 10 on, a pickup gives 500 points instead of progress towards another
        // level.
        if (score->Get_Multiplier(m_index) >= 10) {
            score->Add_Score(m_index, 500, Score_Multiplier, centre.x, centre.y, dir, true, true);
        } else {
            const float per_level = static_cast<float>(g_multiplier_add_per_level);
            ++m_progress.m_multiplier_pickups;
            // With multiplier 2 and 3 per level, level is 5: five pickups fill the bar to 5/6, and
            // the sixth exceeds 5, raises the multiplier and empties the bar.
            const float level = static_cast<float>(score->Get_Multiplier(m_index)) + per_level;
            if (static_cast<float>(m_progress.m_multiplier_pickups) > level) {
                m_progress.m_multiplier_pickups = 0;
                score->Change_Multiplier(m_index, Reason_Pickup);
            }
            score->Set_Multiplier_Bar(m_index, static_cast<float>(m_progress.m_multiplier_pickups) / (level + 1.0f));
        }
        break;
    case Collectable_Kind::small_coin:
    case Collectable_Kind::coin: {
        const u32 amount = kind == Collectable_Kind::small_coin ? g_coin_pickup_amount_small : g_coin_pickup_amount_normal;
        m_progress.m_coins += amount;
        // This total feeds the money statistic, separately from the m_coins balance.
        m_progress.m_coins_collected += amount;
        if (!Level_Is_Story(m_level) && score != nullptr)
            score->Add_Score(m_index, kind == Collectable_Kind::small_coin ? 100 : 1000, 0, centre.x, centre.y, dir, true,
                             true);
        // Money achievements count only in story levels played alone, while the points above are
        // given only outside the story.
        if (Level_Is_Story(m_level) && !Level_Is_Coop(m_level))
            Note_Money_Statistic();
        break;
    }
    case Collectable_Kind::meta:
        if (!Level_Is_Story(m_level) && score != nullptr)
            score->Add_Score(m_index, 5000, Score_Meta, centre.x, centre.y, dir, true, true);
        if (Level_Is_Story(m_level) && !Level_Is_Coop(m_level))
            Note_Collectable_Achievement(m_progress.m_collected[kind]);
        break;
    default:
        break;
    }
    if (kind == Collectable_Kind::meta) {
        // Built after the counter was raised, so listeners get the count with this pickup
        // included.
        const Collectable_Player_Event event = {m_index, kind, m_progress.m_collected[kind], 42};
        Post_Local_Game_Event(Event_Ids::collectable_player, &event, sizeof(event));
    }
}

// Returns true only the first time a bit is marked; a repeat or a bit outside 0-63 gives false and
// is not reported.
bool Player_Actor::Mark_Collected(u32 bit)
{
    if (bit >= 64)
        return false;
    // Two 32-bit words hold the 64 bits: bit 37 lies in word 1 under mask 0x20.
    u32& word = m_progress.m_collected_bits[bit / 32];
    const u32 mask = 1u << (bit % 32);
    if (word & mask)
        return false;
    word |= mask;
    if (m_level != nullptr && m_level->collection != nullptr)
        m_level->collection->Report(bit, m_index);
    return true;
}

void Player_Actor::Load_Progress(const Player_Progression& record)
{
    // The whole record is copied first, because Set_Flow on the next line clamps against the
    // maximum it carries.
    m_progress = record;
    Set_Flow(record.m_flow);
    // The alignment the record names is applied afresh (its effects and its event).
    const s32 alignment = record.m_flow_align;
    // With UNDEFINED in place, Set_Player_Flow cannot take its early return for an unchanged
    // alignment.
    Set_Flow_Align_Raw(Flow_Align::UNDEFINED);
    // SWAP or an unknown value in a record has no meaning as a stored flow, so it loads as
    // NEUTRAL.
    if (alignment == Flow_Align::LIGHT || alignment == Flow_Align::DARK || alignment == Flow_Align::NEUTRAL)
        Set_Player_Flow(alignment);
    else
        Set_Player_Flow(Flow_Align::NEUTRAL);
    Set_Health_Max(record.m_health_max);
    // Forces the health through even when it is within 0.1 of the current one.
    Entity_Base::Set_Health(-1.0f);
    // Goes through the player's own Set_Health, so the injured state, the low-health loop and the
    // record all follow the loaded value.
    Set_Health(record.m_health);
    // A record that carries the turbo weapon brings its trail.
    Select_Sword_Trail();
}
