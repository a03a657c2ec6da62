// Launch pads switched on and off; dynamic spikes shaking, striking, waiting and retracting.
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Drives two level objects, a launch pad that events switch on and off and a spike block that runs
// along a two-point path. The pad turns its enabled flag into size, collision owner, map marker
// and tip, while screen changes start and stop its glow and sound. The spikes run a state machine
// in Update: events only set or clear m_triggered, and the next ready step acts on it. Neutral
// spikes shake, strike, wait on a timer and retract; light or dark ones skip the shake and retract
// once the players' flow allows it. Attack is the shared entry to the strike, and the mover's
// finished flag ends each run.
constexpr s32 Marker_None = 70;
constexpr s32 Marker_Pad = 28;
constexpr s32 Marker_Pad_Locked = 36;
constexpr u32 Launch_Ability = 0x100;
constexpr float Flow_Retract_Time = 0.2f;
constexpr float Flow_Strike_Time = 0.01f;
constexpr float Two_Pi = 6.28318530718f;
// Game resource of the burst the spikes throw up as they strike.
constexpr u32 Spikes_From_Ground = 188;
// Game resources of the pad's glow and of the spikes' warning dust.
constexpr u32 Pad_Glow = 180;
constexpr u32 Spikes_Shake = 187;

} // namespace

// Launchpad_Obj -----------------------------------------------------------------------------------

Launchpad_Obj::Launchpad_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Moving_Obj(type_id, obj_id, position, rotation)
{
    // The static keys are hashed once and shared by all pads; each key is then bound to the
    // address of this pad's own member.
    static const u32 enable_id = Generate_MiniMD5("enable_event_id");
    static const u32 disable_id = Generate_MiniMD5("disable_event_id");
    static const u32 is_super_id = Generate_MiniMD5("is_super");
    m_flow_align = Flow_Align::NEUTRAL;
    m_accessor.Add_Id(enable_id, &m_enable_event_id);
    m_accessor.Add_Id(disable_id, &m_disable_event_id);
    m_accessor.Add_Bool(is_super_id, &is_super);
}

void Launchpad_Obj::Initialize()
{
    Create_Aligned_Protoscene(g_launchpad_default_proto_id, g_launchpad_dark_proto_id, g_launchpad_light_proto_id,
                              nullptr);
    Moving_Obj::Initialize();
    Set_Collision_Circle(g_launchpad_radius);
    m_view_radius = g_launchpad_radius;
    Set_Tip_Area_From_Proto({1.0f, 1.0f});
    Set_Tip_Id(Marker_Pad);
}

void Launchpad_Obj::Get_Tip(s32& tip_id, bool& queue)
{
    // The base fills in the tip first, and that answer stands for a usable pad. Only another
    // marker replaces it: 36 is queued, while 70 (disabled) is not.
    Moving_Obj::Get_Tip(tip_id, queue);
    const s32 marker = Get_Map_Marker();
    if (marker != Marker_Pad) {
        tip_id = marker;
        queue = marker != Marker_None;
    }
}

void Launchpad_Obj::Set_Enabled(bool enabled)
{
    m_scale = enabled ? Vec2{1.0f, 1.0f} : Vec2{0.5f, 0.5f};
    if (m_collision_box)
        m_collision_box->Set_Owner(enabled ? this : nullptr);
    m_enabled = enabled;
}

s32 Launchpad_Obj::Get_Map_Marker() const
{
    // The order matters: a disabled pad has no marker whatever the player can do. With no local
    // player to ask, an enabled pad counts as usable, not locked.
    if (!m_enabled)
        return Marker_None;
    const Player_Manager* players = Level_Players(m_level);
    const Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    if (local != nullptr && !local->Has_Ability(Launch_Ability))
        return Marker_Pad_Locked;
    return Marker_Pad;
}

void Launchpad_Obj::On_Event(const Event_Invoke* invoke)
{
    // An id of 0 means no event is bound; without the zero tests an invoke carrying id 0 would
    // switch a pad that has none set. If both ids are equal, enabling wins.
    const u32 id = static_cast<u32>(invoke->m_event_id);
    if (m_enable_event_id != 0 && id == m_enable_event_id)
        Set_Enabled(true);
    else if (m_disable_event_id != 0 && id == m_disable_event_id)
        Set_Enabled(false);
}

