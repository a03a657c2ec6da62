// Platforms: bounce, path dots and running light, powered motion, breaking, flow power and
// flow activation.
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"

#include "Game/World/Physical_Particle_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Particle_Manager.h"
#include "Particles/Particle_System.h"
#include "Util/Spline_Path.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Runs platforms that carry players along a path and react to who stands on them. Update moves the
// platform through Moving_Obj, refreshes the ground checker, and then uses it for the bounce, the
// powered motion and the breaking, in that order. The bounce lives in m_bounce_offset and is added
// to m_position just while the scene and the children are placed. One subclass adds a glow and
// half power in co-op, the other becomes solid when a living player has its flow; both supply
// their scene through Create_Platform_Protoscene.
constexpr float Bounce_Per_Player = -0.1f;
// The sag changes by at most this much per second, so the -0.2 caused by two players takes about
// 0.13 s to reach.
constexpr float Bounce_Rate = 1.5f;
constexpr float Dots_Per_Unit = 1.25f;
constexpr float Dot_Glow_Time = 0.7f;
constexpr float Light_Step_Time = 0.05f;
// Get_Dot_Intensity adds up to 0.85 on top of this to reach 1, so the two numbers have to change
// together.
constexpr float Dim_Dot = 0.15f;
// Glow_Particle_Intensity divides by 0.55, which is 1 minus this value; change both together.
constexpr float Glow_Idle = 0.45f;
constexpr float Glow_Half = 0.65f;
constexpr float Glow_Ramp_Time = 0.2f;
constexpr float Solid_Ramp_Max = 0.1f;

bool Is_Light_Or_Dark(s32 flow)
{
    return flow == Flow_Align::LIGHT || flow == Flow_Align::DARK;
}

// Boxes that just share an edge do not overlap: a right side at 2 against a left side at 2 gives
// false.
bool Strictly_Overlap(const AA_Box_2D& a, const AA_Box_2D& b)
{
    return a.max_x > b.min_x && b.max_x > a.min_x && a.max_y > b.min_y && b.max_y > a.min_y;
}

void Set_Colors(Protoscene_Helper* proto, float r, float g, float b, float a, const float* add)
{
    if (proto == nullptr)
        return;
    const float multiply[4] = {r, g, b, a};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    proto->Set_Visibility_Colors(multiply, add != nullptr ? add : none);
}

} // namespace

// Platform_Normal ---------------------------------------------------------------------------------

Platform_Normal::Platform_Normal(u32 obj_id, const Vec2& position, float rotation)
    : Moving_Obj(type_id, obj_id, position, rotation)
{
    static const u32 rewind_delay_id = Generate_MiniMD5("rewind_delay");
    static const u32 stop_delay_id = Generate_MiniMD5("stop_delay");
    static const u32 is_powered_id = Generate_MiniMD5("is_powered");
    static const u32 players_required_id = Generate_MiniMD5("players_required");
    static const u32 is_breakable_id = Generate_MiniMD5("is_breakable");
    static const u32 break_sfx_id = Generate_MiniMD5("break_sfx");
    static const u32 break_pfx_id = Generate_MiniMD5("break_pfx");
    static const u32 warning_sfx_id = Generate_MiniMD5("warning_sfx");
    static const u32 warning_pfx_id = Generate_MiniMD5("warning_pfx");
    static const u32 accumulate_id = Generate_MiniMD5("break_time_accumulate");
    static const u32 physical_id = Generate_MiniMD5("break_physical");
    static const u32 break_event_id = Generate_MiniMD5("break_event_id");
    static const u32 no_bounce_id = Generate_MiniMD5("no_bounce");
    static const u32 show_path_id = Generate_MiniMD5("show_path");
    static const u32 start_event_id = Generate_MiniMD5("start_event_id");
    static const u32 stop_event_id = Generate_MiniMD5("stop_event_id");
    static const u32 rewind_event_id = Generate_MiniMD5("rewind_event_id");
    // The defaults go in before the attributes are registered, so that a definition's rewind_delay
    // can replace the wait.
    m_return_wait = g_platform_default_rewind_delay;
    m_view_radius = g_platform_default_view_radius;
    m_accessor.Add_Float(rewind_delay_id, &m_return_wait);
    m_accessor.Add_Float(stop_delay_id, &m_stop_delay);
    m_accessor.Add_Bool(is_powered_id, &is_powered);
    m_accessor.Add_Id(players_required_id, &players_required);
    m_accessor.Add_Bool(is_breakable_id, &is_breakable);
    m_accessor.Add_Id(break_sfx_id, &m_break_sfx);
    m_accessor.Add_Id(break_pfx_id, &m_break_pfx);
    m_accessor.Add_Id(warning_sfx_id, &m_warning_sfx);
    m_accessor.Add_Id(warning_pfx_id, &m_warning_pfx);
    m_accessor.Add_Bool(accumulate_id, &m_break_time_accumulate);
    m_accessor.Add_Bool(physical_id, &m_break_physical);
    m_accessor.Add_Id(break_event_id, &m_break_event_id);
    m_accessor.Add_Bool(no_bounce_id, &no_bounce);
    m_accessor.Add_Bool(show_path_id, &show_path);
    m_accessor.Add_Id(start_event_id, &m_start_event_id);
    m_accessor.Add_Id(stop_event_id, &m_stop_event_id);
    m_accessor.Add_Id(rewind_event_id, &m_rewind_event_id);
}

