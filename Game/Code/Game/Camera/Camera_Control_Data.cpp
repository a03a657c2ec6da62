// Camera_Control_Data: area lookup, targets and forced bounds.
#include "Game/Camera/Camera_Control_Data.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"
#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Keeps the camera areas of a level and answers which area applies at a point and where the camera
// should aim. Add_Area resolves mode ids to numbers and boxes to edges once, so Find_Area needs
// just plain comparisons. The camera mode and key in its result are the inputs Compute_Target
// takes to query the locator paths, before the answer is clamped to the forced bounds. Invoke
// events reach On_Invoke through the listener and flip the flag that Find_Area reads.
constexpr float Query_Margin = 0.15f;
constexpr float Closest_Y_Reach = 20.0f;

// Serves the error messages; without a registry the name falls back to "<unknown>".
const char* Id_Name(u32 id)
{
    JQZ_Ombrelite_Jul_2007::MiniMD5_Registry* registry = JQZ_Ombrelite_Jul_2007::MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(id, "<unknown>") : "<unknown>";
}

// The index of id among names; 0 also stands for the first name. Unknown ids log message and give 0.
template <u32 N>
u32 Mode_Of(u32 id, const char* const (&names)[N], const char* message)
{
    if (id == 0)
        return 0;
    for (u32 i = 0; i < N; ++i)
        if (Generate_MiniMD5(names[i]) == id)
            return i;
    // The message is used as the format string, so it must hold exactly one %s.
    JQZ_LOG_ERROR(message, Id_Name(id));
    return 0;
}

// The position in each table becomes the mode number, so the order must follow the enums in the
// header: "y_snap" is 2, gp_camera_closest_y. gp_camera_custom has no name here, so a level script
// cannot select it.
const char* const Camera_Mode_Names[] = {"default", "closest_point", "y_snap"};
const char* const Trigger_Mode_Names[] = {"control", "change"};
const char* const Framing_Mode_Names[] = {"center", "left", "right", "top", "bottom"};

} // namespace

// Holds a plain reference to the owner, which in turn owns the listener.
class Camera_Control_Data::Invoke_Listener final : public Game_Event_Handler<Event_Invoke> {
public:
    Invoke_Listener(Camera_Control_Data& owner, Event_Manager* events)
        : Game_Event_Handler<Event_Invoke>(events), m_owner(owner)
    {
    }
    void On_Event(const Event_Invoke* payload) override
    {
        m_owner.On_Invoke(payload->m_kind, static_cast<u32>(payload->m_event_id));
    }

private:
    Camera_Control_Data& m_owner;
};

// All slots are allocated up front, but their modes and on flags stay unset until Add_Area fills
// them, so reads must stay below m_area_count.
Camera_Control_Data::Camera_Control_Data(const Ref_Ptr<Camera_Locator_Paths>& paths, Event_Manager* events)
    : m_areas(new Stored_Area[Max_Areas]), m_paths(paths)
{
    if (events != nullptr)
        m_listener = std::make_unique<Invoke_Listener>(*this, events);
}

// Defined here because unique_ptr needs the complete Invoke_Listener, which the header only
// declares.
Camera_Control_Data::~Camera_Control_Data() = default;

// A false return can mean either that the area starts off or that it was refused; refused tells
// the two apart.
bool Camera_Control_Data::Add_Area(const Camera_Area& area, bool* refused)
{
    if (refused != nullptr)
        *refused = false;
    if (m_area_count == Max_Areas) {
        JQZ_LOG_ERROR("Camera_Control_Data: a level has at most %u camera areas; the area at (%g, %g) is refused.",
                      Max_Areas, static_cast<double>(area.box_pos.x), static_cast<double>(area.box_pos.y));
        if (refused != nullptr)
            *refused = true;
        return false;
    }
    Stored_Area& stored = m_areas[m_area_count++];
    stored.def = area;
    // box_pos is the centre: x 10 with width 4 spans 8 to 12.
    stored.box = {area.box_pos.x - area.box_size.x / 2.0f, area.box_pos.y - area.box_size.y / 2.0f,
                  area.box_pos.x + area.box_size.x / 2.0f, area.box_pos.y + area.box_size.y / 2.0f};
    stored.camera_mode =
        Mode_Of(area.camera_mode_md5, Camera_Mode_Names, "Unknown gameplay camera mode used: '%s'");
    stored.trigger_mode =
        Mode_Of(area.trigger_mode_md5, Trigger_Mode_Names, "Unknown camera area trigger mode used: '%s'");
    stored.framing_mode =
        Mode_Of(area.framing_mode_md5, Framing_Mode_Names, "Unknown camera framing mode used: '%s'");
    stored.on = area.enable_event_id == 0;
    return stored.on;
}