void Launchpad_Obj::Set_Visible(bool visible)
{
    Moving_Obj::Set_Visible(visible);
    // The old glow is stopped in either case, so showing the pad twice restarts the glow and
    // hiding it needs no branch of its own.
    m_pad_effect.Stop();
    if (visible)
        m_pad_effect.Start(m_level, Pad_Glow, Station_Transform(m_position, 0.0f));
}

void Launchpad_Obj::Screen_Activate()
{
    static const u32 loop_id = Generate_MiniMD5("fx_launch_pad_loop");
    Moving_Obj::Screen_Activate();
    // A disabled pad comes on screen without glow or loop.
    if (m_enabled) {
        Set_Visible(true);
        m_pad_sound.Play(loop_id, true);
    }
}

void Launchpad_Obj::Screen_Deactivate()
{
    Moving_Obj::Screen_Deactivate();
    Set_Visible(false);
    m_pad_sound.Stop();
}

void Launchpad_Obj::Update_Graphics(float dt)
{
    Moving_Obj::Update_Graphics(dt);
    if (Has_Proto()) {
        float multiply[4];
        Flow_Align::Get_Color(m_flow_align, multiply);
        const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        m_proto->Set_Visibility_Colors(multiply, add);
    }
    // The loop is moved every graphics update, so it follows a pad that travels along a path.
    if (m_pad_sound.Is_Set())
        m_pad_sound.Set_Position(m_position);
    // The pad may ride a path: its glow goes with it.
    if (m_pad_effect.Is_Running())
        m_pad_effect.Move(Station_Transform(m_position, 0.0f));
}

// Spikes_Dynamic_Obj ------------------------------------------------------------------------------

Spikes_Dynamic_Obj::Spikes_Dynamic_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Moving_Obj(type_id, obj_id, position, rotation)
{
    static const u32 attack_time_id = Generate_MiniMD5("attack_time");
    static const u32 return_time_id = Generate_MiniMD5("return_time");
    static const u32 wait_time_id = Generate_MiniMD5("wait_time");
    static const u32 inactive_time_id = Generate_MiniMD5("inactive_time");
    static const u32 damage_id = Generate_MiniMD5("damage");
    m_view_radius = 20.0f;
    m_flow_align = Flow_Align::NEUTRAL;
    // Contact damage of 1 is the default that the "damage" key can replace. The factor is kept
    // apart from it and starts at 0, so the spikes begin harmless until a strike raises it.
    m_contact_damage = 1.0f;
    m_damage_factor = 0.0f;
    m_accessor.Add_Float(attack_time_id, &m_attack_time);
    m_accessor.Add_Float(return_time_id, &m_return_time);
    m_accessor.Add_Float(wait_time_id, &m_wait_time);
    m_accessor.Add_Float(inactive_time_id, &m_inactive_time);
    m_accessor.Add_Float(damage_id, &m_contact_damage);
}

// This answer picks the branch in nearly every step below: trigger source, warning, retract
// condition and timings.
bool Spikes_Dynamic_Obj::Is_Flow_Spikes() const
{
    return m_flow_align == Flow_Align::LIGHT || m_flow_align == Flow_Align::DARK;
}

bool Spikes_Dynamic_Obj::All_Players_Have_Flow() const
{
    const u8 both[2] = {1, 1};
    return Checker_Util::Are_Enough_Players(m_level, 2, both, m_flow_align);
}

