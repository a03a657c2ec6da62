-- Named places of the meadow gate (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_east = { 30.0, 0.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

-- Decorations: the flag waving left of the blocks, sparks rising right of them, the wind between.
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "meadow_gate_flag", asset_md5 = "levels.meadow_gate.flag",
    blend_asset_md5 = "levels.meadow_gate.flag_wave", spawn_transform = ENGINE_transform(Vec3(-10, 0, 0)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_PARTICLE, {
    node_name_md5 = "meadow_gate_sparks", asset_md5 = "levels.meadow_gate.sparks",
    spawn_transform = ENGINE_transform(Vec3(10, -6, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_AUDIO_POINT, {
    node_name_md5 = "meadow_gate_wind", asset_md5 = "amb_wind_loop",
    spawn_transform = ENGINE_transform(Vec3(0, 2, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})

-- The drifter's generator: one drifter at a time, released at once on the ground right of the red
-- block; it crawls west, up over the block and on along the ground.
local drifter_generator = ENTITY_create("entity_generator", Vec3(-2.0, -6.0, 0.0), 0.0)
if drifter_generator == nil then
    SPAWNER_error("levels.meadow_gate: the drifter's generator could not be created")
else
    drifter_generator:Set_Obj_Param("entity_id", "entities.drifter")
    drifter_generator:Set_Obj_Param("keep_active", 1)
    drifter_generator:Set_Obj_Param("spawn_interval", 0.0)
    drifter_generator:Set_Obj_Param("kills_required", 0)
    drifter_generator:Set_Obj_Param("check_overlap", false)
    drifter_generator:Set_Obj_Param("move_dir", -1.0)
end

-- Level objects where the player meets them. The player lands at x = 2 inside the landing trigger,
-- whose event starts the platform above the red block along its path and reaches the level script.
-- Left of the landing a switch opens the door right of the yellow step when it is hit; between
-- them lies a zone without wall jumping.
local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.meadow_gate: the " .. what .. " could not be created")
    end
    return object ~= nil
end

local gate_switch = ENTITY_create("switch", Vec3(-2.5, -6.0, 0.0), 0.0)
if Report_Missing(gate_switch, "gate switch") then
    gate_switch:Set_Obj_Param("event_id", "meadow_gate_door")
end
local gate_door = ENTITY_create("door", Vec3(10.0, -6.0, 0.0), 0.0)
if Report_Missing(gate_door, "gate door") then
    gate_door:Set_Obj_Param("open_event_id", "meadow_gate_door")
end
local landing = ENTITY_create("trigger", Vec3(2.0, -4.0, 0.0), 0.0)
if Report_Missing(landing, "landing trigger") then
    landing:Set_Size(4.0, 4.0)
    landing:Set_Obj_Param("event_id", "meadow_gate_landing")
end
local lift = ENTITY_create("platform_normal", Vec3(-10.0, 1.5, 0.0), 0.0)
if Report_Missing(lift, "platform") then
    lift:Add_Control_Node(Vec3(-10.0, 1.5, 0.0), 0.0, 1, "west", 0.5, 1, 0.0, 3.0)
    lift:Add_Control_Node(Vec3(-4.0, 1.5, 0.0), 0.0, 2, "east", 0.5, 1, 0.0, 3.0)
    lift:Set_Obj_Param("event_id", "meadow_gate_landing")
end
local no_wall_jump = ENTITY_create("ability_zone", Vec3(-0.5, -4.5, 0.0), 0.0)
if Report_Missing(no_wall_jump, "ability zone") then
    no_wall_jump:Set_Size(2.0, 3.0)
    no_wall_jump:Set_Obj_Param("wall_jump", true)
end
-- A hook on the yellow step's top left corner, grabbed facing east: jumping at the step's wall, the
-- player hangs from it and climbs over.
local step_hook = ENTITY_create("ledge_hook", Vec3(4.0, 0.0, 0.0), 1.5708)
Report_Missing(step_hook, "ledge hook")
-- Spikes on the ground west of the red block: they hurt and slow a player walking through them, and
-- the drifter that crawls into them dies there (its generator then releases the next one).
local spikes = ENTITY_create("damage", Vec3(-16.0, -5.5, 0.0), 0.0)
if Report_Missing(spikes, "spikes") then
    spikes:Set_Size(2.0, 1.0)
    spikes:Set_Obj_Param("is_spikes", true)
end

-- A checkpoint on the ground past the door: entering it stores where the players restart.
local checkpoint = ENTITY_create("checkpoint", Vec3(15.5, -6.0, 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "meadow_gate_checkpoint")
end
-- Pickups: coins past the door, a meta on the yellow step, small coins and a health pack west of
-- the spikes.
local pickups = {
    { 12.0, -5.0, ENUM_collectable.coin, "meadow_gate_coin_1" },
    { 13.0, -5.0, ENUM_collectable.coin, "meadow_gate_coin_2" },
    { 6.0, 1.0, ENUM_collectable.meta, "meadow_gate_meta" },
    { -18.0, -5.2, ENUM_collectable.small_coin, "meadow_gate_small_coin_1" },
    { -19.0, -5.2, ENUM_collectable.small_coin, "meadow_gate_small_coin_2" },
    { -20.0, -5.2, ENUM_collectable.health_pack, "meadow_gate_health" },
}
for _, pickup in ipairs(pickups) do
    local collectable = ENTITY_create("collectable", Vec3(pickup[1], pickup[2], 0.0), 0.0)
    if Report_Missing(collectable, "collectable " .. pickup[4]) then
        collectable:Set_Obj_Param("item_type", pickup[3])
        collectable:Set_Obj_Param("item_id", pickup[4])
    end
end
-- A wall further west that breaks under sword hits and drops three coins.
local wall = ENTITY_create("breakable", Vec3(-24.0, -6.0, 0.0), 0.0)
if Report_Missing(wall, "breakable wall") then
    wall:Set_Obj_Param("item_id", "meadow_gate_wall")
    wall:Set_Obj_Param("health", 2.0)
    wall:Set_Obj_Param("reward", ENUM_collectable.coin)
    wall:Set_Obj_Param("reward_count", 3)
end

-- East of the checkpoint a health shrine with a sign above it, a teleporter station, and at the
-- ground's east end the gate to the quarry steps: standing in front of it opens it, walking into it
-- leads there. The station stands clear of where a player coming in through that gate stops, so
-- that only a step onto it brings its tip.
local shrine = ENTITY_create("shrine", Vec3(18.5, -6.0, 0.0), 0.0)
if Report_Missing(shrine, "shrine") then
    shrine:Set_Obj_Param("item_id", "meadow_gate_shrine")
    shrine:Set_Obj_Param("health_mode", true)
end
local shrine_sign = ENTITY_create("text", Vec3(18.5, -0.2, 0.0), 0.0)
if Report_Missing(shrine_sign, "shrine sign") then
    shrine_sign:Set_Text("Stand in the shrine to heal.")
end
local teleporter = ENTITY_create("teleporter", Vec3(21.5, -6.0, 0.0), 0.0)
if Report_Missing(teleporter, "teleporter") then
    teleporter:Set_Obj_Param("item_id", "meadow_gate_teleporter")
end
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
end
-- Past the breakable wall, at the ground's west end, the gate to the objects hall.
local west_gate = ENTITY_create("transition", Vec3(-36.0, -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
end

-- Tutorials on the way: walking west from the landing towards the switch the sword is explained,
-- and stepping onto the teleporter station its use; a sign above the station says what it is.
-- Both areas lie clear of the landing, so that a player who stays there sees neither.
local sword_hint = ENTITY_create("trigger", Vec3(-0.5, -4.0, 0.0), 0.0)
if Report_Missing(sword_hint, "sword hint area") then
    sword_hint:Set_Size(1.0, 4.0)
    sword_hint:Set_Obj_Param("event_id", "meadow_gate_sword_hint")
end
local teleport_hint = ENTITY_create("trigger", Vec3(21.5, -4.0, 0.0), 0.0)
if Report_Missing(teleport_hint, "teleporter hint area") then
    teleport_hint:Set_Size(2.0, 4.0)
    teleport_hint:Set_Obj_Param("event_id", "meadow_gate_teleport_hint")
end
local teleporter_sign = ENTITY_create("text", Vec3(21.5, 1.5, 0.0), 0.0)
if Report_Missing(teleporter_sign, "teleporter sign") then
    teleporter_sign:Set_Text("Teleporter station")
end

-- Boards behind the two signs, so that their white text reads against the sky. A sign's text keeps
-- its size on the screen while the camera's distance changes; the boards are sized for the farthest
-- view that shows them (90, by the east portal), where one unit spans 0.105 of the screen's height,
-- and there stand 0.06 of it clear of the text on every side (nearer, a little more).
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "meadow_gate_shrine_board", asset_md5 = "levels.sign_board",
    spawn_transform = ENGINE_transform(Vec3(18.5, -0.2, 0), 0, Vec3(3.3, 0.81, 1)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "meadow_gate_teleporter_board", asset_md5 = "levels.sign_board",
    spawn_transform = ENGINE_transform(Vec3(21.5, 1.5, 0), 0, Vec3(2.4, 0.81, 1)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})

-- The camera: along the whole level it rides the camera mesh "meadow_gate_walk" (levels.meadow_gate.camera_hull)
-- at height 0 and stops where the strip ends. By the east portal it pulls back to 90 and follows a short
-- path there, framing the portal and the ground's end; by the west end it pulls back along a hull box.
-- Its view at 90 is about 17 to each side: the path and the box keep it inside the ground's ends at +-40.
SPAWNER_force_camera_bounds(-26, 0, 26, 12)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "meadow_gate_walk",
})
SPAWNER_create_camera_control_area({
    box_pos = Vec3(29, 0, 0), box_size = Vec3(22, 60, 0), camera_mode_md5 = "closest_point",
    camera_hull_target_md5 = "meadow_gate_east", area_priority = 1, z_override_dist = 90,
    all_lerp_time = 1.5, all_lerp_time_out = 1.5,
})
SPAWNER_create_camera_path_locator({ transform = ENGINE_transform(Vec3(18, 1, 0)), path_id = "meadow_gate_east" })
SPAWNER_create_camera_path_locator({ transform = ENGINE_transform(Vec3(23, 1, 0)), path_id = "meadow_gate_east" })
SPAWNER_create_camera_control_area({
    box_pos = Vec3(-29, 0, 0), box_size = Vec3(22, 60, 0), camera_hull_target_md5 = "meadow_gate_west", area_priority = 1, z_override_dist = 90,
    all_lerp_time = 1.5, all_lerp_time_out = 1.5,
})
SPAWNER_create_camera_hull_box({ box_min = Vec3(-23, 0.5, 0), box_max = Vec3(-16, 2.5, 0), box_id = "meadow_gate_west" })
-- Past the yellow step two of the hollow's wardens stand together: a bulwark whose shield turns the
-- sword, and a burster that creeps at the player and bursts, taking the bulwark with it.
Report_Missing(ENTITY_create("entities.bulwark", Vec3(17.0, -6.0, 0.0), 0.0), "bulwark")
Report_Missing(ENTITY_create("entities.burster", Vec3(19.0, -6.0, 0.0), 0.0), "burster")

-- The entrances of the four trials besides the quarry's, at the meadow's west end on the way to the
-- objects hall: one before the breakable wall and three behind it. A player who steps into one
-- unlocks its trial in the co-op trials menu; both players standing in it can teleport there.
local trials = {
    { -20.5, "meadow_gate_trial_stones", "levels.stepping_stones" },
    { -27.5, "meadow_gate_trial_gates", "levels.flow_gates" },
    { -30.5, "meadow_gate_trial_tower", "levels.tower" },
    { -33.5, "meadow_gate_trial_hall", "levels.crowded_hall" },
}
for _, trial in ipairs(trials) do
    local entrance = ENTITY_create("challenge_teleporter", Vec3(trial[1], -6.0, 0.0), 0.0)
    if Report_Missing(entrance, "challenge teleporter into " .. trial[3]) then
        entrance:Set_Obj_Param("item_id", trial[2])
        entrance:Set_Obj_Param("level_id", trial[3])
    end
end
