// Obj_Mover: segment setting, the per-step interpolation, easing, rewinds and the loop modes.
#include "Game/Entities/Actors/Obj_Mover.h"

#include "Core/Log.h"
#include "Util/Spline_Path.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Update drives the motion. It clears the one-step flags, runs the timers for the start delay and
// the waits at points, and then lets Step_Segment compute the position from the signed
// segment_time. When a segment is over, End_Segment consults the loop mode and picks the next pair
// of points, and Set_Segment loads that segment's timing and puts the position on its starting
// point. Rewinds and easing are counted down after the move, so their effect shows in the
// following Update. Start selects a segment but does not set the running flag; without Resume or
// Restart the mover stands still.
constexpr float k_Pi = 3.14159265f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float Cosine_Weight(float m) { return (1.0f - std::cos(k_Pi * m)) * 0.5f; }

} // namespace

Obj_Mover::Obj_Mover(u32 owner_value) : m_spline_path(nullptr), m_owner_value(owner_value), m_last_delta{0.0f, 0.0f}
{
    // The zeroing must come before Reset, which reads num_points to decide whether point 0
    // supplies the position. Without it the count would be indeterminate.
    std::memset(m_points, 0, sizeof(m_points));
    std::memset(&m_data, 0, sizeof(m_data));
    Reset(Interpolation_Cosine, -1.0f, 0.0001f);
}

Obj_Mover::~Obj_Mover()
{
    delete m_spline_path;
}

// Everything not set here falls back to zero, including the ease time, default wait, flags and
// rewind state, so those settings have to be made after a Reset. Attachments and the spline stay
// as they are.
void Obj_Mover::Reset(s32 default_interpolation, float time_limit, float arrival_threshold)
{
    // Saved across the wipe because the points themselves are kept; losing the count would make
    // them unreachable through Is_Point.
    const u32 num_points = m_data.num_points;
    m_data = Obj_Mover_Data{};
    m_data.start_delay = 0.0f;
    m_data.time_limit = time_limit;
    m_data.arrival_threshold = arrival_threshold;
    m_data.default_interpolation = default_interpolation;
    m_data.loop_mode = Loop_Back_And_Forth;
    m_data.position = num_points > 0 ? m_points[0].position : Vec2{0.0f, 0.0f};
    m_data.direction = 1;
    m_data.ease_factor = 1.0f;
    // With -1 in the three point fields Has_Segment is false, so Update moves nothing until Start
    // picks a segment.
    m_data.current_point = -1;
    m_data.next_point = -1;
    m_data.segment_point = -1;
    m_data.num_points = num_points;
    m_data.speed_factor = 1.0f;
    m_data.locked_axis = 2;
}

// Rotation, speed and name start at 0, while wait and interpolation come from the current
// defaults; the caller adjusts the rest through the returned pointer. The pointer leads into the
// mover's own array and stays valid as long as the mover lives.
Obj_Mover_Point* Obj_Mover::Add_Point(const Vec2& position, float duration, s32 index)
{
    if (index < 0)
        index = static_cast<s32>(m_data.num_points);
    // Scripts choose the index: one past the list must never be written.
    if (static_cast<u32>(index) >= Max_Points)
        return nullptr;
    Obj_Mover_Point& point = m_points[index];
    point.index = static_cast<u32>(index);
    point.position = position;
    point.rotation = 0.0f;
    point.wait_time = m_data.default_wait;
    point.duration = duration;
    // A duration of 0 stores an inverse of 0 instead of dividing by it; Set_Segment tests for that
    // value.
    point.inv_duration = duration != 0.0f ? 1.0f / duration : 0.0f;
    point.speed = 0.0f;
    point.interpolation = m_data.default_interpolation;
    point.name_id = 0;
    if (m_data.num_points < Max_Points)
        ++m_data.num_points;
    // Point 0 is the mover's resting place before Start, so the current position follows it.
    if (index == 0)
        m_data.position = position;
    return &point;
}

// The spline, attachments, owner value and last delta remain this mover's own. Copying the spline
// pointer would make two destructors delete the same object.
void Obj_Mover::Assign(const Obj_Mover& other)
{
    m_data = other.m_data;
    std::memcpy(m_points, other.m_points, sizeof(m_points));
}

