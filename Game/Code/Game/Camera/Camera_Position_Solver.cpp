// Camera_Position_Solver: area choice, framing, eased moves, the focus kept in view, forced bounds.
#include "Game/Camera/Camera_Position_Solver.h"

#include "Core/Log.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Camera/Ingame_Camera_Provider.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// With no time or speed from either area, an xy move takes its distance over this speed: 12 units
// take 2 s.
constexpr float Default_Move_Speed = 6.0f;
constexpr float Default_Z_Time = 1.0f;
constexpr float Min_Lerp_Time = 0.001f;
// Applied once per update, so a start velocity v carries the start point about v / (1 - 0.972),
// some 36 v, in all.
constexpr float Start_Velocity_Damping = 0.972f;
constexpr float Start_Velocity_Y_Scale = 0.25f;
constexpr float Focus_Half_Width = Camera_Position_Solver::Focus_Half_Width;
constexpr float Focus_Bottom = Camera_Position_Solver::Focus_Bottom;
constexpr float Focus_Top = Camera_Position_Solver::Focus_Top;

// Indexed by framing_mode. Update subtracts the direction times half the view, so entry 1 (-1, 0)
// moves the camera right and leaves the target at the left edge; entry 0 keeps it centred.
const Vec2 Framing_Directions[] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};

float Smoothstep(float time, float duration)
{
    // duration must be above 0, which holds because moves start only above Min_Lerp_Time. The
    // clamp keeps the result at 1 after the end. A quarter of the way gives 3 * 0.0625 - 2 *
    // 0.015625 = 0.156.
    const float u = std::clamp(time / duration, 0.0f, 1.0f);
    return 3.0f * u * u - 2.0f * u * u * u;
}

// d over speed, or unset (-1) when the speed is unset or not positive.
float Time_At_Speed(float d, float speed) { return speed > 0.0f ? d / speed : -1.0f; }

} // namespace

float Choose_Lerp_Time(float in_time, float out_time, s32 new_priority, s32 previous_priority, float dflt)
{
    float chosen;
    // With both times unset this picks the negative in_time, which the last line turns into dflt.
    if (out_time < 0.0f)
        chosen = in_time;
    else if (in_time < 0.0f)
        chosen = out_time;
    else if (previous_priority > new_priority)
        chosen = out_time;
    else if (previous_priority < new_priority)
        chosen = in_time;
    else {
        JQZ_LOG_WARNING("Warning: Chosen camera xy lerp priority is equal for in and out: preferring in.");
        chosen = in_time;
    }
    return chosen < 0.0f ? dflt : chosen;
}

// A time of -1 marks a move as not running. m_latched and m_previous stay, so the next Update can
// still see a change of area and start a move from this point.
void Camera_Position_Solver::Reset_To(const Vec3& point)
{
    m_position = {point.x, point.y};
    m_z = point.z;
    m_xy.time = -1.0f;
    m_z_lerp.time = -1.0f;
    m_motion = {0.0f, 0.0f};
    m_dz = 0.0f;
}