Camera_Area_Result Camera_Control_Data::Find_Area(const Vec2& point, u32 trigger_mode) const
{
    // The point becomes a square 0.3 wide, and touching edges do not count as overlap. For an area
    // starting at x 10, a focus at 9.9 reaches 10.05 and is in, while 9.8 reaches 9.95 and is out.
    const AA_Box_2D query = {point.x - Query_Margin, point.y - Query_Margin, point.x + Query_Margin,
                             point.y + Query_Margin};
    Camera_Area_Result result;
    // Starting at -1 means that an area of priority -1 or lower is never picked.
    s32 best = -1;
    for (u32 i = 0; i < m_area_count; ++i) {
        const Stored_Area& area = m_areas[i];
        if (!area.on || area.trigger_mode != trigger_mode)
            continue;
        const bool overlaps = query.max_x > area.box.min_x && query.min_x < area.box.max_x &&
                              query.max_y > area.box.min_y && query.min_y < area.box.max_y;
        if (!overlaps || area.def.area_priority <= best)
            continue;
        best = area.def.area_priority;
        const Camera_Area& def = area.def;
        // Starts from a fresh result, because distance is written just for areas with an override;
        // otherwise a lower-priority area's distance would linger.
        result = Camera_Area_Result{};
        result.found = true;
        result.camera_mode = area.camera_mode;
        result.framing_mode = area.framing_mode;
        result.key = def.camera_hull_target_md5;
        result.xy_lerp_speed = def.xy_lerp_speed;
        result.xy_lerp_speed_out = def.xy_lerp_speed_out;
        result.z_lerp_time = def.z_lerp_time;
        result.z_lerp_time_out = def.z_lerp_time_out;
        result.all_lerp_time = def.all_lerp_time;
        result.all_lerp_time_out = def.all_lerp_time_out;
        result.target_offset_x = def.target_offset_x;
        result.target_offset_y = def.target_offset_y;
        result.area_priority = def.area_priority;
        if (def.z_override_dist >= 0.0f)
            result.distance = def.z_override_dist;
    }
    return result;
}

Vec2 Camera_Control_Data::Compute_Target(u32 camera_mode, u32 key, const Vec2& p) const
{
    // The point itself is the answer when there are no paths, no geometry matches the key, or the
    // mode has no case below.
    Vec2 target = p;
    if (m_paths) {
        Vec2 answer;
        switch (camera_mode) {
        case gp_camera_default:
            // With p.y at 0, a closest height of 12 is taken, but one of 25 is out of reach and
            // the closest point is used instead.
            if (m_paths->Get_Closest_Y(p, key, answer) && std::fabs(answer.y - p.y) < Closest_Y_Reach)
                target = answer;
            else if (m_paths->Get_Closest_Point(p, key, answer))
                target = answer;
            break;
        case gp_camera_closest_point:
            if (m_paths->Get_Closest_Point(p, key, answer))
                target = answer;
            break;
        case gp_camera_closest_y:
            if (m_paths->Get_Closest_Y(p, key, answer))
                target = answer;
            break;
        default:
            break;
        }
    }
    return Clamp_To_Bounds(target);
}

Vec2 Camera_Control_Data::Clamp_To_Bounds(const Vec2& p) const
{
    // The initial all-zero bounds have no size, so they leave points alone. The negated test also
    // turns away NaN bounds.
    if (!(m_bounds.max_x - m_bounds.min_x > 0.0f && m_bounds.max_y - m_bounds.min_y > 0.0f))
        return p;
    return {std::clamp(p.x, m_bounds.min_x, m_bounds.max_x), std::clamp(p.y, m_bounds.min_y, m_bounds.max_y)};
}

void Camera_Control_Data::On_Invoke(u32 kind, u32 event_id)
{
    // Id 0 names no event: it would switch off every area that has no disable event.
    if (kind == 0 || event_id == 0)
        return;
    for (u32 i = 0; i < m_area_count; ++i) {
        // Both checks run for each area, so one with the same id in both fields ends up off.
        if (m_areas[i].def.enable_event_id == event_id)
            m_areas[i].on = true;
        if (m_areas[i].def.disable_event_id == event_id)
            m_areas[i].on = false;
    }
}