// The points are copied into the spline, so later edits to them show there only after another
// call, such as the one in Start. The loop mode has to be set beforehand, since it decides whether
// the length table is closed.
void Obj_Mover::Create_Spline()
{
    if (m_spline_path == nullptr)
        m_spline_path = new Spline_Path();
    // The spline object is reused; without clearing, a second build would append the points to the
    // old ones.
    m_spline_path->Clear();
    for (u32 i = 0; i < m_data.num_points; ++i)
        m_spline_path->Add_Point(Vec3{m_points[i].position.x, m_points[i].position.y, 0.0f});
    m_spline_path->Build_Length_Table(m_data.loop_mode == Loop_Continuous);
}

void Obj_Mover::Start(s32 point_index)
{
    m_data.segment_time = 0.0f;
    m_data.progress = 0.0f;
    // An invalid index, which includes any index while the list is empty, leaves the mover without
    // a segment instead of failing.
    if (!Is_Point(point_index)) {
        m_data.current_point = m_data.next_point = m_data.segment_point = -1;
        return;
    }
    Create_Spline();
    m_data.current_point = point_index;
    // A spline is travelled as one segment from the start point to the last point, whereas the
    // other kinds go from point to point.
    if (m_points[point_index].interpolation == Interpolation_Spline)
        m_data.next_point = static_cast<s32>(m_data.num_points) - 1;
    else
        m_data.next_point = m_data.num_points >= 2 ? 1 : 0;
    Set_Segment(point_index, 0.0f);
    // This must follow Set_Segment, which writes motion_state itself and would otherwise cancel
    // the start delay.
    if (m_data.start_delay > 0.0f)
        m_data.motion_state = 1;
}

// The direction is set before Start because the arrival flags computed there depend on which end
// of the segment is the target.
void Obj_Mover::Restart(s32 direction)
{
    Resume();
    Set_Direction(direction);
    Start(0);
}

// Position, segment and timers are kept, so Resume continues from the same place. A scheduled
// rewind and an ease still count down while stopped.
void Obj_Mover::Stop()
{
    m_data.flags = (m_data.flags & ~Flag_Running) | Flag_Stopped;
}

void Obj_Mover::Resume()
{
    m_data.flags = (m_data.flags & ~Flag_Stopped) | Flag_Running;
}

// Zero counts as forward. With the arrival flags cleared, an approach segment starts moving again
// on both axes toward its new target.
void Obj_Mover::Set_Direction(s32 d)
{
    m_data.direction = d < 0 ? -1 : 1;
    m_data.flags &= ~(Flag_X_Arrived | Flag_Y_Arrived);
}

// The factor starts at 0 and Update raises it to 1 over ease_time. With no ease time the call
// changes nothing and the motion starts at full rate.
void Obj_Mover::Begin_Ease_In()
{
    if (m_data.ease_time > 0.0f) {
        m_data.ease_state = 1;
        m_data.ease_time_left = m_data.ease_time;
        m_data.ease_factor = 0.0f;
    }
}

// With an ease time the stop is deferred: the mover keeps running while Update lowers the factor,
// and Update stops it when the time is up. Otherwise it stops at once, and a pending or active
// rewind is cancelled.
void Obj_Mover::Ease_Out_And_Stop()
{
    if (m_data.ease_time > 0.0f) {
        m_data.ease_state = 2;
        m_data.ease_time_left = m_data.ease_time;
        m_data.ease_factor = 1.0f;
        return;
    }
    Clear_Rewind();
    Stop();
}

// Halts the mover and leaves the countdown to Update, which turns it backward once the delay has
// dropped below 0. The present direction is stored so that Clear_Rewind can bring it back.
void Obj_Mover::Schedule_Rewind(float delay)
{
    Stop();
    m_data.rewind_state = 1;
    m_data.rewind_delay_left = delay;
    m_data.saved_direction = m_data.direction;
}

// Leaves the mover neither running nor stopped; it needs Resume to move again. The current segment
// and position are untouched.
void Obj_Mover::Reset_Motion()
{
    m_data.ease_state = 0;
    m_data.ease_factor = 1.0f;
    m_data.direction = 1;
    Clear_Rewind();
    m_data.flags &= ~(Flag_Running | Flag_Stopped);
}

// Covers both a rewind still waiting and one under way. With neither, the direction is left alone,
// so the callers need not check first.
void Obj_Mover::Clear_Rewind()
{
    if (m_data.rewind_state != 0) {
        m_data.rewind_state = 0;
        Set_Direction(m_data.saved_direction);
    }
}