// Must run before Update replaces m_previous, because the out times come from the area being left.
void Camera_Position_Solver::Restart_Interpolations(const Camera_Area_Result& chosen, const Vec2& target)
{
    const Camera_Area_Result& previous = m_previous;
    const float d = std::hypot(target.x - m_position.x, target.y - m_position.y);
    // At d = 0 the default equals Min_Lerp_Time, which the strict comparison below treats as no
    // move.
    const float default_time = d > 0.0f ? d / Default_Move_Speed : Min_Lerp_Time;

    // A set all_lerp_time wins over the speed. Otherwise d = 12 at speed 3 gives 4 s, and an unset
    // speed gives -1, which Choose_Lerp_Time skips.
    const float move_in = chosen.all_lerp_time >= 0.0f ? chosen.all_lerp_time : Time_At_Speed(d, chosen.xy_lerp_speed);
    const float move_out = previous.all_lerp_time_out >= 0.0f ? previous.all_lerp_time_out
                                                              : Time_At_Speed(d, previous.xy_lerp_speed_out);
    const float move = Choose_Lerp_Time(move_in, move_out, chosen.area_priority, previous.area_priority, default_time);
    if (move > Min_Lerp_Time)
        m_xy = {m_position, {m_motion.x, m_motion.y * Start_Velocity_Y_Scale}, 0.0f, move};
    else
        m_xy.time = -1.0f;

    // Depth uses times directly, never a speed, so the length of the z move does not matter.
    const float z_in = chosen.all_lerp_time >= 0.0f ? chosen.all_lerp_time : chosen.z_lerp_time;
    const float z_out = previous.all_lerp_time_out >= 0.0f ? previous.all_lerp_time_out : previous.z_lerp_time_out;
    const float z_time = Choose_Lerp_Time(z_in, z_out, chosen.area_priority, previous.area_priority, Default_Z_Time);
    if (z_time > Min_Lerp_Time)
        m_z_lerp = {m_z, m_dz, 0.0f, z_time};
    else
        m_z_lerp.time = -1.0f;
}

void Camera_Position_Solver::Update(float dt, const Vec2& p, const Vec3* override_point,
                                    const Camera_Control_Data* control)
{
    // 1. The area: a control area the focus is in, else the last change area it entered.
    Camera_Area_Result chosen = m_latched;
    if (control != nullptr) {
        // Looked up under an override too, so the latch keeps following the focus and is current
        // when the override ends.
        const Camera_Area_Result change = control->Find_Area(p, camera_trigger_change);
        if (change.found)
            m_latched = change;
        const Camera_Area_Result current = control->Find_Area(p, camera_trigger_control);
        chosen = current.found ? current : m_latched;
    }

    // 2. The target.
    Vec2 target;
    float target_z;
    if (override_point != nullptr) {
        // Built with the same fields on each update, so a moving override point does not count as
        // a new area and a running move goes on toward its latest position.
        chosen = Camera_Area_Result{};
        chosen.found = true;
        chosen.camera_mode = gp_camera_custom;
        target = {override_point->x, override_point->y};
        target_z = override_point->z;
    } else {
        // The default distance stands for unset. Cameras stand at negative z, so an area's 50 and
        // -50 both give -50.
        target_z = chosen.distance != Camera_Area_Result{}.distance ? -std::fabs(chosen.distance) : Standard_Z;
        target = control != nullptr ? control->Compute_Target(chosen.camera_mode, chosen.key, p) : p;
        target.x += chosen.target_offset_x;
        target.y += chosen.target_offset_y;
    }

    // 3. Framing: the target moves to an edge of the view at the current distance.
    float hw, hh;
    // Uses the depth of the last update, not target_z, so the framing offset grows or shrinks with
    // the view while z eases.
    Get_View_Half_Extents(std::fabs(m_z), hw, hh);
    const Vec2 framing = Framing_Directions[chosen.framing_mode < 5 ? chosen.framing_mode : 0];
    target.x -= framing.x * hw;
    target.y -= framing.y * hh;

    // 4. A new area restarts the eased moves (not on the first update, which snaps).
    if (!(chosen == m_previous)) {
        if (!m_snap)
            Restart_Interpolations(chosen, target);
        // Stored on the snapping first update too, or the second update would see a change and
        // start a move.
        m_previous = chosen;
    }

    // 5. The eased moves; they hold their end until the next change of area.
    Vec2 xy = target;
    if (m_xy.time >= 0.0f) {
        m_xy.time += dt;
        // The velocity is a displacement per update, hence no dt. Only the start drifts: the blend
        // reads the current target, so the move ends on it even if it travelled meanwhile.
        m_xy.start.x += m_xy.velocity.x;
        m_xy.start.y += m_xy.velocity.y;
        m_xy.velocity.x *= Start_Velocity_Damping;
        m_xy.velocity.y *= Start_Velocity_Damping;
        const float s = Smoothstep(m_xy.time, m_xy.duration);
        xy = {m_xy.start.x + (target.x - m_xy.start.x) * s, m_xy.start.y + (target.y - m_xy.start.y) * s};
    }
    float z = target_z;
    if (m_z_lerp.time >= 0.0f) {
        m_z_lerp.time += dt;
        m_z_lerp.start += m_z_lerp.velocity;
        m_z_lerp.velocity *= Start_Velocity_Damping;
        z = m_z_lerp.start + (target_z - m_z_lerp.start) * Smoothstep(m_z_lerp.time, m_z_lerp.duration);
    }

    // 6. The focus stays in view, unless a point given from outside holds the view.
    if (override_point == nullptr) {
        // The extents are taken again for the new z. With p.x = 50 and hw = 10, x is held between
        // 40.4 and 59.6. In a view too small for both limits, the outer min wins.
        Get_View_Half_Extents(std::fabs(z), hw, hh);
        xy.x = std::min(std::max(xy.x, p.x + Focus_Half_Width - hw), p.x - Focus_Half_Width + hw);
        xy.y = std::min(std::max(xy.y, p.y + Focus_Top - hh), p.y + Focus_Bottom + hh);
    }

    // 7, 8.
    if (control != nullptr)
        xy = control->Clamp_To_Bounds(xy);
    // Measured after the bounds, which come last and so win over keeping the focus in view, and
    // before m_position is overwritten. This real displacement is the start velocity of the next
    // move.
    m_motion = {xy.x - m_position.x, xy.y - m_position.y};
    m_position = xy;
    m_dz = z - m_z;
    m_z = z;
    m_snap = false;
}

