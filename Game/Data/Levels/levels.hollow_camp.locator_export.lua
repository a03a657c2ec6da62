-- Named places of the hollow camp (x, y, z): where the level is entered and left.
locators = {
    entry_west = { -32.0, 0.0, 0.0 },
    portal_west = { -36.0, 0.0, 0.0 },
    portal_east = { 38.0, 0.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.hollow_camp: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The gate back to the quarry steps at the west end, and the teleporter station beside it: once
-- reached, the world map brings the players back here.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
end
local teleporter = ENTITY_create("teleporter", Vec3(-26.0, -6.0, 0.0), 0.0)
if Report_Missing(teleporter, "teleporter") then
    teleporter:Set_Obj_Param("item_id", "hollow_camp_teleporter")
end

-- Between the entry and the teleporter a flow shrine: it gives the flow that the moves taught
-- there spend.
local flow_shrine = ENTITY_create("shrine", Vec3(-29.0, -6.0, 0.0), 0.0)
if Report_Missing(flow_shrine, "flow shrine") then
    flow_shrine:Set_Obj_Param("item_id", "hollow_camp_flow_shrine")
    flow_shrine:Set_Obj_Param("health_mode", false)
end
-- Standing in the shrine for a moment teaches the moves of flow (the level script).
local lesson_area = ENTITY_create("trigger", Vec3(-29.0, -4.0, 0.0), 0.0)
if Report_Missing(lesson_area, "flow shrine lesson area") then
    lesson_area:Set_Size(2.0, 4.0)
    lesson_area:Set_Obj_Param("event_id", "hollow_camp_lessons")
    lesson_area:Set_Obj_Param("send_enter", true)
    lesson_area:Set_Obj_Param("send_exit", true)
end

-- The enemies hold the hollow: a walker patrolling the ground east of the ledge, a shooter on the
-- block's west side and a second walker past the block. None stands within a screen of the entry.
-- Just east of the ledge the shooter's light twin, which only the dark flow the shrine teaches
-- beats; it starts firing at a player past the teleporter, and the ledge stops its beam at anyone
-- behind it.
Report_Missing(ENTITY_create("entities.walker", Vec3(-6.0, -6.0, 0.0), 0.0), "first walker")
Report_Missing(ENTITY_create("entities.shooter", Vec3(9.0, -6.0, 0.0), 0.0), "shooter")
Report_Missing(ENTITY_create("entities.walker", Vec3(20.0, -6.0, 0.0), 0.0), "second walker")
Report_Missing(ENTITY_create("entities.shooter_light", Vec3(-8.0, -6.0, 0.0), 0.0), "light shooter")

-- Pickups: coins on the way to the ledge and on it, a meta on the block, a health pack past it.
local pickups = {
    { -22.0, -5.0, ENUM_collectable.coin, "hollow_camp_coin_1" },
    { -21.0, -5.0, ENUM_collectable.coin, "hollow_camp_coin_2" },
    { -16.0, -3.0, ENUM_collectable.small_coin, "hollow_camp_small_coin_1" },
    { -15.0, -3.0, ENUM_collectable.small_coin, "hollow_camp_small_coin_2" },
    { -14.0, -3.0, ENUM_collectable.small_coin, "hollow_camp_small_coin_3" },
    { 14.0, -2.0, ENUM_collectable.meta, "hollow_camp_meta" },
    { 18.0, -5.2, ENUM_collectable.health_pack, "hollow_camp_health" },
}
for _, pickup in ipairs(pickups) do
    local collectable = ENTITY_create("collectable", Vec3(pickup[1], pickup[2], 0.0), 0.0)
    if Report_Missing(collectable, "collectable " .. pickup[4]) then
        collectable:Set_Obj_Param("item_type", pickup[3])
        collectable:Set_Obj_Param("item_id", pickup[4])
    end
end

-- A checkpoint in the middle of the hollow: who falls further east restarts here.
local checkpoint = ENTITY_create("checkpoint", Vec3(2.0, -6.0, 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "hollow_camp_checkpoint")
end

-- East of the enemies an upgrade shrine that sells more health for coins, with its name on a sign
-- above it (stepping in shows the price).
local shrine = ENTITY_create("upgrade_shrine", Vec3(25.0, -6.0, 0.0), 0.0)
if Report_Missing(shrine, "upgrade shrine") then
    shrine:Set_Obj_Param("item_id", "hollow_camp_upgrade")
    shrine:Set_Obj_Param("upgrade_type", 0)
end
local shrine_sign = ENTITY_create("text", Vec3(25.0, -0.5, 0.0), 0.0)
if Report_Missing(shrine_sign, "shrine sign") then
    shrine_sign:Set_Text("Health upgrade")
end

-- A board behind the sign, so that its white text reads against the sky: at this level's one camera
-- distance a unit spans 0.128 of the screen's height, and the board stands 0.06 of it clear of the text.
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "hollow_camp_shrine_board", asset_md5 = "levels.sign_board",
    spawn_transform = ENGINE_transform(Vec3(25.0, -0.5, 0), 0, Vec3(1.7, 0.67, 1)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})

-- Between the upgrade shrine and the east gate a dark pacer walks its path back and forth, its arm
-- out the way it goes: who comes from the shrine strikes it as it turns, or from behind.
local pacer = ENTITY_create("entities.pacer", Vec3(27.0, -6.0, 0.0), 0.0)
if Report_Missing(pacer, "pacer") then
    pacer:Add_Control_Node(Vec3(27.0, -6.0, 0.0), 0.0, 0, "hollow_camp_pacer_west", 0.5, nil, 2.0, 0.0)
    pacer:Add_Control_Node(Vec3(31.0, -6.0, 0.0), 0.0, 0, "hollow_camp_pacer_east", 0.5, nil, 2.0, 0.0)
end

-- The gate on to the golem's arena at the east end.
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
end

-- The camera rides the camera mesh "hollow_camp_walk" (levels.hollow_camp.camera_hull) at height 0
-- and stops where the strip ends, inside the ground's ends at +-40.
SPAWNER_force_camera_bounds(-26, 0, 26, 12)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "hollow_camp_walk",
})
