// Player_Atk_Handler: starting and stopping melee attacks, the hit frame, reactions, combo and glow.
#include "Game/Entities/Player/Player_Atk_Handler.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Player/Player_Actor.h"

#include <algorithm>

using namespace JQZ_ORVO;
using namespace Attack_Params;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs one melee attack from swing to follow-up. Start_Attack resets the state, picks the
// animation and switches on the hit box; Update then moves the box with the player and waits for
// the animation's melee event, which triggers a single hit test. That test fills the hit result,
// from which the reaction, the combo window and the next attack's animation are derived. Time
// after the hit stands still while the player is paused. Stop_Attack ends the attack, and Update
// does nothing until the next start. The name hashes below are shared by all handlers.
struct Atk_Names {
    u32 right_hand = Generate_MiniMD5("skin_righthand");
    u32 left_hand = Generate_MiniMD5("skin_lefthand");
    u32 melee_start = Generate_MiniMD5("anim_melee_start");
    u32 anim_index = Generate_MiniMD5("anim_index");
    u32 anim_speed = Generate_MiniMD5("anim_speed");
    u32 hit_reaction = Generate_MiniMD5("event_hit_reaction");
    u32 attack_events[4] = {Generate_MiniMD5("event_attack_slash_1"), Generate_MiniMD5("event_attack_slash_2"),
                            Generate_MiniMD5("event_attack_slash_3"), Generate_MiniMD5("event_attack_uppercut")};
};

// The names are hashed on the first call and reused after that, so per-frame lookups cost no
// hashing.
const Atk_Names& Atk_N()
{
    static const Atk_Names names;
    return names;
}

// Hit box offsets by mode (x before the facing) and sizes by box kind.
const Vec2 c_offsets[4] = {{1.4f, 1.5f}, {1.4f, 0.75f}, {1.4f, 0.5f}, {1.4f, 1.4f}};
const Vec2 c_size_ground = {3.1f, 1.0f};
const Vec2 c_size_uppercut = {3.1f, 4.0f};
const Vec2 c_size_air = {3.1f, 2.0f};
const Vec2 c_size_ladder = {3.0f, 1.4f};

// The sword strikes a wall within this reach.
constexpr float Wall_Reach = 2.6f;
constexpr s32 Sound_Swing = 32;
constexpr s32 Sound_Swing_Turbo = 33;
constexpr s32 Sound_Swing_Light = 35;
constexpr s32 Sound_Swing_Dark = 36;
constexpr s32 Sound_Wall = 45;
constexpr u32 Effect_Wall = 145;
constexpr float Atk_Pi = 3.14159265358979323846f;
// The sword glow's phases: rise, hold, fade.
const float c_glow_times[3] = {0.04f, 0.06f, 0.4f};

} // namespace

Player_Atk_Handler::Player_Atk_Handler(Player_Actor* player, Collision_Object* hit_box)
    : m_player(player), m_hand_bone(Atk_N().right_hand), m_hit_box(hit_box)
{
}