// Unused slots are written too, but Add_Point overwrites them with default_interpolation, so
// points added later do not inherit this kind.
void Obj_Mover::Set_Interpolation(s32 kind)
{
    for (Obj_Mover_Point& point : m_points)
        point.interpolation = kind;
}

// For kinds that run on a duration, a new speed takes effect when Set_Segment next loads a point.
// The spline step reads the speed directly.
void Obj_Mover::Set_Speed(float speed)
{
    for (Obj_Mover_Point& point : m_points)
        point.speed = speed;
}

void Obj_Mover::Scale_Durations(float duration)
{
    for (Obj_Mover_Point& point : m_points) {
        point.duration = duration;
        point.inv_duration = duration != 0.0f ? 1.0f / duration : 0.0f;
    }
    if (m_points[0].inv_duration != 0.0f)
        m_data.segment_time /= m_points[0].inv_duration;
}

// Shifts the whole path by one offset, so its shape stays. With the last point at (4, 1) and a
// target of (6, 0), the points move by (2, -1). An empty path has no last point to measure from
// and is left alone.
void Obj_Mover::Translate(const Vec2& target)
{
    if (m_data.num_points == 0)
        return;
    const Vec2 last = m_points[m_data.num_points - 1].position;
    const Vec2 offset{target.x - last.x, target.y - last.y};
    for (u32 i = 0; i < m_data.num_points; ++i) {
        m_points[i].position.x += offset.x;
        m_points[i].position.y += offset.y;
    }
}

// The pointer is kept and written through in later Updates, so the target must outlive the mover;
// there is no method here to detach it.
void Obj_Mover::Add_Attachment(Vec2* position, const Vec2& offset)
{
    m_attachments.Append(Attachment{position, offset});
}

void Obj_Mover::Set_Rotation_Output(bool on)
{
    m_data.flags = on ? (m_data.flags | Flag_Rotation_Output) : (m_data.flags & ~Flag_Rotation_Output);
}

// Covers the path points, not the object's size or the course of a curve between them. Without
// points it is a box of zero size at the current position.
AA_Box_2D Obj_Mover::Get_Bounds() const
{
    if (m_data.num_points == 0)
        return AA_Box_2D{m_data.position.x, m_data.position.y, m_data.position.x, m_data.position.y};
    AA_Box_2D box{m_points[0].position.x, m_points[0].position.y, m_points[0].position.x, m_points[0].position.y};
    for (u32 i = 1; i < m_data.num_points; ++i) {
        const Vec2& p = m_points[i].position;
        box.min_x = p.x < box.min_x ? p.x : box.min_x;
        box.min_y = p.y < box.min_y ? p.y : box.min_y;
        box.max_x = p.x > box.max_x ? p.x : box.max_x;
        box.max_y = p.y > box.max_y ? p.y : box.max_y;
    }
    return box;
}

float Obj_Mover::Get_Progress() const
{
    if (m_data.current_point < 0)
        return 0.0f;
    // An open path of n points has n - 1 segments; a continuous one has n, as the last point leads
    // back to the first. With 4 points, current_point 1 and progress 0.5, the result is 1.5 / 3 =
    // 0.5 or 1.5 / 4 = 0.375.
    const float count = m_data.loop_mode == Loop_Continuous ? static_cast<float>(m_data.num_points)
                                                            : static_cast<float>(m_data.num_points) - 1.0f;
    if (count <= 0.0f)
        return 0.0f;
    return (static_cast<float>(m_data.current_point) + m_data.progress) / count;
}

// The end being approached depends on the direction: going backward, the mover heads for
// current_point. Without a valid target the mover's own position is returned, which makes the
// distance zero.
Vec2 Obj_Mover::Get_Target_Position() const
{
    const s32 target = m_data.direction > 0 ? m_data.next_point : m_data.current_point;
    return Is_Point(target) ? m_points[target].position : m_data.position;
}

// Compares the stored index field, which a caller can change through Point, and not the array
// slot. The first match wins.
Obj_Mover_Point* Obj_Mover::Find_Point_By_Id(u32 index)
{
    for (u32 i = 0; i < m_data.num_points; ++i) {
        if (m_points[i].index == index)
            return &m_points[i];
    }
    return nullptr;
}