void Spikes_Dynamic_Obj::Initialize()
{
    Create_Aligned_Protoscene(g_spikes_dynamic_default_proto_id, g_spikes_dynamic_dark_proto_id,
                              g_spikes_dynamic_light_proto_id, nullptr);
    // The box is fitted with a factor of 1.0 by 0.7 for neutral spikes and 1.0 by 1.0 for light or
    // dark ones. Without a protoscene, a 1 by 1 box is made unless one already exists.
    if (Has_Proto())
        Fit_Collision_Box(m_proto->Get_Bounds(), Is_Flow_Spikes() ? Vec2{1.0f, 1.0f} : Vec2{1.0f, 0.7f});
    else if (!m_collision_box)
        Set_Collision_Box_Size(1.0f, 1.0f);
    // The rest position is kept because shaking overwrites m_position; each shake offset is
    // measured from here, so the offsets don't add up.
    m_home = m_position;
    // The loop mode comes from the spikes themselves, whatever the key said.
    m_loop_mode = Loop_None;
    Obj_Mover_Data& data = m_mover.Data();
    for (u32 i = 0; i < data.num_points; ++i)
        m_mover.Point(i).interpolation = Interpolation_Linear;
    Moving_Obj::Initialize();
    // The rotation is worked out below from the path, so the mover must not write its own.
    m_mover.Set_Rotation_Output(false);
    m_has_path = false;
    if (data.num_points >= 2) {
        const Vec2 a = m_mover.Point(0).position;
        const Vec2 b = m_mover.Point(1).position;
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Two equal points give length 0, which would divide by zero and leave no direction. The
        // angle is 0 for a path along +y and grows towards +x: points (0, 0) and (3, 0) give
        // atan2(1, 0), about 1.57.
        if (length > 0.0f) {
            m_has_path = true;
            m_rotation = std::atan2(dx / length, dy / length);
        }
    }
    if (!m_has_path)
        JQZ_LOG_ERROR("Dynamic spikes at (%.2f, %.2f) need two distinct path points; they stay where they are",
                      m_position.x, m_position.y);
    if (m_collision_box) {
        m_collision_box->Set_Group(group_hazard);
        m_collision_box->Set_Transform(m_position, m_rotation);
    }
}

// Light or dark spikes start their mover and stop it at once, so they don't set off by themselves;
// Screen_Activate or Attack moves them later. Neutral ones keep the base behaviour.
void Spikes_Dynamic_Obj::Start_Initial()
{
    if (!Is_Flow_Spikes()) {
        Moving_Obj::Start_Initial();
        return;
    }
    m_mover.Start(0);
    m_mover.Stop();
}

void Spikes_Dynamic_Obj::Screen_Activate()
{
    Moving_Obj::Screen_Activate();
    // A warning cut short by leaving the screen starts over from rest.
    m_shake_effect.Stop();
    m_spikes_state = spikes_ready;
    m_damage_factor = 0.0f;
    // Light or dark spikes that should already be out skip the strike with its sound and burst:
    // they run the path in 0.01 seconds, hurt at once, and wait in the out state for the players'
    // flow.
    if (m_has_path && Is_Flow_Spikes() && !All_Players_Have_Flow()) {
        m_spikes_state = spikes_out;
        m_mover.Scale_Durations(Flow_Strike_Time);
        Start_Moving();
        m_damage_factor = 1.0f;
    }
}

void Spikes_Dynamic_Obj::On_Invoke(const Event_Invoke& invoke)
{
    if (Is_Flow_Spikes())
        return;
    // Only the low byte of the kind counts, so kind 1 sets the trigger and 0x100 clears it. Update
    // never clears it for neutral spikes, so they repeat their cycle until such a clearing invoke
    // arrives.
    if (m_event_id != 0 && static_cast<u32>(invoke.m_event_id) == m_event_id)
        m_triggered = (invoke.m_kind & 0xFF) != 0;
}

void Spikes_Dynamic_Obj::On_Event(const Entity_Changed_Flow_Align_Event* event)
{
    if (event->m_obj_type != entity_type_player || !Is_Flow_Spikes())
        return;
    // The flag may change in any state but is acted on only when ready. If flow is lost while the
    // spikes retract, they strike again once they get back to ready.
    m_triggered = !All_Players_Have_Flow();
}

void Spikes_Dynamic_Obj::Attack()
{
    static const u32 strike_sfx = Generate_MiniMD5("object_door_stone_closed");
    // Damage is switched on before the movement begins, so the spikes hurt during the whole run
    // outwards. The duration is set ahead of Start_Moving, because an earlier run may have left
    // the 0.01 or the return time in the mover.
    m_damage_factor = 1.0f;
    m_spikes_state = spikes_attacking;
    m_mover.Scale_Durations(m_attack_time);
    Start_Moving();
    Play_Sfx(strike_sfx);
    Level_Obj_Support::Fire_Game_Resource(m_level, Spikes_From_Ground, m_position, m_rotation);
}

