// Camera data placed by a level: control areas, hull boxes and path points, with their defaults and the
// members a level's Lua tables fill by name.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec3.h"

/// A camera area as the level script writes it; the mode fields hold minimd5 ids of mode names.
struct Camera_Area {
    JQZ_ORVO::Vec3 box_pos{0.0f, 0.0f, 0.0f};  ///< centre (x, y used)
    JQZ_ORVO::Vec3 box_size{0.0f, 0.0f, 0.0f}; ///< full size
    JQZ_ORVO::u32 camera_mode_md5;             ///< "default" unless given
    JQZ_ORVO::u32 camera_hull_target_md5 = 0;  ///< key of the camera geometry to follow
    JQZ_ORVO::u32 trigger_mode_md5;            ///< "control" unless given
    JQZ_ORVO::u32 framing_mode_md5;            ///< "center" unless given
    JQZ_ORVO::s32 area_priority = 0;
    float z_override_dist = -1.0f; ///< negative: the standard distance
    float xy_lerp_speed = -1.0f;   ///< negative values of the lerp fields: unset
    float z_lerp_time = -1.0f;
    JQZ_ORVO::u32 enable_event_id = 0; ///< not 0: the area starts switched off
    JQZ_ORVO::u32 disable_event_id = 0;
    float xy_lerp_speed_out = -1.0f;
    float z_lerp_time_out = -1.0f;
    float all_lerp_time = -1.0f;
    float all_lerp_time_out = -1.0f;
    float target_offset_x = 0.0f;
    float target_offset_y = 0.0f;

    Camera_Area();
};

/// A camera hull box: targets clamp into it. Only x and y are used.
struct Camera_Hull {
    JQZ_ORVO::Vec3 box_min{999.0f, 999.0f, 999.0f};
    JQZ_ORVO::Vec3 box_max{-999.0f, -999.0f, -999.0f};
    JQZ_ORVO::u32 box_id = 0;

    Camera_Hull();
};

/// One point of a camera path: the translation's x and y.
struct Camera_Locator_Path {
    JQZ_ORVO::Mtx44 transform = JQZ_ORVO::Mtx44::Identity();
    JQZ_ORVO::u32 path_id = 0;

    Camera_Locator_Path();
};