Platform_Normal::~Platform_Normal()
{
    Release_Body_Set();
}

void Platform_Normal::Release_Body_Set()
{
    if (!m_body_set)
        return;
    // Pieces still in flight belong to the debris manager until they are taken back.
    if (Physical_Particle_Manager* debris = Level_Physical_Particles(m_level))
        debris->Unregister(*m_body_set);
    m_body_set->Clear();
    m_body_set.reset();
}

void Platform_Normal::Create_Platform_Protoscene()
{
    Create_Protoscene(g_platform_default_proto_id, this);
}

void Platform_Normal::Initialize()
{
    // Settled first, because the move sound and the dots below are chosen by the flow.
    if (m_flow_align == Flow_Align::UNDEFINED)
        m_flow_align = Flow_Align::NEUTRAL;
    // The scene has to exist before Moving_Obj::Initialize, which may take the platform's box from
    // it.
    Create_Platform_Protoscene();
    Moving_Obj::Initialize();
    if (m_move_sfx == 0) {
        static const u32 dark_loop = Generate_MiniMD5("object_platform_dark_loop");
        static const u32 light_loop = Generate_MiniMD5("object_platform_light_loop");
        static const u32 small_loop = Generate_MiniMD5("object_platform_small_dynamic_loop");
        m_move_sfx = m_flow_align == Flow_Align::DARK    ? dark_loop
                     : m_flow_align == Flow_Align::LIGHT ? light_loop
                                                         : small_loop;
    }
    // Replaces the definition's loop mode: a powered platform runs to the end of its path and
    // comes back through Return_If_Moved. It has to precede Build_Path_Dots, which reads
    // m_loop_mode.
    if (is_powered)
        Set_Loop_Mode(Loop_Once);
    // A breakable physical platform falls apart in three stages of pieces of its scene.
    if (is_breakable && m_break_physical && Has_Proto() && m_proto->Get_Root() != nullptr) {
        // Health counts the stages still to come, and the thresholds split the break time in
        // three. With a break time of 3 s the first threshold is 2 and the step 1, so pieces fall
        // at 2, 1 and 0 s left.
        m_body_set = std::make_unique<Physics_Body_Set>(m_proto->Get_Bounds(), m_proto->Get_Root());
        m_health = 3.0f;
        m_next_break_threshold = m_break_time * (2.0f / 3.0f);
        m_break_step = m_break_time / 3.0f;
    }
    m_ground_checker = std::make_unique<Ground_Checker>(this);
    if (m_mover.Data().num_points > 0 && m_mover.Point(0).interpolation == Interpolation_Cosine)
        m_mover.Set_Ease_Time(0.5f);
    m_break_time_left = m_break_time;
    Build_Path_Dots();
    m_light_active = false;
    m_light_index = 0;
    m_light_timer = Light_Step_Time;
    Update_Transform();
}

u32 Platform_Normal::Dot_Resource(bool large, s32 flow_align)
{
    // PlatformPathSmall, PlatformPathLarge, then the dark pair, then the light pair.
    const u32 base = flow_align == Flow_Align::DARK ? 164u : flow_align == Flow_Align::LIGHT ? 166u : 162u;
    // The large dot is the second of its pair: a large dark dot is 164 + 1 = 165.
    return base + (large ? 1u : 0u);
}

void Platform_Normal::Add_Dot(const Vec2& position, bool large)
{
    // m_dots and m_dot_effects grow together, so one index serves both; Update_Graphics depends on
    // that.
    m_dots.push_back(Path_Dot{0.0f, false, large, position});
    auto effect = std::make_unique<Station_Effect>();
    effect->Start(m_level, Dot_Resource(large, m_flow_align), Station_Transform(position, 0.0f));
    effect->Set_Intensity(Dim_Dot);
    m_dot_effects.push_back(std::move(effect));
}

