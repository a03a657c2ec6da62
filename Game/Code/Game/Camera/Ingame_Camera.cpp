// Ingame_Camera: the three modes, the vertical lag of following and the framing of a group of points.
#include "Game/Camera/Ingame_Camera.h"

#include "Core/Log.h"
#include "Game/Camera/Ingame_Camera_Provider.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Player_Roster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float Pi = 3.14159265f;
// The follow position lags vertical motion by at most this share of the view's half height.
constexpr float Lag_Share = 1.5f / 360.0f;
// FLT_MAX in x marks a point as unset; Follow and Fit_Points test for it before using a remembered
// position.
constexpr Vec3 Unset_Point = {FLT_MAX, FLT_MAX, Ingame_Camera::standard_z};

} // namespace

Ingame_Camera::Ingame_Camera(u32 name_id)
    : m_name_id(name_id), m_fixed_point(Unset_Point), m_framing(Unset_Point), m_last_follow{FLT_MAX, FLT_MAX}
{
}

Ingame_Camera::~Ingame_Camera() = default;

void Ingame_Camera::Update(float dt, const Player_Input_Frame&, u32 focus)
{
    // A level without a roster, or a roster without this focus, passes null on; Update_Focus
    // decides per mode what that means.
    const Player_Roster* players = Level_Player_Roster(m_level);
    Vec2 p;
    Update_Focus(dt, players != nullptr && players->Get_Camera_Focus(focus, p) ? &p : nullptr);
}

void Ingame_Camera::Update_Focus(float dt, const Vec2* focus)
{
    switch (m_mode) {
    case mode_cutscene:
        // A duration of 0 or less means no path, and m_output stays where it was put. After the
        // end u stays at 1, which holds the camera at the path's end.
        if (m_path.duration > 0.0f) {
            m_path.time += dt;
            const float u = std::clamp(m_path.time / m_path.duration, 0.0f, 1.0f);
            // Half a cosine wave, slow at both ends: u = 0.25 gives (1 - 0.707) / 2 = 0.146, and u
            // = 0.5 gives 0.5.
            const float s = (1.0f - std::cos(u * Pi)) / 2.0f;
            m_output = {m_path.from.x * (1.0f - s) + m_path.to.x * s, m_path.from.y * (1.0f - s) + m_path.to.y * s,
                        m_path.from.z * (1.0f - s) + m_path.to.z * s};
        }
        break;
    case mode_fixed: {
        // Aimed at its point as soon as the mode is on: its callers set one before the next update.
        if (!m_smooth_fixed)
            m_solver.Reset_To(m_fixed_point);
        // The override decides the target, but p still selects the latched area in the solver.
        // Without a focus the fixed point stands in for it.
        const Vec2 p = focus != nullptr ? *focus : Vec2{m_fixed_point.x, m_fixed_point.y};
        Follow(dt, p, &m_fixed_point);
        break;
    }
    default:
        // Without a focus nothing moves: the solver and the last output stay as they are.
        if (focus != nullptr)
            Follow(dt, *focus, nullptr);
        break;
    }
}

void Ingame_Camera::Follow(float dt, const Vec2& p, const Vec3* override_point)
{
    m_solver.Update(dt, p, override_point, m_control.get());
    const Vec2 position = m_solver.Get_Position();
    // The first call has no earlier position to compare with, so it leaves the lag unchanged.
    if (m_last_follow.x != FLT_MAX) {
        float hw, hh;
        Get_View_Half_Extents(std::fabs(m_solver.Get_Z()), hw, hh);
        const float limit = hh * Lag_Share;
        // The lag takes back the solver's vertical step until the limit is reached. With hh = 30
        // the limit is 0.125: a rise of 0.1 leaves the output still, and a second one brings the
        // lag to -0.125 and moves the output by 0.075.
        m_lag.y = std::clamp(m_lag.y - (position.y - m_last_follow.y), -limit, limit);
    }
    m_last_follow = position;
    m_output = {position.x + m_lag.x, position.y + m_lag.y, m_solver.Get_Z()};
}

AA_Box_2D Ingame_Camera::Get_View_Bounds() const
{
    float hw, hh;
    // Built from m_output, so the box includes the vertical lag and also holds for cutscene
    // positions.
    Get_View_Half_Extents(std::fabs(m_output.z), hw, hh);
    return {m_output.x - hw, m_output.y - hh, m_output.x + hw, m_output.y + hh};
}

// Turning it off leads to following, whatever mode was on before. Turning it on cancels any path,
// so a path has to be set after this call; until then the camera holds its last output.
void Ingame_Camera::Set_Cutscene_Mode(bool on)
{
    m_mode = on ? mode_cutscene : mode_follow;
    if (on)
        m_path.duration = -1.0f;
}

void Ingame_Camera::Set_Cutscene_Path(const Vec3& from, const Vec3& to, float duration, bool with_z)
{
    m_path.from = {from.x, from.y, with_z ? from.z : standard_z};
    m_path.to = {to.x, to.y, with_z ? to.z : standard_z};
    // Restarts the clock; the path moves the camera only while the cutscene mode is on.
    m_path.time = 0.0f;
    m_path.duration = duration;
    m_path.with_z = with_z;
}

void Ingame_Camera::Set_Location(const Vec3& position, bool with_z)
{
    // Ends a running path, which would otherwise overwrite this position at the next update.
    m_path.duration = 0.0f;
    m_output = {position.x, position.y, with_z ? position.z : standard_z};
}

