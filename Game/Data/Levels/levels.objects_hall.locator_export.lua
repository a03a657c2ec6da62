-- Named places of the objects hall (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 34.0, 0.0, 0.0 },
    portal_east = { 38.0, 0.0, 0.0 },
}

-- The hall lies west of the meadow gate: the players come in at its east end, facing west.
LEVEL_entry_point("any", Vec3(locators.entry_east[1], locators.entry_east[2], locators.entry_east[3]), -1)

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.objects_hall: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The gate back to the meadow gate at the east end.
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
end

-- The guide trail's orb leads west through the hall, waiting at each point for the players; its
-- last point is marked, the end of the hall.
local trail = ENTITY_create("trail", Vec3(32.0, -3.0, 0.0), 0.0)
if Report_Missing(trail, "guide trail") then
    for _, point in ipairs({ { 32.0, -3.0, 0 }, { 24.0, -2.0, 0 }, { 12.0, -1.5, 0 }, { 0.0, -1.5, 0 },
                             { -12.0, -1.5, 0 }, { -24.0, -1.0, 0 }, { -33.0, -2.0, 1 } }) do
        trail:Add_Point(Vec3(point[1], point[2], 0.0), point[3], "")
    end
end

-- A button by the entry that one player holds down to open the door west of it.
local button = ENTITY_create("button", Vec3(30.0, -6.0, 0.0), 0.0)
if Report_Missing(button, "button") then
    button:Set_Obj_Param("players_required", 1)
    button:Set_Obj_Param("event_id", "objects_hall_door")
end
local door = ENTITY_create("door", Vec3(25.0, -6.0, 0.0), 0.0)
if Report_Missing(door, "door") then
    door:Set_Obj_Param("open_event_id", "objects_hall_door")
end

-- Past the door a stomp switch, its shaft of light standing over it; stomped from a jump, it tells
-- the level.
local stomp_switch = ENTITY_create("switch", Vec3(22.0, -6.0, 0.0), 0.0)
if Report_Missing(stomp_switch, "stomp switch") then
    stomp_switch:Set_Obj_Param("stomp_mode", true)
    stomp_switch:Set_Obj_Param("event_id", "objects_hall_stomp")
end

-- On the east ledge a button of the light flow: only a player of the light presses it, and it ends
-- the rain further west; west of it a switch that, hit, grows the shake generator's pod, breaks the
-- block further west and starts the rain.
local switch = ENTITY_create("switch", Vec3(17.0, -4.0, 0.0), 0.0)
if Report_Missing(switch, "switch") then
    switch:Set_Obj_Param("event_id", "objects_hall_switch")
end
local light_button = ENTITY_create("button", Vec3(19.5, -4.0, 0.0), 0.0)
if Report_Missing(light_button, "light button") then
    light_button:Set_Obj_Param("flow_align", 1)
    light_button:Set_Obj_Param("players_required", 1)
    light_button:Set_Obj_Param("event_id", "objects_hall_light")
end

-- A generator tree past the ledge, and the pod of a shake generator west of it.
local tree = ENTITY_create("generator_tree", Vec3(11.0, -6.0, 0.0), 0.0)
Report_Missing(tree, "generator tree")
local pod = ENTITY_create("shake_generator", Vec3(5.0, -6.0, 0.0), 0.0)
if Report_Missing(pod, "shake generator") then
    pod:Set_Obj_Param("entity_id", "collectable")
    pod:Set_Obj_Param("prepare_event_id", "objects_hall_switch")
    pod:Set_Obj_Param("spawn_interval", 2.0)
    pod:Set_Obj_Param("keep_active", 1)
    pod:Set_Obj_Param("kills_required", 0)
    pod:Set_Obj_Param("check_overlap", false)
end

-- On the floor on the way, a score multiplier and a drop of flow; each tells the level when it is
-- taken.
for _, pickup in ipairs({ { 8.0, -5.2, ENUM_collectable.multiplier, "objects_hall_multiplier" },
                          { -6.0, -5.2, ENUM_collectable.flow_pickup, "objects_hall_flow" } }) do
    local collectable = ENTITY_create("collectable", Vec3(pickup[1], pickup[2], 0.0), 0.0)
    if Report_Missing(collectable, "collectable " .. pickup[4]) then
        collectable:Set_Obj_Param("item_type", pickup[3])
        collectable:Set_Obj_Param("item_id", pickup[4])
        collectable:Set_Obj_Param("event_id", pickup[4])
    end
end

-- A hidden area: its cover hides a coin until a player steps under it.
local hidden = ENTITY_create("hidden_area", Vec3(-3.0, -4.5, 0.0), 0.0)
if Report_Missing(hidden, "hidden area") then
    hidden:Set_Size(3.0, 3.0)