// Serves both directions: the strike waits on it to become out, the retraction to become inactive.
bool Spikes_Dynamic_Obj::Path_End_Reached() const
{
    return m_mover.Has_Flag(Obj_Mover::Flag_Finished);
}

void Spikes_Dynamic_Obj::Update(float dt)
{
    // Spikes without a path skip the state machine, yet the base update and the collision box
    // below still run.
    if (m_has_path) {
        switch (m_spikes_state) {
        case spikes_ready:
            if (!m_triggered)
                break;
            if (Is_Flow_Spikes()) {
                Attack();
            } else {
                static const u32 shake_loop = Generate_MiniMD5("object_door_stone_loop");
                m_timer = g_spikes_dynamic_shake_duration;
                m_shake_phase = 0.0f;
                m_spikes_state = spikes_shaking;
                // The phase speed fits the shake count into the duration as full sine waves: 5
                // shakes in 0.5 seconds give 5 * 2 pi / 0.5, about 62.8 radians per second.
                m_shake_speed = static_cast<float>(g_spikes_dynamic_shake_count) * Two_Pi /
                                g_spikes_dynamic_shake_duration;
                m_sound.Play(shake_loop, true);
                m_shake_effect.Start(m_level, Spikes_Shake, Station_Transform(m_position, 0.0f));
            }
            break;
        case spikes_shaking: {
            m_timer -= dt;
            if (m_timer < 0.0f) {
                // The last shake offset is dropped before Attack, which fires its burst at
                // m_position.
                m_position = m_home;
                m_shake_effect.Stop();
                Attack();
                break;
            }
            // The sine is read before the phase advances, so the first shaking step has offset 0
            // and starts without a jump.
            const float offset = std::sin(m_shake_phase) * g_spikes_dynamic_shake_radius;
            m_position = {m_home.x + offset * std::cos(m_rotation), m_home.y + offset * std::sin(m_rotation)};
            m_shake_effect.Move(Station_Transform(m_position, 0.0f));
            m_shake_phase += m_shake_speed * dt;
            break;
        }
        case spikes_attacking:
            if (Path_End_Reached()) {
                m_spikes_state = spikes_out;
                // The wait is counted down for neutral spikes only; light or dark ones stay out as
                // long as a player lacks their flow.
                m_timer = m_wait_time;
            }
            break;
        case spikes_out: {
            bool retract = false;
            if (Is_Flow_Spikes()) {
                retract = All_Players_Have_Flow();
                // Clearing the trigger here keeps the spikes from striking again as soon as they
                // are ready, unless a later flow change sets it anew.
                if (retract)
                    m_triggered = false;
            } else {
                m_timer -= dt;
                retract = m_timer < 0.0f;
            }
            if (retract) {
                m_spikes_state = spikes_returning;
                const float back_time = Is_Flow_Spikes() ? Flow_Retract_Time : m_return_time;
                m_mover.Scale_Durations(back_time);
                // They stand at the end of their path: the whole way back takes the new time.
                m_mover.Data().segment_time = back_time;
                // The mover is reversed and resumed, not started afresh, so it runs back from the
                // far end.
                m_mover.Set_Direction(-1);
                m_mover.Resume();
            }
            break;
        }
        case spikes_returning:
            if (Path_End_Reached()) {
                m_spikes_state = spikes_inactive;
                // With a timer of 0, light or dark spikes are ready again at the next step of
                // positive length. Neutral ones rest for m_inactive_time, 2 seconds by default.
                m_timer = Is_Flow_Spikes() ? 0.0f : m_inactive_time;
                m_mover.Set_Direction(1);
                // Damage ends only here, on arrival, so retracting spikes still hurt. The
                // direction is set forward again for the next strike.
                m_damage_factor = 0.0f;
            }
            break;
        case spikes_inactive:
            m_timer -= dt;
            if (m_timer < 0.0f)
                m_spikes_state = spikes_ready;
            break;
        default:
            break;
        }
    }
    Moving_Obj::Update(dt);
    // The box is placed after the base update so that it takes this step's final position, shake
    // offset included.
    if (m_collision_box)
        m_collision_box->Set_Transform(m_position, m_rotation);
}
