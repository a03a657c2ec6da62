-- Named places of the shaman arena (x, y, z): where the level is entered, the checkpoint before the
-- fight, the points the shaman blinks between, the plinth the beaten shaman gathers the players on,
-- and the points its code looks up by id.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    portal_west = { -36.0, 0.0, 0.0 },
    checkpoint = { -24.0, -6.0, 0.0 },
    plinth = { 24.0, -5.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.shaman_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- Points the shaman finds by id: the fixed camera's place, the line below which the players are
-- gathered at the end (above the whole arena: the gathering takes them wherever they are) and the
-- barrage hands' places above the floor.
local function Level_Point(id, x, y)
    SPAWNER_create_decoration(DECO_DUMMY, {
        node_name_md5 = minimd5_from_hex(id), spawn_transform = ENGINE_transform(Vec3(x, y, 0)),
        activation_type = DECO_ACTIVATE_ALWAYS,
    })
end
Level_Point("0x50CDC9D2", 0.0, 0.0)
Level_Point("0xFA5E36F0", 0.0, 0.0)
Level_Point("0x135BE516", 0.0, 40.0)
Level_Point("0xB941A5AB", -8.0, 2.0)
Level_Point("0x6568A9BE", 8.0, 2.0)

-- The way back to the spider's arena at the west end.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
end

-- The boss checkpoint: a player who falls in the fight starts again here, west of the shaman.
local checkpoint = ENTITY_create("checkpoint", Vec3(locators.checkpoint[1], locators.checkpoint[2], 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "shaman_arena_checkpoint")
end

-- The plinth at the east end on which the beaten shaman gathers the players before it sends them
-- down to the hub (the item id it finds it by).
local plinth = ENTITY_create("platform_normal", Vec3(locators.plinth[1], locators.plinth[2], 0.0), 0.0)
if Report_Missing(plinth, "plinth") then
    plinth:Set_Obj_Param("item_id", minimd5_from_hex("0x86CCCFA3"))
end

-- The shaman, floating a little above the floor. It blinks between the first three points of its
-- path (west, middle, east of the floor, at a sword's reach) in the order its code keeps; the last
-- three are its places for the rest of its fight.
local shaman = ENTITY_create("entities.shaman", Vec3(0.0, -5.5, 0.0), 0.0)
if Report_Missing(shaman, "shaman") then
    shaman:Set_Obj_Param("item_id", "boss_shaman")
    local points = { { -8.0, -5.5 }, { 0.0, -5.5 }, { 8.0, -5.5 }, { -8.0, -5.5 }, { 0.0, -5.5 }, { 8.0, -5.5 } }
    for i, p in ipairs(points) do
        shaman:Add_Control_Node(Vec3(p[1], p[2], 0.0), 0.0, 0, "shaman_point_" .. i, 0.0, nil, 0.0, 0.0)
    end
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, -10, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "shaman_arena_walk",
})