end
local coin = ENTITY_create("collectable", Vec3(-3.0, -5.0, 0.0), 0.0)
if Report_Missing(coin, "hidden coin") then
    coin:Set_Obj_Param("item_type", ENUM_collectable.coin)
    coin:Set_Obj_Param("item_id", "objects_hall_hidden_coin")
end

-- Over the floor, a jump high, a generator of energy balls: each takes shape, hangs in the air and
-- bursts; a player jumping into one is hurt.
local balls = ENTITY_create("entity_generator", Vec3(-8.0, -2.5, 0.0), 0.0)
if Report_Missing(balls, "energy ball generator") then
    balls:Set_Obj_Param("entity_id", "energy_ball")
    balls:Set_Obj_Param("keep_active", 1)
    balls:Set_Obj_Param("spawn_interval", 3.0)
    balls:Set_Obj_Param("kills_required", 0)
    balls:Set_Obj_Param("check_overlap", false)
end

-- A block that the switch breaks into pieces.
local block = ENTITY_create("breakable_block", Vec3(-12.0, -6.0, 0.0), 0.0)
if Report_Missing(block, "breakable block") then
    block:Set_Obj_Param("event_id", "objects_hall_switch")
end

-- A push-out box over the west ledge: a player caught inside the ledge is pushed out sideways.
local push_out = ENTITY_create("push_out_box", Vec3(-19.0, -5.0, 0.0), 0.0)
if Report_Missing(push_out, "push-out box") then
    push_out:Set_Obj_Param("width", 6.0)
    push_out:Set_Obj_Param("height", 2.0)
end

-- A rain of boulders west of the ledge, started by the switch and ended by the light button.
local rain = ENTITY_create("boulder_rain", Vec3(-28.0, 8.0, 0.0), 0.0)
if Report_Missing(rain, "boulder rain") then
    rain:Set_Size(6.0, 2.0)
    rain:Set_Obj_Param("start_event_id", "objects_hall_switch")
    rain:Set_Obj_Param("stop_event_id", "objects_hall_light")
    rain:Set_Obj_Param("emit_count", 3)
    rain:Set_Obj_Param("emit_frequency", 0.5)
end

-- Platforms that the flows bring out, light and dark, over the hall's west end.
local light_platform = ENTITY_create("platform_flow_activated", Vec3(-27.0, -2.5, 0.0), 0.0)
if Report_Missing(light_platform, "light platform") then
    light_platform:Set_Obj_Param("flow_align", 1)
end
local dark_platform = ENTITY_create("platform_flow_activated", Vec3(-33.0, -1.0, 0.0), 0.0)
if Report_Missing(dark_platform, "dark platform") then
    dark_platform:Set_Obj_Param("flow_align", -1)
end

-- An invisible wall closes the hall at its west end, under the arena's wall, until the stomp
-- switch before it is stomped; behind it the gate to the cellar. By the wall a flow shrine, where a
-- player who stays a moment learns the ground stomp (the level script), and at the wall's foot the
-- stomp switch under its shaft of light.
local wall = ENTITY_create("invisible_wall", Vec3(-37.0, -3.0, 0.0), 0.0)
if Report_Missing(wall, "invisible wall") then
    wall:Set_Obj_Param("event_id", "objects_hall_cellar")
    wall:Set_Size(1.0, 6.0)
end
local stomp_shrine = ENTITY_create("shrine", Vec3(-32.5, -6.0, 0.0), 0.0)
if Report_Missing(stomp_shrine, "stomp shrine") then
    stomp_shrine:Set_Obj_Param("item_id", "objects_hall_stomp_shrine")
    stomp_shrine:Set_Obj_Param("health_mode", false)
end
local stomp_lesson = ENTITY_create("trigger", Vec3(-34.0, -4.0, 0.0), 0.0)
if Report_Missing(stomp_lesson, "stomp lesson area") then
    stomp_lesson:Set_Size(5.0, 4.0)
    stomp_lesson:Set_Obj_Param("event_id", "objects_hall_stomp_lesson")
    stomp_lesson:Set_Obj_Param("send_enter", true)
    stomp_lesson:Set_Obj_Param("send_exit", true)
end
local cellar_switch = ENTITY_create("switch", Vec3(-35.7, -6.0, 0.0), 0.0)
if Report_Missing(cellar_switch, "cellar stomp switch") then
    cellar_switch:Set_Obj_Param("stomp_mode", true)
    cellar_switch:Set_Obj_Param("event_id", "objects_hall_cellar")
end
local west_gate = ENTITY_create("transition", Vec3(-39.0, -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
