-- Named places of the spider arena (x, y, z): where the level is entered and left, the checkpoint
-- before the fight, the players' turret, the spider hanging above it and where the spider is made.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    portal_west = { -36.0, 0.0, 0.0 },
    checkpoint = { -24.0, -6.0, 0.0 },
    turret = { 0.0, -4.8, 0.0 },
    spider = { 0.0, 3.0, 0.0 },
    spider_made = { 0.0, 13.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.spider_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The gate back to the golem's arena, at the west end, and the gate on east at the east end.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
    -- Shut from the battle's start to the spider's death (the gameplay script).
    west_gate:Set_Obj_Param("enable_event_id", "spider_arena_west_open")
    west_gate:Set_Obj_Param("disable_event_id", "spider_arena_west_shut")
end
local east_gate = ENTITY_create("transition", Vec3(38.0, -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
    -- The shaman's boss door: it opens only for a player who carries the shaman's key, and that key
    -- first falls before it when the spider is dead (the level script), so the door stays shut
    -- through the fight. Being a boss door it takes no enable or disable event.
    east_gate:Set_Obj_Param("boss_mode", 2)
end

-- The boss checkpoint: a player who falls in the fight starts again here, before the turret.
local checkpoint = ENTITY_create("checkpoint", Vec3(locators.checkpoint[1], locators.checkpoint[2], 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "spider_arena_checkpoint")
end

-- The spider first (the turret finds it by its item id as it is made). Its path's seven points, which
-- its states move it between, are all where it hangs above the turret; it is made higher up, at the
-- top of the view, and drops to its place as the battle begins: the two footholds it carries are
-- solid from where it is made, and there they stay clear of the turret's beam to its eye.
local sx, sy = locators.spider[1], locators.spider[2]
local spider = ENTITY_create("entities.spider", Vec3(sx, locators.spider_made[2], 0.0), 0.0)
if Report_Missing(spider, "spider") then
    spider:Set_Obj_Param("item_id", "boss_spider")
    for i = 1, 7 do
        spider:Add_Control_Node(Vec3(sx, sy, 0.0), 0.0, 0, "spider_hang_" .. i, 0.0, nil, 0.0, 0.0)
    end
end

-- The players' turret under the spider, standing on the floor (its root, scaled by 1.2, is a unit
-- above its foot), its barrel pointing straight up at the spider's eye (the item id the spider
-- finds it by).
local turret = ENTITY_create("spider_turret", Vec3(locators.turret[1], locators.turret[2], 0.0), 0.0)
if Report_Missing(turret, "turret") then
    turret:Set_Obj_Param("item_id", minimd5_from_hex("0x9ECCEF96"))
end

-- The under-ways' stations, by the east gate, where the way on leaves the fight behind: a health
-- shrine and a teleporter station.
local shrine = ENTITY_create("shrine", Vec3(28.0, -6.0, 0.0), 0.0)
if Report_Missing(shrine, "health shrine") then
    shrine:Set_Obj_Param("item_id", "spider_arena_shrine")
    shrine:Set_Obj_Param("health_mode", true)
end
local teleporter = ENTITY_create("teleporter", Vec3(32.0, -6.0, 0.0), 0.0)
if Report_Missing(teleporter, "teleporter") then
    teleporter:Set_Obj_Param("item_id", "spider_arena_teleporter")
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "spider_arena_walk",
})

-- Where the west gate counts the players before it (its door's half width 0.5 and four more on its
-- east side, as high as the door): the gameplay script hears when all of them stand there.
local before_west = ENTITY_create("trigger", Vec3(-33.5, -3.5, 0.0), 0.0)
if Report_Missing(before_west, "trigger before the west gate") then
    before_west:Set_Size(4.0, 5.0)
    before_west:Set_Obj_Param("players_required", 2)
    before_west:Set_Obj_Param("event_id", "spider_arena_before_west_gate")
end
