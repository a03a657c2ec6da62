// Camera_Locator_Paths: points kept by path id; the hull scene's own boxes come with the camera code.
#include "Game/Camera/Camera_Locator_Paths.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"
#include "Scripting/Member_Info.h"

using namespace JQZ_ORVO;

Camera_Control_Data::Camera_Control_Data()
    : trigger_mode_md5(JQZ_Core_Dec_2005::Generate_MiniMD5("CONTROL")),
      framing_mode_md5(JQZ_Core_Dec_2005::Generate_MiniMD5("CENTER"))
{
    using Info = Member_Info<Camera_Control_Data>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    Info::Add("box_pos", Member_Type_Vec3, &Camera_Control_Data::box_pos);
    Info::Add("box_size", Member_Type_Vec3, &Camera_Control_Data::box_size);
    Info::Add("camera_mode_md5", Member_Type_Id, &Camera_Control_Data::camera_mode_md5);
    Info::Add("camera_hull_target_md5", Member_Type_Id, &Camera_Control_Data::camera_hull_target_md5);
    Info::Add("trigger_mode_md5", Member_Type_Id, &Camera_Control_Data::trigger_mode_md5);
    Info::Add("framing_mode_md5", Member_Type_Id, &Camera_Control_Data::framing_mode_md5);
    Info::Add("z_override_dist", Member_Type_Float, &Camera_Control_Data::z_override_dist);
    Info::Add("area_priority", Member_Type_Int, &Camera_Control_Data::area_priority);
    Info::Add("xy_lerp_speed", Member_Type_Float, &Camera_Control_Data::xy_lerp_speed);
    Info::Add("z_lerp_time", Member_Type_Float, &Camera_Control_Data::z_lerp_time);
    Info::Add("enable_event_id", Member_Type_Id, &Camera_Control_Data::enable_event_id);
    Info::Add("disable_event_id", Member_Type_Id, &Camera_Control_Data::disable_event_id);
    Info::Add("xy_lerp_speed_out", Member_Type_Float, &Camera_Control_Data::xy_lerp_speed_out);
    Info::Add("z_lerp_time_out", Member_Type_Float, &Camera_Control_Data::z_lerp_time_out);
    Info::Add("all_lerp_time", Member_Type_Float, &Camera_Control_Data::all_lerp_time);
    Info::Add("all_lerp_time_out", Member_Type_Float, &Camera_Control_Data::all_lerp_time_out);
    Info::Add("target_offset_x", Member_Type_Float, &Camera_Control_Data::target_offset_x);
    Info::Add("target_offset_y", Member_Type_Float, &Camera_Control_Data::target_offset_y);
}

Camera_Hull::Camera_Hull()
{
    using Info = Member_Info<Camera_Hull>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    Info::Add("box_min", Member_Type_Vec3, &Camera_Hull::box_min);
    Info::Add("box_max", Member_Type_Vec3, &Camera_Hull::box_max);
    Info::Add("box_id", Member_Type_Id, &Camera_Hull::box_id);
}

Camera_Locator_Path::Camera_Locator_Path()
{
    using Info = Member_Info<Camera_Locator_Path>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    Info::Add("transform", Member_Type_Mtx44, &Camera_Locator_Path::transform);
    Info::Add("path_id", Member_Type_Id, &Camera_Locator_Path::path_id);
}

void Camera_Locator_Paths::Add_Path_Locator(const Camera_Locator_Path& point)
{
    std::vector<Camera_Locator_Path>& path = m_paths[point.path_id];
    if (path.size() >= Max_Path_Points) {
        JQZ_Ombrelite_Jul_2007::MiniMD5_Registry* registry = JQZ_Ombrelite_Jul_2007::MiniMD5_Registry::Instance();
        JQZ_LOG_ERROR("Camera locator path for id '%s' already has 2 points, no more supported!",
                      registry ? registry->Get_Name(point.path_id, "<unknown>") : "<unknown>");
        return;
    }
    path.push_back(point);
}

const std::vector<Camera_Locator_Path>& Camera_Locator_Paths::Get_Path(u32 path_id) const
{
    static const std::vector<Camera_Locator_Path> none;
    const auto found = m_paths.find(path_id);
    return found == m_paths.end() ? none : found->second;
}

Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths() { return Ref_Ptr<Camera_Locator_Paths>(new Camera_Locator_Paths); }

Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths_From_Level(const void*)
{
    return Create_Camera_Locator_Paths();
}
