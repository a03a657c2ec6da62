-- Named places of the quarry steps (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_east = { 38.0, 0.0, 0.0 },
    portal_west = { 0.0, 0.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

-- Decorations: the flag waving left of the steps, sparks rising right of them, the wind between.
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "quarry_steps_flag", asset_md5 = "levels.quarry_steps.flag",
    blend_asset_md5 = "levels.quarry_steps.flag_wave", spawn_transform = ENGINE_transform(Vec3(-10, 0, 0)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_PARTICLE, {
    node_name_md5 = "quarry_steps_sparks", asset_md5 = "levels.quarry_steps.sparks",
    spawn_transform = ENGINE_transform(Vec3(10, -6, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_AUDIO_POINT, {
    node_name_md5 = "quarry_steps_wind", asset_md5 = "amb_wind_loop",
    spawn_transform = ENGINE_transform(Vec3(0, 2, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})

-- Level objects of the quarry: west of the steps a launch pad (jump over it to dash up), east of
-- them a light lift that rises while a light player stands on it and a trigger whose area makes a
-- spike block shake and strike up out of the ground.
local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.quarry_steps: the " .. what .. " could not be created")
    end
    return object ~= nil
end

local pad = ENTITY_create("launchpad", Vec3(-14.0, -6.0, 0.0), 0.0)
Report_Missing(pad, "launch pad")
local lift = ENTITY_create("platform_flow_powered", Vec3(12.0, -5.7, 0.0), 0.0)
if Report_Missing(lift, "light lift") then
    lift:Add_Control_Node(Vec3(12.0, -5.7, 0.0), 0.0, 1, "bottom", 0.0, 1, 0.0, 3.0)
    lift:Add_Control_Node(Vec3(12.0, 0.0, 0.0), 0.0, 2, "top", 0.0, 1, 0.0, 3.0)
    lift:Set_Obj_Param("rewind_delay", 1.0)
end
local spike_area = ENTITY_create("trigger", Vec3(20.0, -4.0, 0.0), 0.0)
if Report_Missing(spike_area, "spike trigger") then
    spike_area:Set_Size(4.0, 4.0)
    spike_area:Set_Obj_Param("event_id", "quarry_spikes")
end
local spikes = ENTITY_create("spikes_dynamic", Vec3(20.0, -6.0, 0.0), 0.0)
if Report_Missing(spikes, "spike block") then
    spikes:Add_Control_Node(Vec3(20.0, -6.0, 0.0), 0.0, 1, "down", 0.0, 0, 0.0, 0.1)
    spikes:Add_Control_Node(Vec3(20.0, -4.5, 0.0), 0.0, 2, "up", 0.0, 0, 0.0, 0.1)
    spikes:Set_Obj_Param("event_id", "quarry_spikes")
end

-- On the first step a crumbling floor, level with the second: a stomp breaks it and drops the
-- player onto the first step, with two coins. Above the ground
-- west of the steps hangs a loose rock that falls, turning, when a player walks in under it; it
-- hurts whom it hits and shatters on the ground.
local floor = ENTITY_create("breakable", Vec3(-4.0, -4.0, 0.0), 0.0)
if Report_Missing(floor, "breakable floor") then
    floor:Set_Obj_Param("item_id", "quarry_steps_floor")
    floor:Set_Obj_Param("breakable_type", "breakable_floor")
    floor:Set_Obj_Param("reward", ENUM_collectable.coin)
    floor:Set_Obj_Param("reward_count", 2)
end
local rock_area = ENTITY_create("trigger", Vec3(-10.0, -4.0, 0.0), 0.0)
if Report_Missing(rock_area, "rock trigger") then
    rock_area:Set_Size(3.0, 4.0)
    rock_area:Set_Obj_Param("event_id", "quarry_rockfall")
end
local rock = ENTITY_create("projectile", Vec3(-10.0, 6.0, 0.0), 3.1415927)
if Report_Missing(rock, "loose rock") then
    rock:Set_Obj_Param("protoscene_name", "levels.quarry_steps.rock")
    rock:Set_Obj_Param("event_id", "quarry_rockfall")
    rock:Set_Obj_Param("velocity", 9.0)
    rock:Set_Obj_Param("angular_velocity", 4.0)
    rock:Set_Obj_Param("physics_break", true)
    rock:Set_Obj_Param("entity_align", 0)
end

-- The enemies: a dark shooter on the ground west of the steps, which the quarry's light flow beats,
-- a walker patrolling east of them; beyond the light lift a stalker that waits there for whoever
-- comes over the steps and runs at them. A health pack past the spikes makes up for its blows.
Report_Missing(ENTITY_create("entities.shooter", Vec3(-8.0, -6.0, 0.0), 0.0), "shooter")
Report_Missing(ENTITY_create("entities.walker", Vec3(9.0, -6.0, 0.0), 0.0), "walker")
Report_Missing(ENTITY_create("entities.stalker", Vec3(15.5, -6.0, 0.0), 0.0), "stalker")
local health = ENTITY_create("collectable", Vec3(25.0, -5.2, 0.0), 0.0)
if Report_Missing(health, "health pack") then
    health:Set_Obj_Param("item_type", ENUM_collectable.health_pack)
    health:Set_Obj_Param("item_id", "quarry_steps_health")
end
-- Past the health pack, spikes of the light: while every player carries the light they lie sunk,
-- only their tips showing, and a player walks over them unharmed; for anyone else they stand out
-- and strike, and a player of the dark turns to the light to cross.
local light_spikes = ENTITY_create("spikes_dynamic", Vec3(27.0, -5.7, 0.0), 0.0)
if Report_Missing(light_spikes, "light spikes") then
    light_spikes:Add_Control_Node(Vec3(27.0, -5.7, 0.0), 0.0, 1, "down", 0.0, 0, 0.0, 0.1)
    light_spikes:Add_Control_Node(Vec3(27.0, -4.2, 0.0), 0.0, 2, "up", 0.0, 0, 0.0, 0.1)
    light_spikes:Set_Obj_Param("flow_align", 1)
end

-- At the ground's west end the gate back to the meadow gate and a teleporter station beside it; at
-- the east end a turret that turns to the nearest player and fires its volley at it.
local west_gate = ENTITY_create("transition", Vec3(-30.0, -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
end
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
end
local teleporter = ENTITY_create("teleporter", Vec3(-22.0, -6.0, 0.0), 0.0)
if Report_Missing(teleporter, "teleporter") then
    teleporter:Set_Obj_Param("item_id", "quarry_steps_teleporter")
end
-- Between the launch pad and the teleporter station, the challenge teleporter into the quarry's
-- trial: standing in it and teleporting starts the trial.
local trial = ENTITY_create("challenge_teleporter", Vec3(-18.0, -6.0, 0.0), 0.0)
if Report_Missing(trial, "challenge teleporter") then
    trial:Set_Obj_Param("item_id", "quarry_steps_trial")
    trial:Set_Obj_Param("level_id", "levels.quarry_trial")
end
local turret = ENTITY_create("turret", Vec3(30.0, -5.5, 0.0), 0.0)
if Report_Missing(turret, "turret") then
    turret:Set_Obj_Param("barrage_id", "turret_volley")
    turret:Set_Obj_Param("follow_player", true)
    turret:Set_Obj_Param("detect_radius", 14.0)
    turret:Set_Obj_Param("shoot_interval", 2.5)
end

-- The camera: along the whole level it rides the camera mesh "quarry_steps_walk" (levels.quarry_steps.camera_hull)
-- at height 0 and stops where the strip ends. At either end it pulls back to 90 to frame the end of the
-- quarry: along a short path in the west and a hull box in the east. Its view at 90 is about 17 to each
-- side: the path and the box keep it inside the ground's ends at +-40.
SPAWNER_force_camera_bounds(-26, 0, 26, 12)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "quarry_steps_walk",
})
SPAWNER_create_camera_control_area({
    box_pos = Vec3(-29, 0, 0), box_size = Vec3(22, 60, 0), camera_mode_md5 = "closest_point",
    camera_hull_target_md5 = "quarry_steps_west", area_priority = 1, z_override_dist = 90,
    all_lerp_time = 1.5, all_lerp_time_out = 1.5,
})
SPAWNER_create_camera_path_locator({ transform = ENGINE_transform(Vec3(-23, 1, 0)), path_id = "quarry_steps_west" })
SPAWNER_create_camera_path_locator({ transform = ENGINE_transform(Vec3(-18, 1, 0)), path_id = "quarry_steps_west" })
SPAWNER_create_camera_control_area({
    box_pos = Vec3(29, 0, 0), box_size = Vec3(22, 60, 0), camera_hull_target_md5 = "quarry_steps_east", area_priority = 1, z_override_dist = 90,
    all_lerp_time = 1.5, all_lerp_time_out = 1.5,
})
SPAWNER_create_camera_hull_box({ box_min = Vec3(16, 0.5, 0), box_max = Vec3(23, 2.5, 0), box_id = "quarry_steps_east" })