// Starts an attack, also directly on top of a running one, which is how a combo chains. Facing is
// settled first, because the animation index, the box offset and the hand all depend on it.
bool Player_Atk_Handler::Start_Attack(u32 type, u32 mode)
{
    // Refused before any state changes, so an attack already running goes on untouched. The mode
    // check also keeps the index into c_offsets within its four entries.
    if (!Is_Melee_Attack(type) || mode > atk_mode_ladder) {
        JQZ_LOG_ERROR("Start_Attack: attack %u in mode %u is no melee attack", type, mode);
        return false;
    }
    // Must be read before the hit result is cleared below. Stop_Attack resets the flag, so only an
    // attack chained without a stop can count as a strong follow-up.
    const bool strong_follow_up = m_attack_ever_started && m_hit_result.m_strong;
    m_mode = mode;
    m_cur_attack_id = type;
    m_glow_alpha = 0.0f;
    m_glow_phase = 0;
    m_glow_phase_time = 0.0f;
    m_hit_result.Clear(Player_Hit_Result::kind_nothing);
    m_hit_time = 0.0f;
    m_past_14 = m_past_07 = 0;
    m_paused_at_hit = 0;
    m_attack_ever_started = 1;
    m_hit_reaction_id = no_reaction;
    m_reaction_pending = 0;
    m_cur_atk_started = 0;
    m_settled = 0;
    // The uppercut keeps the current facing; the slashes may turn the player by the stick first.
    if (type != attack_uppercut)
        m_player->Update_Facing(m_player->Get_Input_State().input_x, true);
    const bool left = m_player->Get_Facing_Dir() == -1;
    m_player->Post_Anim_Event(Atk_N().attack_events[Type_Index(type)]);
    // In mode 1, facing left gives 0 + 1 = 1. Facing right gives 4 + 1 = 5 for the first slash and
    // 2 + 1 = 3 for the others; a strong follow-up with the second slash adds 4, making 7.
    m_anim_index = (left ? 0u : (type == attack_slash_1 ? 4u : 2u)) + mode +
                   (strong_follow_up && type == attack_slash_2 ? 4u : 0u);
    m_player->Set_Anim_Input_Number(Atk_N().anim_index, static_cast<float>(m_anim_index));
    m_player->Set_Anim_Input_Number(Atk_N().anim_speed, 1.0f);

    const Vec2 size = type == attack_uppercut ? c_size_uppercut
                      : mode == atk_mode_air  ? c_size_air
                      : mode == atk_mode_ladder ? c_size_ladder
                                                : c_size_ground;
    const float facing = static_cast<float>(m_player->Get_Facing_Dir());
    m_hit_box_offset = {c_offsets[mode].x * facing, c_offsets[mode].y};
    m_hand_bone = mode == atk_mode_ladder && left ? Atk_N().left_hand : Atk_N().right_hand;
    // Size and place come before Enable, so a box that was off comes on with this attack's shape.
    // In a chained attack it may still be enabled and is then only reshaped.
    if (m_hit_box) {
        m_hit_box->Set_Box_Size(size.x, size.y);
        Place_Hit_Box();
        if (!m_hit_box->Is_Enabled())
            m_hit_box->Enable(m_player->Get_Contact_Listener());
    }
    m_player->Play_Audio_Event(m_player->Has_Turbo_Weapon() ? Sound_Swing_Turbo : Sound_Swing);
    if (m_player->Get_Flow_Align() == Flow_Align::LIGHT)
        m_player->Play_Audio_Event(Sound_Swing_Light);
    else if (m_player->Get_Flow_Align() == Flow_Align::DARK)
        m_player->Play_Audio_Event(Sound_Swing_Dark);
    m_player->Set_Crouch_Box(mode == atk_mode_crouch);
    return true;
}

// Clears the result and the started flag, so the next attack begins without a strong follow-up. It
// also lifts a pause that is still running. The hit time and the settled flag keep their last
// values until Start_Attack resets them.
void Player_Atk_Handler::Stop_Attack()
{
    m_hit_result.Clear(Player_Hit_Result::kind_nothing);
    m_attack_ever_started = 0;
    m_mode = atk_mode_none;
    m_cur_attack_id = attack_type_none;
    m_glow_alpha = 0.0f;
    if (m_hit_box)
        m_hit_box->Disable();
    if (m_player->Is_Paused())
        m_player->Unpause();
    m_player->Set_Crouch_Box(false);
}

void Player_Atk_Handler::Place_Hit_Box()
{
    const Vec2& p = m_player->Get_Position();
    if (m_hit_box)
        m_hit_box->Set_Transform({p.x + m_hit_box_offset.x, p.y + m_hit_box_offset.y}, 0.0f);
}