void Platform_Normal::Add_Segment_Dots(const Vec2& from, const Vec2& to)
{
    Add_Dot(from, true);
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    // n is the number of steps along the segment. A length of 4 gives 5 steps and so four small
    // dots, at 1/5 to 4/5 of the way. Below a length of 1.6 n is less than 2 and there are no
    // small dots. The end point is left to the caller.
    const s32 n = static_cast<s32>(Dots_Per_Unit * std::sqrt(dx * dx + dy * dy));
    for (s32 k = 1; n >= 2 && k < n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        Add_Dot({from.x + dx * t, from.y + dy * t}, false);
    }
}

void Platform_Normal::Build_Path_Dots()
{
    m_dots.clear();
    m_dot_effects.clear();
    const u32 count = m_mover.Data().num_points;
    if (!show_path || count < 2)
        return;
    if (m_mover.Point(0).interpolation == Interpolation_Spline) {
        Build_Spline_Dots();
        return;
    }
    for (u32 i = 0; i + 1 < count; ++i)
        Add_Segment_Dots(m_mover.Point(i).position, m_mover.Point(i + 1).position);
    // A segment adds its first point but not its last. A closed path ends at point 0, which
    // already has its dot, while an open one needs a dot for its last point.
    if (m_loop_mode == Loop_Continuous)
        Add_Segment_Dots(m_mover.Point(count - 1).position, m_mover.Point(0).position);
    else
        Add_Dot(m_mover.Point(count - 1).position, true);
}

void Platform_Normal::Build_Spline_Dots()
{
    // A curve of its own, so that the mover's place along its spline stays where it is; the dots
    // are spaced evenly by arc length, as the platform travels.
    const u32 count = m_mover.Data().num_points;
    const bool closed = m_loop_mode == Loop_Continuous;
    Spline_Path curve;
    for (u32 i = 0; i < count; ++i)
        curve.Add_Point(Vec3{m_mover.Point(i).position.x, m_mover.Point(i).position.y, 0.0f});
    curve.Build_Length_Table(closed);
    const float length = curve.Get_Length();
    // n is rounded down and the length divided again, so the spacing comes out even: a length of
    // 10 gives 12 steps of about 0.83. A very short curve gives n = 0, and the test below keeps
    // that from dividing by zero.
    const s32 n = static_cast<s32>(Dots_Per_Unit * length);
    const float step = n > 0 ? length / static_cast<float>(n) : 0.0f;
    const auto at_distance = [&curve](float distance) {
        // The curve goes back to its start each time, so the distance is measured from there and
        // not from the dot before.
        curve.Reset_Position();
        curve.Move(distance);
        const Vec3 p = curve.Get_Position();
        return Vec2{p.x, p.y};
    };
    if (closed) {
        // Stops short of k = n, because on a closed curve that is the starting point again. No
        // large dots are made here.
        for (s32 k = 0; k < n; ++k)
            Add_Dot(at_distance(step * static_cast<float>(k)), false);
        return;
    }
    Add_Dot(m_mover.Point(0).position, true);
    for (s32 k = 1; n >= 2 && k < n; ++k)
        Add_Dot(at_distance(step * static_cast<float>(k)), false);
    Add_Dot(m_mover.Point(count - 1).position, true);
}

float Platform_Normal::Get_Dot_Intensity(u32 index) const
{
    if (index >= m_dots.size())
        return 0.0f;
    if (m_light_active && static_cast<s32>(index) == m_light_index) {
        // The dot under the light brightens as its 0.05 s run out: b is 0 at the start, giving
        // 0.15, then 0.5 with 0.025 s left, giving 0.575, and 1 at the end, giving full intensity.
        const float b = std::clamp(1.0f - 20.0f * m_light_timer, 0.0f, 1.0f);
        return b * 0.85f + Dim_Dot;
    }
    const Path_Dot& dot = m_dots[index];
    // A dot the light has left fades from 1 back to 0.15 over 0.7 s; with 0.35 s left it stands at
    // 0.575.
    if (dot.lit)
        return 1.0f - (1.0f - std::min(dot.glow / Dot_Glow_Time, 1.0f)) * 0.85f;
    return Dim_Dot;
}

void Platform_Normal::Set_Running_Light(bool on)
{
    // Switching off leaves the current dot to fade out rather than go dark at once. The bounds
    // test covers a platform without dots. m_light_index is kept, so the light later goes on from
    // the same dot.
    if (!on && m_light_index >= 0 && static_cast<size_t>(m_light_index) < m_dots.size()) {
        m_dots[m_light_index].lit = true;
        m_dots[m_light_index].glow = Dot_Glow_Time;
    }
    m_light_active = on;
}

