// Camera data: the defaults and the member descriptions the spawner's Lua tables fill.
#include "Game/Camera/Camera_Data.h"

#include "Core/MiniMD5.h"
#include "Scripting/Support/Member_Info.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Gives camera records their defaults and tells the scripting layer which members a Lua table can
// fill by name. The constructors do both jobs: the first object of a type registers its members,
// and later ones return early once Is_Described holds. A type therefore has no description until
// one object of it has been built.
Camera_Area::Camera_Area()
    : camera_mode_md5(Generate_MiniMD5("default")), trigger_mode_md5(Generate_MiniMD5("control")),
      framing_mode_md5(Generate_MiniMD5("center"))
{
    using Info = Member_Info<Camera_Area>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    // The string is the key that level scripts write, so renaming it breaks them, and the type tag
    // has to fit the C++ member. A new field needs its own line here before a script can set it.
    Info::Add("box_pos", Member_Type_Vec3, &Camera_Area::box_pos);
    Info::Add("box_size", Member_Type_Vec3, &Camera_Area::box_size);
    Info::Add("camera_mode_md5", Member_Type_Id, &Camera_Area::camera_mode_md5);
    Info::Add("camera_hull_target_md5", Member_Type_Id, &Camera_Area::camera_hull_target_md5);
    Info::Add("trigger_mode_md5", Member_Type_Id, &Camera_Area::trigger_mode_md5);
    Info::Add("framing_mode_md5", Member_Type_Id, &Camera_Area::framing_mode_md5);
    Info::Add("area_priority", Member_Type_Int, &Camera_Area::area_priority);
    Info::Add("z_override_dist", Member_Type_Float, &Camera_Area::z_override_dist);
    Info::Add("xy_lerp_speed", Member_Type_Float, &Camera_Area::xy_lerp_speed);
    Info::Add("z_lerp_time", Member_Type_Float, &Camera_Area::z_lerp_time);
    Info::Add("enable_event_id", Member_Type_Id, &Camera_Area::enable_event_id);
    Info::Add("disable_event_id", Member_Type_Id, &Camera_Area::disable_event_id);
    Info::Add("xy_lerp_speed_out", Member_Type_Float, &Camera_Area::xy_lerp_speed_out);
    Info::Add("z_lerp_time_out", Member_Type_Float, &Camera_Area::z_lerp_time_out);
    Info::Add("all_lerp_time", Member_Type_Float, &Camera_Area::all_lerp_time);
    Info::Add("all_lerp_time_out", Member_Type_Float, &Camera_Area::all_lerp_time_out);
    Info::Add("target_offset_x", Member_Type_Float, &Camera_Area::target_offset_x);
    Info::Add("target_offset_y", Member_Type_Float, &Camera_Area::target_offset_y);
}

Camera_Hull::Camera_Hull()
{
    using Info = Member_Info<Camera_Hull>;
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    // The default box is inverted, 999 down to -999, so a hull whose corners a script never sets
    // is refused by Camera_Locator_Paths::Add_Hull.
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
    // Unset, this is the identity matrix, which places the point at the origin.
    Info::Add("transform", Member_Type_Mtx44, &Camera_Locator_Path::transform);
    Info::Add("path_id", Member_Type_Id, &Camera_Locator_Path::path_id);
}