void Player_Atk_Handler::Update(float dt)
{
    if (m_cur_attack_id == attack_type_none)
        return;
    Place_Hit_Box();
    // The started flag lets the hit test run once per attack, even if the melee event is seen
    // again in a later step.
    if (!m_cur_atk_started && m_player->Has_Anim_Event(Atk_N().melee_start)) {
        m_hit_result.Clear(Player_Hit_Result::kind_nothing);
        const float facing = static_cast<float>(m_player->Get_Facing_Dir());
        const Vec2& p = m_player->Get_Position();
        // The ray leaves from the player's own x at the height of the hit box. Facing left from x
        // = 10, it ends at 10 - 2.6 = 7.4.
        const Vec2 from = {p.x, p.y + m_hit_box_offset.y};
        Collision_Manager* collision = Level_Collision(m_player->Get_Level());
        const Ray_Hit wall = collision != nullptr ? collision->Ray_Cast(from, {from.x + Wall_Reach * facing, from.y})
                                                  : Ray_Hit{false, {0.0f, 0.0f}, {0.0f, 0.0f}};
        if (wall.hit) {
            m_hit_result.m_kind = Player_Hit_Result::kind_wall;
            m_player->Play_Audio_Event(Sound_Wall);
            Combat_Effects::Spawn(m_player->Get_Level(), Effect_Wall, wall.point, -0.5f * Atk_Pi * facing);
        }
        if (m_hit_box)
            m_player->Hit_Pass(m_hit_result, *m_hit_box, m_hit_result.m_kind);
        // Read again after Hit_Pass, which is handed the result and may have replaced the wall
        // kind set above.
        const u32 kind = m_hit_result.m_kind;
        if (kind != Player_Hit_Result::kind_nothing) {
            // Only a damaging hit can be quiet: when it is not strong, when it has a hit pause and
            // is not the third slash, or when it comes from an uppercut or a crouch. Any other
            // kind but nothing, such as a wall, queues a reaction.
            const bool quiet = kind == Player_Hit_Result::kind_damaged &&
                               (!m_hit_result.m_strong || (m_hit_result.m_hit_pause && m_cur_attack_id != attack_slash_3) ||
                                m_cur_attack_id == attack_uppercut || m_mode == atk_mode_crouch);
            m_reaction_pending = quiet ? 0 : 1;
            const u32 base = m_player->Get_Facing_Dir() == -1 ? 0u : 12u;
            // Facing right adds 12. A third slash (index 2) that does damage in the air gives 12 +
            // 2 + 4 + 4 = 22; a wall struck facing left in mode 1 gives 0 + 1 = 1.
            m_hit_reaction_id = base + (kind == Player_Hit_Result::kind_damaged
                                            ? Type_Index(m_cur_attack_id) + 4u + (m_mode == atk_mode_air ? 4u : 0u)
                                            : m_mode);
        }
        m_hit_time = 0.0f;
        m_cur_atk_started = 1;
        m_paused_at_hit = m_player->Is_Paused() ? 1 : 0;
    }
    // If the hit paused the player, the reaction waits for the pause to end; otherwise it goes out
    // in the same Update as the hit.
    if (m_reaction_pending && (!m_paused_at_hit || !m_player->Is_Paused())) {
        m_player->Post_Anim_Event(Atk_N().hit_reaction);
        m_player->Set_Anim_Input_Number(Atk_N().anim_index, static_cast<float>(m_hit_reaction_id));
        // The reaction shows in this very frame, not one step late.
        m_player->Step_Anim_Script(1.0f / 60.0f);
        m_reaction_pending = 0;
        m_paused_at_hit = 0;
    }
    // Counts from the hit frame, not from the start of the swing, and not during a pause, so a hit
    // pause does not eat into the combo or settle times.
    if (!m_player->Is_Paused() && m_cur_atk_started) {
        m_hit_time += dt;
        m_past_14 = m_hit_time > 0.14f ? 1 : 0;
        m_past_07 = m_hit_time > 0.07f ? 1 : 0;
        m_settled = m_hit_time > (m_cur_attack_id == attack_uppercut ? 0.4f : 0.3f) ? 1 : 0;
    }
    Update_Glow(dt);
    if (m_player->Is_On_Ground())
        m_player->Move_Ground(0.0f, 0.0f, dt);
}

// A damaging hit opens the combo at once, a miss only after 0.14 s past the hit frame, and a wall
// hit not at all. Crouch and ladder attacks never chain.
bool Player_Atk_Handler::Can_Combo_Attack() const
{
    const u32 kind = m_hit_result.m_kind;
    if (!m_past_14 && kind != Player_Hit_Result::kind_damaged)
        return false;
    if (m_mode == atk_mode_crouch || m_mode == atk_mode_ladder)
        return false;
    // Of the melee types 1, 2, 4 and 8, this range admits 1 and 2 only.
    return (kind == Player_Hit_Result::kind_damaged || kind == Player_Hit_Result::kind_nothing) &&
           m_cur_attack_id >= 1 && m_cur_attack_id <= 3;
}

// Steps the glow through its three phases from the start of the attack, without waiting for the
// hit. Halfway through the rise, at 0.02 s of 0.04, alpha is 0.5; 0.1 s into the fade it is 1 -
// 0.1 / 0.4 = 0.75. Phase 3 means finished, with alpha left at 0.
void Player_Atk_Handler::Update_Glow(float dt)
{
    if (!m_player->Is_Paused() && m_glow_phase < 3) {
        m_glow_phase_time += dt;
        if (m_glow_phase == 0)
            m_glow_alpha = m_glow_phase_time / c_glow_times[0];
        else if (m_glow_phase == 2)
            m_glow_alpha = 1.0f - m_glow_phase_time / c_glow_times[2];
        m_glow_alpha = std::clamp(m_glow_alpha, 0.0f, 1.0f);
        // At most one phase ends per call, and time beyond its end is dropped rather than carried
        // over. The clamp above absorbs the overshoot.
        if (m_glow_phase_time >= c_glow_times[m_glow_phase]) {
            m_glow_phase_time = 0.0f;
            if (m_glow_phase == 0)
                m_glow_alpha = 1.0f;
            ++m_glow_phase;
        }
    }
    // Sent on every call, so the tint holds its value during a pause.
    m_player->Set_Sword_Tint(m_glow_alpha);
}