void Platform_Normal::Update_Graphics(float dt)
{
    Moving_Obj::Update_Graphics(dt);
    // Guards more than the loops: with no dots the light step below would index an empty list and
    // take a remainder by zero.
    if (m_dots.empty())
        return;
    for (Path_Dot& dot : m_dots) {
        if (!dot.lit)
            continue;
        dot.glow -= dt;
        if (dot.glow <= 0.0f)
            dot.lit = false;
    }
    for (u32 i = 0; i < m_dot_effects.size(); ++i)
        m_dot_effects[i]->Set_Intensity(Get_Dot_Intensity(i));
    if (m_light_active) {
        m_light_timer -= dt;
        if (m_light_timer < 0.0f) {
            m_dots[m_light_index].lit = true;
            m_dots[m_light_index].glow = Dot_Glow_Time;
            m_light_timer = Light_Step_Time;
            const s32 n = static_cast<s32>(m_dots.size());
            // The added n keeps the index from going negative, since -1 % 5 is -1 in C++. With 5
            // dots, index 0 and direction -1 this gives 4.
            m_light_index = ((m_light_index + m_mover.Data().direction) % n + n) % n;
        }
    }
}

void Platform_Normal::Update_Transform()
{
    if (m_mover.Data().num_points < 2 && no_bounce) {
        Moving_Obj::Update_Transform();
        return;
    }
    // The scene and its collision sag with the bounce; the platform's own position does not.
    const Vec2 position = m_position;
    m_position.y += m_bounce_offset;
    Moving_Obj::Update_Transform();
    // The unsagged position is put back because the mover works from it; otherwise the offset
    // would add up from call to call.
    m_position = position;
}

void Platform_Normal::Move_Children()
{
    // The platform carries its children itself, with the bounce.
}

void Platform_Normal::Screen_Activate()
{
    Set_Running_Light(false);
    Moving_Obj::Screen_Activate();
}

void Platform_Normal::Screen_Deactivate()
{
    Moving_Obj::Screen_Deactivate();
}

void Platform_Normal::Stop_Move_Effects()
{
    Moving_Obj::Stop_Move_Effects();
    Set_Running_Light(false);
}

void Platform_Normal::Enter_Stopped()
{
    Moving_Obj::Enter_Stopped();
    Set_Running_Light(false);
}

void Platform_Normal::Enter_Moving()
{
    Moving_Obj::Enter_Moving();
    Set_Running_Light(true);
}

void Platform_Normal::Resume_Moving()
{
    Moving_Obj::Resume_Moving();
    Set_Running_Light(true);
}

void Platform_Normal::Start_Initial()
{
    if (!is_powered) {
        Moving_Obj::Start_Initial();
        return;
    }
    // A powered platform does not set off by itself. The mover is started and stopped at once, and
    // waits until Update finds enough players on it.
    m_mover.Start(0);
    m_mover.Stop();
}

void Platform_Normal::Return_If_Moved()
{
    const Obj_Mover_Data& data = m_mover.Data();
    // A return already asked for or under way is left to run.
    if (m_move_state == move_return_requested || data.rewind_state != 0)
        return;
    // At progress 0 there is nothing to return from, and during an ease-out the request has to
    // wait for a later call. A powered platform also needs m_rewind_allowed, which the stop event
    // clears and the start and rewind events set.
    if (m_mover.Get_Progress() > 0.0f && data.ease_state != 2 && data.motion_state != 2 &&
        (!is_powered || m_rewind_allowed))
        Start_Return();
}

bool Platform_Normal::Is_Player_On() const
{
    if (m_ground_checker && m_ground_checker->Is_Satisfied(1))
        return true;
    // A player holding on to something the platform carries (a ledge hook on it) is on it too.
    if (const Player_Manager* players = Level_Players(m_level))
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            if (const Player_Actor* player = players->Get_Player(i))
                if (const Entity_Base* held = player->Get_Attached_Obj())
                    if (Has_Child(held))
                        return true;
    return false;
}