void Ingame_Camera::Set_Cutscene_Path_To(const Vec3& to, float duration, bool with_z)
{
    // Copied first because Set_Cutscene_Path replaces the start's z with standard_z when with_z is
    // false. Putting it back lets the depth ease from its present value instead of jumping.
    const Vec3 from = m_output;
    Set_Cutscene_Path(from, to, duration, with_z);
    // The start is where the camera is, its depth included.
    m_path.from = from;
}

// Both points are cleared on every call, so the point must be set afterwards and before the next
// update. Clearing m_framing also keeps Fit_Points from holding on to a height of an earlier use.
void Ingame_Camera::Set_Fixed_Mode(bool on, bool smooth)
{
    m_mode = on ? mode_fixed : mode_follow;
    m_smooth_fixed = smooth;
    m_fixed_point = Unset_Point;
    m_framing = Unset_Point;
}

void Ingame_Camera::Set_Fixed_Point(const Vec3& point) { m_fixed_point = point; }

bool Ingame_Camera::Fit_Points(const Vec2* points, u32 count, float margin, float left_limit, const Vec2& offset)
{
    if (points == nullptr || count == 0)
        return false;
    // Starts at the first point, so no artificial corner can widen the box.
    AA_Box_2D box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (u32 i = 1; i < count; ++i)
        box = {std::min(box.min_x, points[i].x), std::min(box.min_y, points[i].y), std::max(box.max_x, points[i].x),
               std::max(box.max_y, points[i].y)};
    const float half_w = (box.max_x - box.min_x) / 2.0f;
    const float half_h = (box.max_y - box.min_y) / 2.0f;
    Vec2 target = {box.Get_Center().x + offset.x, box.Get_Center().y + offset.y};

    // Points still near the last framed height keep it: the view does not bob with every jump.
    if (m_framing.x != FLT_MAX) {
        // Every point has to pass. With a framed height of 10, points at 11 and 15 and a margin of
        // 3, the limit is 2 + 3 = 5, so the height stays 10 instead of moving to 13.
        bool near = true;
        for (u32 i = 0; i < count && near; ++i)
            near = std::fabs(points[i].y - m_framing.y) <= half_h + margin;
        if (near)
            target.y = m_framing.y;
    }

    const float w = half_w + margin;
    const float h = half_h + margin;
    float v, aspect;
    Get_View_Shape(v, aspect);
    const float distance = h >= w ? h / v : w / (v * aspect);
    float hw, hh;
    Get_View_Half_Extents(distance, hw, hh);
    // Shifts the view right until its left edge meets the limit: target 3, hw 10 and limit 0 give
    // 10. The distance stays the same.
    if (left_limit > target.x - hw)
        target.x = left_limit + hw;
    // Remembered with the limit applied, as the height the next call compares with. The distance
    // is negated because the camera stands at negative z.
    m_framing = {target.x, target.y, -distance};
    Set_Fixed_Point(m_framing);
    return true;
}

void Ingame_Camera::Set_Locator_Paths(const Ref_Ptr<Camera_Locator_Paths>& paths)
{
    // Replaces the whole control data, so areas and bounds added to the former one go with it.
    // Call this before Add_Area and Force_Bounds.
    m_control = std::make_unique<Camera_Control_Data>(paths, Level_Events(m_level));
}

void Ingame_Camera::Force_Bounds(const AA_Box_2D& box)
{
    // Without control data the bounds are dropped silently, not kept for later.
    if (m_control)
        m_control->Set_Bounds(box);
}

bool Ingame_Camera::Add_Area(const Camera_Area& area)
{
    if (!m_control) {
        JQZ_LOG_ERROR("Ingame_Camera: a camera area came before the level's camera geometry; refused.");
        return false;
    }
    // Add_Area reports a refusal through this flag, which is turned into the return value.
    bool refused = false;
    m_control->Add_Area(area, &refused);
    return !refused;
}

// The pointer is borrowed; it is null until Set_Locator_Paths has run.
Camera_Locator_Paths* Ingame_Camera::Get_Locator_Paths() const { return m_control ? m_control->Get_Locator_Paths() : nullptr; }

Ref_Ptr<Ingame_Camera> Create_Ingame_Camera(u32 name_id) { return Ref_Ptr<Ingame_Camera>(new Ingame_Camera(name_id)); }

void Ingame_Camera::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    // Words are recorded by position, so the order matters. The areas and bounds in m_control are
    // not part of it.
    const u32 state[24] = {m_mode,
                           State_Bits(m_path.from.x),   State_Bits(m_path.from.y),   State_Bits(m_path.from.z),
                           State_Bits(m_path.to.x),     State_Bits(m_path.to.y),     State_Bits(m_path.to.z),
                           State_Bits(m_path.time),     State_Bits(m_path.duration), u32(m_path.with_z),
                           State_Bits(m_output.x),      State_Bits(m_output.y),      State_Bits(m_output.z),
                           u32(m_smooth_fixed),
                           State_Bits(m_fixed_point.x), State_Bits(m_fixed_point.y), State_Bits(m_fixed_point.z),
                           State_Bits(m_framing.x),     State_Bits(m_framing.y),     State_Bits(m_framing.z),
                           State_Bits(m_last_follow.x), State_Bits(m_last_follow.y),
                           State_Bits(m_lag.x),         State_Bits(m_lag.y)};
    recorder.Record(owner_id, 1, state, sizeof state, 0);
    // The solver records under name 2, the camera itself under 1, which keeps the two blocks apart
    // for one owner.
    m_solver.Record_State(recorder, owner_id, 2);
}