namespace {

// An area result as sixteen words (no padding bytes reach the hash).
void Pack_Solver_Area(const Camera_Area_Result& a, u32* at)
{
    // Fourteen fields and two zero words that fill the block to the sixteen Record_State reserves
    // for each area.
    const u32 words[16] = {u32(a.found),
                           a.camera_mode,
                           a.framing_mode,
                           a.key,
                           State_Bits(a.xy_lerp_speed),
                           State_Bits(a.xy_lerp_speed_out),
                           State_Bits(a.z_lerp_time),
                           State_Bits(a.z_lerp_time_out),
                           State_Bits(a.all_lerp_time),
                           State_Bits(a.all_lerp_time_out),
                           State_Bits(a.target_offset_x),
                           State_Bits(a.target_offset_y),
                           u32(a.area_priority),
                           State_Bits(a.distance),
                           0,
                           0};
    std::copy(words, words + 16, at);
}

} // namespace

void Camera_Position_Solver::Record_State(Entity_State_Recorder& recorder, u32 owner_id, u32 name_id) const
{
    // Seventeen words of the solver's own, then m_latched at 17 and m_previous at 33. A new member
    // shifts both offsets and the array size.
    u32 state[17 + 32] = {State_Bits(m_position.x),    State_Bits(m_position.y),    State_Bits(m_motion.x),
                          State_Bits(m_motion.y),      u32(m_snap),                 State_Bits(m_z),
                          State_Bits(m_dz),            State_Bits(m_xy.start.x),    State_Bits(m_xy.start.y),
                          State_Bits(m_xy.velocity.x), State_Bits(m_xy.velocity.y), State_Bits(m_xy.time),
                          State_Bits(m_xy.duration),   State_Bits(m_z_lerp.start),  State_Bits(m_z_lerp.velocity),
                          State_Bits(m_z_lerp.time),   State_Bits(m_z_lerp.duration)};
    Pack_Solver_Area(m_latched, state + 17);
    Pack_Solver_Area(m_previous, state + 33);
    recorder.Record(owner_id, name_id, state, sizeof state, 0);
}