bool Obj_Mover::Is_Passing_Point(s32 index, float dt) const
{
    return (index == m_data.next_point && m_data.progress + dt >= 1.0f)
        || (index == m_data.current_point && m_data.progress - dt <= 0.0f);
}

bool Obj_Mover::Has_Segment() const
{
    return Is_Point(m_data.current_point) && Is_Point(m_data.next_point) && Is_Point(m_data.segment_point);
}

// For a spline this is the length of the whole path; for other kinds it is the straight distance
// between current_point and next_point, so these must be set before Set_Segment asks for it.
float Obj_Mover::Segment_Length(const Obj_Mover_Point& point)
{
    if (point.interpolation == Interpolation_Spline) {
        if (m_spline_path == nullptr)
            Create_Spline();
        return m_spline_path->Get_Length();
    }
    if (!Is_Point(m_data.current_point) || !Is_Point(m_data.next_point))
        return 0.0f;
    const Vec2& a = m_points[m_data.current_point].position;
    const Vec2& b = m_points[m_data.next_point].position;
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// Callers set direction, current_point and next_point first, because the length and the arrival
// flags are derived from them. segment_units is 0 to begin at the start of the segment and 1 to
// begin at its end, for travel backward. point_index must be valid, as it is used unchecked.
void Obj_Mover::Set_Segment(s32 point_index, float segment_units)
{
    Obj_Mover_Point& point = m_points[point_index];
    m_data.segment_point = point_index;
    if (point.speed > 0.0f && m_data.num_points >= 2) {
        const float length = Segment_Length(point);
        if (length > 0.0f) {
            // Speed overrides the stored duration: from (0, 0) to (3, 4) at speed 2 the length is
            // 5, the duration 2.5 and the inverse 0.4. A zero length keeps the old duration, which
            // avoids a zero divisor in the next line.
            point.duration = length / point.speed;
            point.inv_duration = 1.0f / point.duration;
        }
    }
    // Snaps onto the point, which removes any small error left by the last step.
    m_data.position = point.position;
    m_data.rotation = point.rotation;
    // Converts the share into time: 1 / 0.4 gives 2.5, the full duration, from which a backward
    // step counts down.
    m_data.segment_time = point.inv_duration != 0.0f ? segment_units / point.inv_duration : 0.0f;
    Set_Arrival_Flags();
    m_data.timer = 0.0f;
    m_data.motion_state = point.wait_time > 0.0f ? 2 : 0;
}

// The current position must already be set. An axis without distance to cover is marked at once:
// from (0, 2) to (5, 2) the Y flag is set, so an approach only has X left to finish.
void Obj_Mover::Set_Arrival_Flags()
{
    const Vec2 target = Get_Target_Position();
    m_data.flags &= ~(Flag_X_Arrived | Flag_Y_Arrived);
    if (std::fabs(target.x - m_data.position.x) <= m_data.arrival_threshold)
        m_data.flags |= Flag_X_Arrived;
    if (std::fabs(target.y - m_data.position.y) <= m_data.arrival_threshold)
        m_data.flags |= Flag_Y_Arrived;
}

// Requires a valid segment, which Update checks through Has_Segment. It returns true even for a
// step that changes nothing, for instance while the ease factor is 0.
bool Obj_Mover::Step_Segment(float dt, Vec2* result)
{
    const Obj_Mover_Point& point = m_points[m_data.segment_point];
    const Obj_Mover_Point& cur = m_points[m_data.current_point];
    const Obj_Mover_Point& nxt = m_points[m_data.next_point];
    const bool forward = m_data.direction > 0;

    // Signed time lets one formula serve both directions: forward it grows from 0, backward it
    // shrinks from the duration.
    m_data.segment_time += static_cast<float>(m_data.direction) * dt * m_data.ease_factor * m_data.speed_factor;
    // The clamp keeps a long step from overshooting the end point. With a duration of 2 the
    // inverse is 0.5, so a segment_time of 0.5 gives 0.25.
    const float m = Clamp01(m_data.segment_time * point.inv_duration);
    const bool rotate = Has_Flag(Flag_Rotation_Output) && point.interpolation != Interpolation_Spline;
    Vec2 pos = m_data.position;
    float progress = m;

    switch (point.interpolation) {
    case Interpolation_Linear:
        pos = Vec2{cur.position.x + (nxt.position.x - cur.position.x) * m,
                   cur.position.y + (nxt.position.y - cur.position.y) * m};
        if (rotate)
            m_data.rotation = cur.rotation + (nxt.rotation - cur.rotation) * m;
        break;
    case Interpolation_Approach: {
        const Obj_Mover_Point& target = forward ? nxt : cur;
        const Obj_Mover_Point& source = forward ? cur : nxt;
        // The share of the remaining gap closed by one call. With duration 4, a gap from 0 to 10
        // goes to 2.5 and then 4.375. The cap of 1 below prevents overshooting for durations under
        // 1.
        const float step = point.duration > 0.0f ? 1.0f / point.duration : 1.0f;
        // The axes arrive separately; one that is within the threshold is frozen while the other
        // goes on.
        if (!Has_Flag(Flag_X_Arrived)) {
            pos.x += (target.position.x - pos.x) * (step > 1.0f ? 1.0f : step);
            if (std::fabs(target.position.x - pos.x) <= m_data.arrival_threshold)
                m_data.flags |= Flag_X_Arrived;
        }
        if (!Has_Flag(Flag_Y_Arrived)) {
            pos.y += (target.position.y - pos.y) * (step > 1.0f ? 1.0f : step);
            if (std::fabs(target.position.y - pos.y) <= m_data.arrival_threshold)
                m_data.flags |= Flag_Y_Arrived;
        }
        if (rotate) {
            // The rotation follows the share of the distance covered toward the target.
            const float total = std::hypot(target.position.x - source.position.x, target.position.y - source.position.y);
            const float left = std::hypot(target.position.x - pos.x, target.position.y - pos.y);
            // Two points at the same place have no distance to share out, so the target's rotation
            // applies at once.
            const float covered = total > 0.0f ? Clamp01(1.0f - left / total) : 1.0f;
            m_data.rotation = source.rotation + (target.rotation - source.rotation) * covered;
        }
        break;
    }
    case Interpolation_Spline: {
        // The spline can still be missing when the state came from Assign and no Start followed.
        if (m_spline_path == nullptr)
            Create_Spline();
        m_spline_path->Move(point.speed * dt * static_cast<float>(m_data.direction));
        const Vec3 p = m_spline_path->Get_Position();
        pos = Vec2{p.x, p.y};
        const float length = m_spline_path->Get_Length();
        // Progress comes from the distance travelled and not from segment_time; an empty length
        // counts as complete so that the segment can end.
        progress = length > 0.0f ? m_spline_path->Get_Distance() / length : 1.0f;
        break;
    }
    case Interpolation_Cosine:
    default: {
        const float w = Cosine_Weight(m);
        pos = Vec2{cur.position.x * (1.0f - w) + nxt.position.x * w, cur.position.y * (1.0f - w) + nxt.position.y * w};
        if (rotate)
            m_data.rotation = cur.rotation * (1.0f - w) + nxt.rotation * w;
        break;
    }
    }

    m_data.progress = progress;
    m_data.position = pos;
    *result = pos;

    // Small tolerances absorb rounding at both ends. A time limit of 0 or less, such as the
    // constructor's -1, switches that test off. An approach ends when both axes have arrived or
    // when its progress reaches the end, whichever comes first.
    const bool ended = (forward && progress > 0.99999f) || (!forward && progress < 0.00001f)
        || (m_data.time_limit > 0.0f && m_data.segment_time > m_data.time_limit)
        || (point.interpolation == Interpolation_Approach && Has_Flag(Flag_X_Arrived) && Has_Flag(Flag_Y_Arrived));
    if (ended)
        End_Segment(result);
    return true;
}

// Without the running flag, later Updates no longer step. The finished flag lasts until the next
// Update clears it, so callers have to read it in between.
void Obj_Mover::Finish()
{
    m_data.flags = (m_data.flags & ~Flag_Running) | Flag_Finished;
}

// The point just reached becomes the start of the next segment, and its own settings rule that
// segment in either direction. The indices wrap: with 4 points, forward from 2 to 3 leads to 3 to
// 0.
void Obj_Mover::Next_Segment()
{
    const s32 count = static_cast<s32>(m_data.num_points);
    if (m_data.direction > 0) {
        m_data.current_point = m_data.next_point;
        m_data.next_point = (m_data.next_point + 1) % count;
        m_data.progress = 0.0f;
        Set_Segment(m_data.current_point, 0.0f);
    } else {
        m_data.next_point = m_data.current_point;
        // Adding count keeps the remainder from going negative: from point 0 of 4, (0 - 1 + 4) % 4
        // is 3, while -1 % 4 would be -1.
        m_data.current_point = (m_data.current_point - 1 + count) % count;
        m_data.progress = 1.0f;
        Set_Segment(m_data.next_point, 1.0f);
    }
}

// Places the mover exactly on the point reached, then lets the loop mode choose what follows. The
// final position goes to the caller in the same step, so a jump to another point is visible at
// once.
void Obj_Mover::End_Segment(Vec2* result)
{
    m_data.flags |= Flag_Point_Reached;
    // These values are taken before the switch because its cases change the direction and the
    // points, and the rewind test after it needs those of the finished step.
    const bool forward = m_data.direction > 0;
    const s32 last = static_cast<s32>(m_data.num_points) - 1;
    const s32 arrived = forward ? m_data.next_point : m_data.current_point;
    const bool spline = m_points[m_data.segment_point].interpolation == Interpolation_Spline;
    const bool at_end = forward ? m_data.next_point == last : m_data.current_point == 0;
    m_data.position = m_points[arrived].position;

    switch (m_data.loop_mode) {
    // Ends after a single segment, even if the path has more points.
    case Loop_None:
        Finish();
        m_data.progress = forward ? 1.0f : 0.0f;
        m_data.segment_time = forward ? m_points[m_data.segment_point].duration : 0.0f;
        break;
    case Loop_Back_And_Forth:
        if (!forward && m_data.current_point == 0) {
            // Direction and points are turned before Set_Segment, which uses them to find the
            // target for the arrival flags.
            m_data.direction = 1;
            m_data.progress = 0.0f;
            m_data.next_point = spline ? last : 1;
            Set_Segment(0, 0.0f);
            // Marks a completed round trip; the mover keeps running, unlike after Finish.
            m_data.flags |= Flag_Finished;
        } else if (forward && at_end) {
            m_data.direction = -1;
            m_data.progress = 1.0f;
            if (spline) {
                Set_Segment(m_data.current_point, 1.0f);
                // Set_Segment put the position on the segment's starting point, but a backward
                // spline run begins at the last one.
                m_data.position = m_points[last].position;
            } else {
                // With 3 points the return begins between points 1 and 2, ruled by the settings of
                // point 2.
                m_data.current_point = last - 1;
                m_data.next_point = last;
                Set_Segment(last, 1.0f);
            }
        } else if (!spline) {
            Next_Segment();
        }
        break;
    case Loop_Continuous:
        if (spline) {
            const s32 start = m_data.current_point;
            if (forward) {
                // The spline keeps its own travelled distance, so it has to be put back along with
                // the progress.
                m_spline_path->Reset_Position();
                m_data.progress = 0.0f;
                Set_Segment(start, 0.0f);
            } else {
                m_spline_path->Move(m_spline_path->Get_Length());
                m_data.progress = 1.0f;
                Set_Segment(start, 1.0f);
                m_data.position = m_points[last].position;
            }
        } else {
            Next_Segment();
        }
        break;
    // Runs through the remaining points and stops at the end; a spline already covers the whole
    // path in its one segment.
    case Loop_Once:
        if (at_end || spline)
            Finish();
        else
            Next_Segment();
        break;
    case Loop_Play_And_Jump:
        if (forward && at_end) {
            // Jumps from the last point straight to point 0 without travelling between them; the
            // backward case below jumps from point 0 to the last.
            m_data.current_point = 0;
            m_data.next_point = spline ? last : 1;
            m_data.progress = 0.0f;
            if (spline)
                m_spline_path->Reset_Position();
            Set_Segment(0, 0.0f);
        } else if (!forward && at_end) {
            m_data.progress = 1.0f;
            if (spline) {
                m_spline_path->Move(m_spline_path->Get_Length());
                Set_Segment(m_data.current_point, 1.0f);
                m_data.position = m_points[last].position;
            } else {
                m_data.current_point = last - 1;
                m_data.next_point = last;
                Set_Segment(last, 1.0f);
            }
        } else if (!spline) {
            Next_Segment();
        }
        break;
    default:
        JQZ_LOG_ERROR("Unsupported loop mode");
        // Stopping keeps an unknown mode from logging the same error in every following step.
        Finish();
        break;
    }
    // A return ends where it began: back at point 0 the mover turns (mode 1) or stops (mode 3).
    if (!forward && at_end && (m_data.loop_mode == Loop_Back_And_Forth || m_data.loop_mode == Loop_Once))
        Clear_Rewind();
    *result = m_data.position;
}

bool Obj_Mover::Update(float dt, const Vec2& position_in, Vec2* position_out, float* rotation_out, Vec2* delta_out)
{
    // These two flags report events of a single Update, so those of the previous one are dropped
    // first.
    m_data.flags &= ~(Flag_Finished | Flag_Point_Reached);
    // If the mover does not step, the caller gets its own position back.
    Vec2 result = position_in;
    bool moved = false;
    const Vec2 before = m_data.position;

    if (Has_Flag(Flag_Running)) {
        m_data.timer += m_data.speed_factor * dt;
        // A state change uses up the whole Update; movement starts with a later one. After the
        // start delay the point's own wait still follows.
        if (m_data.motion_state == 1) {
            if (m_data.timer >= m_data.start_delay) {
                m_data.timer = 0.0f;
                m_data.motion_state = 2;
            }
        } else if (m_data.motion_state == 2 && m_data.rewind_state != 2) {
            const float wait = Is_Point(m_data.segment_point) ? m_points[m_data.segment_point].wait_time : 0.0f;
            if (m_data.timer >= wait) {
                m_data.timer = 0.0f;
                m_data.motion_state = 0;
            }
        } else if (Has_Segment() && m_data.num_points >= 2) {
            moved = Step_Segment(dt, &result);
        }
    }

    // Taken after End_Segment may have relocated the mover, so the delta includes a jump back to
    // the start.
    m_last_delta = moved ? Vec2{m_data.position.x - before.x, m_data.position.y - before.y} : Vec2{0.0f, 0.0f};
    const bool rotate = Has_Flag(Flag_Rotation_Output);
    const float c = rotate ? std::cos(m_data.rotation) : 1.0f;
    const float s = rotate ? std::sin(m_data.rotation) : 0.0f;
    // Attachments are placed even when the mover stands still. With rotation output on, the offset
    // turns about the mover: (1, 0) at a quarter turn becomes (0, 1).
    for (const Attachment& attachment : m_attachments) {
        attachment.position->x = m_data.position.x + attachment.offset.x * c - attachment.offset.y * s;
        attachment.position->y = m_data.position.y + attachment.offset.x * s + attachment.offset.y * c;
    }

    // Outside the running branch on purpose, since Schedule_Rewind has stopped the mover and the
    // countdown must go on.
    if (m_data.rewind_state == 1) {
        m_data.rewind_delay_left -= dt;
        if (m_data.rewind_delay_left < 0.0f) {
            Set_Direction(-1);
            Resume();
            Begin_Ease_In();
            m_data.rewind_state = 2;
        }
    }

    // Runs after the step, so a new factor counts from the next Update.
    if (m_data.ease_state != 0) {
        m_data.ease_time_left -= dt;
        if (m_data.ease_time_left < 0.0f) {
            m_data.ease_factor = 1.0f;
            if (m_data.ease_state == 2) {
                Clear_Rewind();
                Stop();
            }
            m_data.ease_state = 0;
        } else {
            // With an ease time of 2 and 1.5 left the share is 0.75, which gives a factor of 0.25
            // for an ease in and 0.75 for an ease out.
            const float share = m_data.ease_time > 0.0f ? m_data.ease_time_left / m_data.ease_time : 0.0f;
            m_data.ease_factor = m_data.ease_state == 2 ? share : 1.0f - share;
        }
    }

    // Restricts the returned position alone; the mover's own position, the delta and the
    // attachments still follow the path on both axes.
    if (m_data.locked_axis == 0)
        result.x = position_in.x;
    else if (m_data.locked_axis == 1)
        result.y = position_in.y;

    if (position_out != nullptr)
        *position_out = result;
    // Without rotation output the caller's variable stays untouched.
    if (rotation_out != nullptr && rotate)
        *rotation_out = m_data.rotation;
    if (delta_out != nullptr)
        *delta_out = m_last_delta;
    return moved;
}
