-- Named places of the flying boss's arena (x, y, z): an approach from the west gate, a long run east
-- along one floor, where the boss chases the players twice, then a lift up to the ledge beside
-- which the battle is fought, and a terrace high over the boss's east side. The boss starts players
-- who fell after its first chase on the approach and those who fell after the lift set off on the
-- terrace, both places its own.
locators = {
    entry_west = { -17.0, 2.0, 0.0 },
    portal_west = { -185.0, 0.0, 0.0 },
    portal_east = { 255.0, 0.0, 0.0 },
    lift_bottom = { 236.0, 0.25, 0.0 },
    lift_top = { 236.0, 7.75, 0.0 },
    run_start = { -17.0, 2.0, 0.0 },
    run_middle = { 100.0, 2.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.dragon_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The places the boss reads by id: the middle of the run (where the second chase begins and where a
-- fallen player is set down), the end of the run, the heights below which a player has fallen in
-- the first and second half, and the line below which enemies are swept away in the battle.
local function Point(id, x, y)
    SPAWNER_create_decoration(DECO_DUMMY, {
        node_name_md5 = id, spawn_transform = ENGINE_transform(Vec3(x, y, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
    })
end
Point(minimd5_from_hex("0x0B748990"), 100.0, 1.0) -- middle
Point(minimd5_from_hex("0x29964307"), 226.0, 1.0) -- end
Point(minimd5_from_hex("0x9BAA9B21"), 0.0, -8.0) -- fall a
Point(minimd5_from_hex("0x69FF8A9F"), 0.0, -8.0) -- fall b
Point(minimd5_from_hex("0x04273956"), 0.0, -20.0) -- kill line
-- Where the chase sets a player down who dropped behind: points along the floor, west to east. The
-- names are made with "%d": the game's Lua writes a number joined to a text as "1.00000000000000".
for i, x in ipairs({ 20.0, 50.0, 80.0, 130.0, 160.0, 190.0, 215.0 }) do
    Point(string.format("|layer_3_gameplay|locators|spawn_path|pt%d", i), x, 1.0)
end
-- Where the second chase's beams strike the floor ahead of the players.
for i, x in ipairs({ 125.0, 155.0, 185.0, 210.0 }) do
    Point(string.format("|layer_3_gameplay|locators|beam_hit_points|bpt%d", i), x, 0.0)
end

-- The gates: back west to the arena before, and on east at the floor's far end, under the ledge.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], locators.portal_west[2], 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
    -- Shut from the battle's start to the boss's death (the gameplay script).
    west_gate:Set_Obj_Param("enable_event_id", "dragon_arena_gates_open")
    west_gate:Set_Obj_Param("disable_event_id", "dragon_arena_gates_shut")
end
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], locators.portal_east[2], 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
    -- Shut from the battle's start to the boss's death (the gameplay script).
    east_gate:Set_Obj_Param("enable_event_id", "dragon_arena_gates_open")
    east_gate:Set_Obj_Param("disable_event_id", "dragon_arena_gates_shut")
end

-- The lift (the item id the boss finds it by) from the floor to the ledge: the level script starts it
-- once the second chase is over and a player stands on it.
local lift = ENTITY_create("platform_normal", Vec3(locators.lift_bottom[1], locators.lift_bottom[2], 0.0), 0.0)
if Report_Missing(lift, "lift") then
    lift:Set_Obj_Param("item_id", minimd5_from_hex("0x4BA4558B"))
    lift:Add_Control_Node(Vec3(locators.lift_bottom[1], locators.lift_bottom[2], 0.0), 0.0, 1, "bottom", 0.0, 1, 0.0, 3.0)
    lift:Add_Control_Node(Vec3(locators.lift_top[1], locators.lift_top[2], 0.0), 0.0, 2, "top", 0.0, 1, 0.0, 3.0)
    lift:Set_Obj_Param("event_id", "dragon_arena_lift")
    -- Up once, and it stays at the top.
    lift:Set_Obj_Param("loop_mode", 3)
end
local lift_call = ENTITY_create("trigger", Vec3(locators.lift_bottom[1], 1.5, 0.0), 0.0)
if Report_Missing(lift_call, "lift trigger") then
    lift_call:Set_Size(3.0, 2.0)
    lift_call:Set_Obj_Param("event_id", "dragon_arena_on_lift")
end

-- Where the run begins (the boss is met there) and its middle (where the second chase begins for
-- players who start again after the first).
local run_start = ENTITY_create("trigger", Vec3(locators.run_start[1], locators.run_start[2], 0.0), 0.0)
if Report_Missing(run_start, "run trigger") then
    run_start:Set_Size(6.0, 4.0)
    run_start:Set_Obj_Param("event_id", "dragon_arena_run_start")
end
local run_middle = ENTITY_create("trigger", Vec3(locators.run_middle[1], locators.run_middle[2], 0.0), 0.0)
if Report_Missing(run_middle, "middle trigger") then
    run_middle:Set_Size(6.0, 4.0)
    run_middle:Set_Obj_Param("event_id", "dragon_arena_run_middle")
end

-- What the chases smash as the boss passes: loose blocks and breakable stones hung from the cliff
-- above the run (the blocks burst into pieces thrown the boss's way) and a launch pad on the floor,
-- which the players run over. Whatever lies behind the boss's belly when it flies over is gone.
-- They are made before the boss, which lists them as it starts.
for _, x in ipairs({ 12.0, 34.0, 70.0, 138.0, 172.0 }) do
    local block = ENTITY_create("breakable_block", Vec3(x, 3.0, 0.0), 0.0)
    if Report_Missing(block, "loose block") then
        block:Set_Obj_Param("custom_impulse", "boss_dragon")
    end
end
for _, x in ipairs({ 24.0, 58.0, 150.0, 196.0 }) do
    Report_Missing(ENTITY_create("breakable", Vec3(x, 3.0, 0.0), 0.0), "breakable stone")
end
Report_Missing(ENTITY_create("launchpad", Vec3(184.0, 0.0, 0.0), 0.0), "launch pad")

-- The boss waits below the ledge; its path's points, in the order its fight uses them: 0 a
-- parking place west of the run, 1-2 the first chase, 3-4 the second, 5-6 its rise beside the
-- ledge, 7 where it falls to (and where it sleeps before the fight). The second chase ends over
-- the lift: the cameras stay where the chase left them until the boss rises (from about -4.7 to
-- 14.7, held up by the level's camera bounds), and so frame the lift, its trigger and the players
-- it carries up to the ledge (7.75). Its rise starts high enough that the view held over it (6
-- above it, 9.5 to either side at its distance, never below the camera bounds) shows the players on
-- the ledge from the rise's first step, and ends with its nodes beside the railing and the players
-- on the ledge below the view's middle.
local path = {
    { -60.0, 9.0 }, { -45.0, 9.0 }, { 95.0, 9.0 }, { 55.0, 9.0 }, { 236.0, 9.0 },
    { 258.0, -3.5 }, { 258.0, 6.8 }, { 258.0, -30.0 },
}
local dragon = ENTITY_create("entities.dragon", Vec3(path[8][1], path[8][2], 0.0), 0.0)
if Report_Missing(dragon, "boss") then
    -- Its death is kept with the level by this id: a boss beaten before does not fight again.
    dragon:Set_Obj_Param("item_id", "boss_dragon")
    for i, p in ipairs(path) do
        dragon:Add_Control_Node(Vec3(p[1], p[2], 0.0), 0.0, i, "dragon_path_" .. i, 0.0, 0, 0.0, 0.0)
    end
end

-- The camera rides the arena's camera strip at height 6 from the west end of the run to the ledge's
-- foot; the boss takes the cameras during its chases and its battle. On the approach it rides a strip
-- of its own at the same height, and on the terrace one at the terrace's height.
SPAWNER_force_camera_bounds(-181, 5, 500, 40)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(119, 6, 0), box_size = Vec3(290, 60, 0), camera_hull_target_md5 = "dragon_arena_walk",
})
SPAWNER_create_camera_control_area({
    box_pos = Vec3(-105.5, 6, 0), box_size = Vec3(169, 60, 0), camera_hull_target_md5 = "dragon_arena_approach",
    area_priority = 1, all_lerp_time = 1.0, all_lerp_time_out = 1.0,
})
SPAWNER_create_camera_hull_box({ box_min = Vec3(-181, 6, 0), box_max = Vec3(-22, 8, 0), box_id = "dragon_arena_approach" })
SPAWNER_create_camera_control_area({
    box_pos = Vec3(387, 30, 0), box_size = Vec3(250, 36, 0), camera_hull_target_md5 = "dragon_arena_terrace",
    area_priority = 1, all_lerp_time = 1.0, all_lerp_time_out = 1.0,
})
SPAWNER_create_camera_hull_box({ box_min = Vec3(262, 20, 0), box_max = Vec3(500, 24, 0), box_id = "dragon_arena_terrace" })

-- Where the west gate counts the players before it (its door's half width 0.5 and four more on its
-- east side, as high as the door): the gameplay script hears when all of them stand there.
local before_west = ENTITY_create("trigger", Vec3(-182.5, 2.5, 0.0), 0.0)
if Report_Missing(before_west, "trigger before the west gate") then
    before_west:Set_Size(4.0, 5.0)
    before_west:Set_Obj_Param("players_required", 2)
    before_west:Set_Obj_Param("event_id", "dragon_arena_before_west_gate")
end

-- Where the east gate counts the players before it (its door's half width 0.5 and four more on its
-- west side, as high as the door): the gameplay script hears when all of them stand there.
local before_east = ENTITY_create("trigger", Vec3(252.5, 2.5, 0.0), 0.0)
if Report_Missing(before_east, "trigger before the east gate") then
    before_east:Set_Size(4.0, 5.0)
    before_east:Set_Obj_Param("players_required", 2)
    before_east:Set_Obj_Param("event_id", "dragon_arena_before_east_gate")
end