void Platform_Normal::Update(float dt)
{
    if (Is_Solid_For_Players())
        m_met.Check_Touch(*this, m_level, "stands on it");
    Moving_Obj::Update(dt);
    if (!m_ground_checker)
        return;
    m_ground_checker->Update();
    if (!no_bounce) {
        // The offset closes in on the target by one step at a time, and min and max stop it there.
        // With one player the target is -0.1; at a dt of 0.02 the step is 0.03, so the offset goes
        // -0.03, -0.06, -0.09, -0.1.
        const float target = Bounce_Per_Player * static_cast<float>(m_ground_checker->Count());
        const float step = Bounce_Rate * dt;
        if (m_bounce_offset < target)
            m_bounce_offset = std::min(m_bounce_offset + step, target);
        else if (m_bounce_offset > target)
            m_bounce_offset = std::max(m_bounce_offset - step, target);
    }
    const Vec2 position = m_position;
    m_position.y += m_bounce_offset;
    // Calls the Level_Obj_Node version by name, as the platform's own Move_Children is empty. The
    // children are placed with the bounce added, and the position is restored right after.
    Level_Obj_Node::Move_Children();
    m_position = position;
    if (is_powered) {
        const Player_Manager* players = Level_Players(m_level);
        // A light or dark platform also needs the players' common flow to match its own, and
        // without a player manager it counts as differing. A neutral platform ignores flow.
        const bool flow_differs =
            Is_Light_Or_Dark(m_flow_align) && (players == nullptr || players->Get_Common_Flow() != m_flow_align);
        if (!m_ground_checker->Is_Satisfied(players_required) || flow_differs) {
            Return_If_Moved();
        } else if ((m_move_state == move_start_requested || m_move_state == move_moving) &&
                   m_mover.Get_Progress() >= 0.99f) {
            Enter_Stopped();
        } else if (m_move_state != move_start_requested && m_move_state != move_moving &&
                   m_mover.Get_Progress() < 1.0f) {
            // Also reached while the platform is on its way back, so players who step on again
            // before the return is over send it forward.
            Start_Moving();
        }
    }
    Update_Breaking(dt);
}

void Platform_Normal::Break_Stage()
{
    m_next_break_threshold -= m_break_step;
    m_health -= 1.0f;
    Level_Obj_Support::Fire_Particle(m_level, m_break_pfx, m_position);
    Play_Sfx(m_break_sfx);
    // The pieces fall from the platform's middle, thrown down: a third, another third, the rest.
    if (Physical_Particle_Manager* debris = Level_Physical_Particles(m_level)) {
        const Break_Up_Params hit = {m_position.x, m_position.y, 0.0f, -7.0f, false};
        // Health has just been lowered, so the stages pass 2, 1 and 0 to Break_Up. It is a float,
        // and lround keeps a small rounding error from choosing the wrong stage.
        debris->Break_Up(*m_body_set, hit, static_cast<s32>(std::lround(m_health)), -1.0f);
    }
    // After the last stage the scene's collision is switched off, though the pieces may still be
    // moving and the platform is not yet killed.
    if (std::fabs(m_health) < 0.01f && Has_Proto())
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(false);
}

void Platform_Normal::Update_Breaking(float dt)
{
    switch (m_break_state) {
    case break_idle:
        if (is_breakable && m_ground_checker->Is_Satisfied(players_required)) {
            m_break_state = break_counting;
            // Without accumulation a new visit gets the full time again; with it the countdown
            // goes on from what earlier visits left.
            if (!m_break_time_accumulate)
                m_break_time_left = m_break_time;
            Play_Sfx(m_warning_sfx);
        }
        break;
    case break_counting:
        if (!m_ground_checker->Is_Satisfied(players_required)) {
            m_break_state = break_idle;
            break;
        }
        m_break_time_left -= dt;
        // A loop, because one long update can pass several thresholds: with a break time of 3 s,
        // going from 2.5 to 0.5 s left breaks two stages. The threshold is not set back when the
        // countdown restarts, so a stage that has already fallen is not repeated, and the health
        // test ends the loop after the third.
        while (m_body_set && m_health > 0.01f && m_break_time_left <= m_next_break_threshold)
            Break_Stage();
        if (m_break_time_left < 0.0f) {
            // With pieces, Break_Stage has already played the break effect and sound, so they are
            // played here just for a platform without them.
            if (!m_body_set) {
                Level_Obj_Support::Fire_Particle(m_level, m_break_pfx, m_position);
                Play_Sfx(m_break_sfx);
            }
            m_break_state = break_broken;
        }
        break;
    case break_broken:
        if (m_body_set) {
            // The platform goes once its last pieces have come to rest.
            if (m_body_set->Any_Body_In_State_1())
                break;
        } else if (Has_Proto()) {
            // Without pieces Break_Stage never ran, so the collision is switched off here.
            if (Collision_Body* body = m_proto->Get_Collision_Object())
                body->Set_Physics_Enabled(false);
        }
        m_break_state = break_idle;
        Kill();
        break;
    default:
        break;
    }
}

void Platform_Normal::On_Event(const Event_Invoke* invoke)
{
    if ((invoke->m_kind & 0xFF) == 0)
        return;
    const u32 id = static_cast<u32>(invoke->m_event_id);
    if (id == 0 || (is_breakable && id == m_break_event_id))
        return;
    // The ids are tried in this order, so an id set for both stop and start stops the platform.
    if (id == m_stop_event_id) {
        Stop_Moving();
        m_rewind_allowed = false;
    } else if (id == m_start_event_id) {
        Start_Moving();
        m_rewind_allowed = true;
    } else if (id == m_rewind_event_id) {
        Return_If_Moved();
        m_rewind_allowed = true;
    }
}

// Platform_Flow_Powered ---------------------------------------------------------------------------

Platform_Flow_Powered::Platform_Flow_Powered(u32 obj_id, const Vec2& position, float rotation)
    : Platform_Normal(obj_id, position, rotation)
{
    // Replaces the type id that the base constructor passed on. The mover keeps the id it was
    // built with, made from the normal platform's type.
    m_obj_type = type_id;
    m_met = Player_Meeting_Log("platform_flow_powered");
    is_powered = true;
    m_flow_align = Flow_Align::LIGHT;
    m_glow.Set_Value(Glow_Idle);
}

void Platform_Flow_Powered::Create_Platform_Protoscene()
{
    Create_Protoscene(m_flow_align == Flow_Align::DARK ? g_platform_fpd_default_proto_id : g_platform_fpl_default_proto_id,
                      this);
}

void Platform_Flow_Powered::Initialize()
{
    Platform_Normal::Initialize();
    static const u32 dark_activate = Generate_MiniMD5("object_platform_dark_activate");
    static const u32 light_activate = Generate_MiniMD5("object_platform_light_activate");
    // Chosen after the base Initialize has settled the flow; Enter_Moving plays it. Any flow but
    // dark gets the light sound.
    m_start_sfx = m_flow_align == Flow_Align::DARK ? dark_activate : light_activate;
    // DarkMovingPlatform or LightMovingPlatform, dark until the platform is powered.
    m_glow_effect.Start(m_level, m_flow_align == Flow_Align::DARK ? 157u : 158u, Station_Transform(m_position, 0.0f));
    m_glow_effect.Set_Intensity(0.0f);
    const u32 points = m_mover.Data().num_points;
    // Reported and nothing more: the platform stays in the level, but Moving_Obj::Update does not
    // advance a path of fewer than two points. An empty path has already been given one point, so
    // the count shown is then 1.
    if (points < 2) {
        const char* name = "???";
        if (auto* registry = JQZ_Ombrelite_Jul_2007::MiniMD5_Registry::Instance())
            name = registry->Get_Name(m_item_id, "???");
        JQZ_LOG_ERROR("Detected a powered platform with only %d mover points, which makes no sense.Platform: %s",
                      static_cast<s32>(points), name);
    }
}

void Platform_Flow_Powered::Screen_Activate()
{
    m_glow.Set_Value(Glow_Idle);
    Platform_Normal::Screen_Activate();
}

void Platform_Flow_Powered::Start_Moving()
{
    m_glow.Start_Value(1.0f, 1.0f, Glow_Ramp_Time, -1.0f, -1.0f);
    // Full power takes over from half power. With the flag cleared, Return_If_Moved can bring the
    // half glow back when one player steps off.
    m_half_on = false;
    Platform_Normal::Start_Moving();
}

void Platform_Flow_Powered::Start_Return()
{
    // Alone, the glow fades over the wait before the return. A wait of 0 would leave no time for
    // that, so the 0.2 s ramp is used instead.
    if (!Level_Obj_Support::Is_Coop(m_level))
        m_glow.Start_Value(Glow_Idle, Glow_Idle, m_return_wait > 0.0f ? m_return_wait : Glow_Ramp_Time, -1.0f, -1.0f);
    Platform_Normal::Start_Return();
}

void Platform_Flow_Powered::Return_If_Moved()
{
    const Player_Manager* players = Level_Players(m_level);
    if (Level_Obj_Support::Is_Coop(m_level) && players != nullptr) {
        // Half power: one of the two players stands on it with its flow.
        u32 sum = 0;
        for (u32 i = 0; i < players->Get_Player_Count() && i < 2; ++i) {
            if (!Get_Ground_Checker().Get_Flag(i))
                continue;
            // Standing on the platform counts 1, and a living player with the platform's flow
            // counts 1 more. With two players, one matching player reaches the 2 that half power
            // needs, and so do two who both stand there with another flow; one alone with another
            // flow does not.
            ++sum;
            const Player_Actor* player = players->Get_Player(i);
            if (player != nullptr && player->Is_Alive() && player->Get_Flow_Align() == m_flow_align)
                ++sum;
        }
        const u32 count = players->Get_Player_Count();
        // m_half_on makes the two branches act on a change alone; without it the glow's ramp would
        // start afresh at each call.
        if (sum < count && m_half_on) {
            JQZ_LOG("Powered platform %u is half off.", m_obj_id);
            m_half_on = false;
            m_glow.Start_Value(Glow_Idle, Glow_Idle, Glow_Ramp_Time, -1.0f, -1.0f);
            m_sound.Stop();
        } else if (sum >= count && !m_half_on) {
            JQZ_LOG("Powered platform %u is half on.", m_obj_id);
            m_half_on = true;
            m_glow.Start_Value(Glow_Half, Glow_Half, Glow_Ramp_Time, -1.0f, -1.0f);
        }
    }
    Platform_Normal::Return_If_Moved();
}

void Platform_Flow_Powered::Update(float dt)
{
    // The base goes first, since it may move the platform and start a new glow; both then show in
    // this same update.
    Platform_Normal::Update(dt);
    m_glow.Advance(dt);
    const float g = m_glow.Value();
    m_glow_effect.Move(Station_Transform(m_position, 0.0f));
    m_glow_effect.Set_Intensity(Glow_Particle_Intensity(g));
    Set_Colors(m_proto.Get(), g, g, g, 1.0f, nullptr);
}

float Platform_Flow_Powered::Glow_Particle_Intensity(float glow)
{
    // Stretches the range from idle to full over 0 to 1: the idle 0.45 gives 0, half power at 0.65
    // gives about 0.36, and 1 gives 1.
    return std::clamp((glow - Glow_Idle) / 0.55f, 0.0f, 1.0f);
}

// Platform_Flow_Activated -------------------------------------------------------------------------

Platform_Flow_Activated::Platform_Flow_Activated(u32 obj_id, const Vec2& position, float rotation)
    : Platform_Normal(obj_id, position, rotation)
{
    m_met = Player_Meeting_Log("platform_flow_activated");
    static const u32 dark_name_id = Generate_MiniMD5("protoscene_name_dark");
    static const u32 light_name_id = Generate_MiniMD5("protoscene_name_light");
    static const u32 pfx_light_id = Generate_MiniMD5("activation_pfx_light");
    static const u32 pfx_dark_id = Generate_MiniMD5("activation_pfx_dark");
    m_obj_type = type_id;
    m_flow_align = Flow_Align::LIGHT;
    m_protoscene_global = true;
    // Set before the attributes are registered, so that a definition can replace these default
    // effects.
    activation_pfx_light = Generate_MiniMD5("LightPlatformSpawn");
    activation_pfx_dark = Generate_MiniMD5("DarkPlatformSpawn");
    m_accessor.Add_Id(dark_name_id, &protoscene_name_dark);
    m_accessor.Add_Id(light_name_id, &protoscene_name_light);
    m_accessor.Add_Id(pfx_light_id, &activation_pfx_light);
    m_accessor.Add_Id(pfx_dark_id, &activation_pfx_dark);
    m_alpha.Set_Value(1.0f);
}

Platform_Flow_Activated::~Platform_Flow_Activated()
{
    if (m_activation_particle)
        m_activation_particle->Stop();
}

void Platform_Flow_Activated::Create_Platform_Protoscene()
{
    u32 name = 0;
    // A name from the definition wins over the default scene, with 0 standing for no name. Any
    // flow but dark takes the light scene.
    if (m_flow_align == Flow_Align::DARK)
        name = protoscene_name_dark != 0 ? protoscene_name_dark : g_platform_fad_default_proto_id;
    else
        name = protoscene_name_light != 0 ? protoscene_name_light : g_platform_fal_default_proto_id;
    Create_Protoscene_At(name, m_protoscene_global, this, 0, 0, {1.0f, 1.0f});
}

void Platform_Flow_Activated::Screen_Activate()
{
    Platform_Normal::Screen_Activate();
    // Makes the next Check_Activation apply its result even if it equals m_activated. Until then
    // the direction 0 leaves the solidity where it is.
    m_recheck = true;
    m_solidity_dir = 0;
}

void Platform_Flow_Activated::Set_Activated(bool activated)
{
    m_activated = activated;
    m_recheck = false;
    // Gives the direction in which Update moves m_solidity. The collision switches at once, while
    // the look follows over 0.1 s.
    m_solidity_dir = activated ? 1 : -1;
    if (Has_Proto())
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(activated);
    Set_Sub_Entities_Active(activated, 3);
    Set_Sub_Entities_Active(activated, 50);
    if (activated)
        Start_Activation_Effect();
}

void Platform_Flow_Activated::Start_Activation_Effect()
{
    const u32 effect = m_flow_align == Flow_Align::DARK ? activation_pfx_dark : activation_pfx_light;
    Particle_Manager* particles = m_level != nullptr ? m_level->particles : nullptr;
    if (effect == 0 || particles == nullptr)
        return;
    // A new activation replaces what is left of the last one's effect.
    if (m_activation_particle)
        m_activation_particle->Stop();
    m_activation_particle.Reset();
    particles->Spawn_Attached_Current(m_activation_particle, effect, activation_render_slot);
    // Gives the new effect the platform's position in the same call, without waiting for the next
    // update.
    Update_Activation_Effect();
}

void Platform_Flow_Activated::Update_Activation_Effect()
{
    if (!m_activation_particle)
        return;
    if (m_activation_particle->Is_Finished()) {
        m_activation_particle.Reset();
        return;
    }
    Mtx44 at = Mtx44::Identity();
    at.m[12] = m_position.x;
    at.m[13] = m_position.y;
    m_activation_particle->Set_Transform(at);
}

bool Platform_Flow_Activated::Is_Blocked()
{
    AA_Box_2D box = {0.0f, 0.0f, 0.0f, 0.0f};
    const Collision_Body* body = Has_Proto() ? m_proto->Get_Collision_Object() : nullptr;
    // The scene's collision comes before the platform's own box. With neither there is nothing to
    // be caught in, so the platform counts as not blocked.
    if (body != nullptr)
        box = body->Get_World_Box();
    else if (m_collision_box)
        box = m_collision_box->Get_World_Box();
    else
        return false;
    const Player_Manager* players = Level_Players(m_level);
    if (players != nullptr && players->Is_Any_Player_In_Box(box))
        return true;
    if (Entity_Manager* entities = Level_Entities(m_level)) {
        Entity_Base* const* begin = nullptr;
        Entity_Base* const* end = nullptr;
        entities->Get_Onscreen_Enemies(begin, end);
        // The overlap is strict, so an enemy whose box just touches an edge does not block the
        // platform.
        for (Entity_Base* const* it = begin; it != end; ++it)
            if (*it != nullptr && (*it)->Has_Collision_Box() && Strictly_Overlap((*it)->Get_Collision_Box(), box))
                return true;
    }
    return false;
}

void Platform_Flow_Activated::Check_Activation()
{
    if (!m_check_enabled)
        return;
    // One living player with the platform's flow is enough, whatever flow the others have.
    bool wanted = false;
    if (const Player_Manager* players = Level_Players(m_level))
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            const Player_Actor* player = players->Get_Player(i);
            if (player != nullptr && player->Is_Alive() && player->Get_Flow_Align() == m_flow_align)
                wanted = true;
        }
    // Stops here when nothing has changed; otherwise each update would start the activation effect
    // again. A blocked activation leaves both fields as they are, so it is tried again. Switching
    // off is not held up by anyone inside.
    if (wanted == m_activated && !m_recheck)
        return;
    // Never solid inside a player or an enemy: try again next update.
    if (wanted && Is_Blocked())
        return;
    Set_Activated(wanted);
}

void Platform_Flow_Activated::Fade_Out(float time)
{
    if (Has_Proto())
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(false);
    Set_Sub_Entities_Active(false, 3);
    if (time > 0.0f)
        m_alpha.Start_Value(0.0f, 0.0f, time, -1.0f, -1.0f);
    else
        m_alpha.Set_Value(0.0f);
    // Keeps Check_Activation from making the platform solid again during or after the fade.
    m_check_enabled = false;
    Stop_Moving();
}

void Platform_Flow_Activated::Update(float dt)
{
    Platform_Normal::Update(dt);
    m_alpha.Advance(dt);
    Check_Activation();
    Update_Activation_Effect();
    // m_solidity counts seconds between 0 and 0.1, up or down by m_solidity_dir. Halfway, at 0.05,
    // i is 0.5 and t is 0.75, so the scene is drawn at three quarters of its colour and alpha.
    m_solidity = std::clamp(m_solidity + static_cast<float>(m_solidity_dir) * dt, 0.0f, Solid_Ramp_Max);
    const float i = m_solidity / Solid_Ramp_Max;
    const float t = 0.5f + 0.5f * i;
    float add[4];
    Flow_Align::Get_Color(m_flow_align, add);
    for (float& c : add)
        c *= 0.1f * (1.0f - i);
    // Zero here leaves the alpha to the multiply colour, where m_alpha carries the fade-out.
    add[3] = 0.0f;
    Set_Colors(m_proto.Get(), t, t, t, m_alpha.Value() * t, add);
}
