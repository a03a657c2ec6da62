-- Named places of the shaman arena (x, y, z): where the level is entered, the checkpoint before the
-- fight, the plinth down the pit the beaten shaman gathers the players on, the rescue platforms'
-- ends, and the points its code looks up by id.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    portal_west = { -36.0, 0.0, 0.0 },
    -- Inside the fight's walls, where the camera held on the arena shows a player who starts again.
    checkpoint = { -15.0, -6.0, 0.0 },
    plinth = { 8.0, -67.0, 0.0 },
    -- The pit's middle: under where the players fight the shaman's first appearance.
    pit_x = -9.0,
    rescue_bottom = -76.0,
    rescue_top = -58.5,
    -- The middle of the camera's held view of the fight, on the floor and down the pit (about 17.9
    -- to either side of it): between the pit's middle and the shaman's east point, so that the
    -- checkpoint, the pit's passing platforms and the shaman's three points all lie in it.
    camera_x = -4.5,
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.shaman_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- Points the shaman finds by id: the fixed camera's place over the arena, the height down the pit
-- where the camera stops as it follows the falling players (the view there is about 20 high), the
-- line below that view under which a falling player is caught by a rescue platform (and below which
-- the players are gathered at the end), and the barrage hands' places either side of the pit.
local function Level_Point(id, x, y)
    SPAWNER_create_decoration(DECO_DUMMY, {
        node_name_md5 = minimd5_from_hex(id), spawn_transform = ENGINE_transform(Vec3(x, y, 0)),
        activation_type = DECO_ACTIVATE_ALWAYS,
    })
end
Level_Point("0x50CDC9D2", locators.camera_x, 0.0)
Level_Point("0xFA5E36F0", 0.0, -60.0)
Level_Point("0x135BE516", 0.0, -90.0)
Level_Point("0xB941A5AB", locators.pit_x - 8.0, -62.0)
Level_Point("0x6568A9BE", locators.pit_x + 8.0, -62.0)

-- The way back to the spider's arena at the west end.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
    -- Shut from the battle's start to the shaman's death (the gameplay script).
    west_gate:Set_Obj_Param("enable_event_id", "shaman_arena_west_open")
    west_gate:Set_Obj_Param("disable_event_id", "shaman_arena_west_shut")
end

-- The fight's walls, either side of the floor just inside the camera's held view of the arena: they
-- rise once the battle has begun (the shaman wakes as a player comes well inside them) and every
-- player stands on the floor between them, so that no player walks out of that still view, and fall
-- with the shaman. The level script lowers them as the level starts and raises them.
for _, dx in ipairs({ -17.5, 17.5 }) do
    local x = locators.camera_x + dx
    local wall = ENTITY_create("invisible_wall", Vec3(x, 4.0, 0.0), 0.0)
    if Report_Missing(wall, "fight wall") then
        wall:Set_Obj_Param("event_id", "shaman_arena_fight_walls")
        wall:Set_Size(1.6, 20.0)
    end
end
-- The floor between the walls, clear of them: in co-op the walls wait for both players to be in it,
-- so that neither is shut out of the fight and its view.
local fight_floor = ENTITY_create("trigger", Vec3(locators.camera_x, -2.0, 0.0), 0.0)
if Report_Missing(fight_floor, "fight floor") then
    fight_floor:Set_Size(32.0, 8.0)
    fight_floor:Set_Obj_Param("players_required", 2)
    fight_floor:Set_Obj_Param("event_id", "shaman_arena_fight_floor")
end

-- The boss checkpoint: a player who falls in the fight starts again here, west of the shaman.
local checkpoint = ENTITY_create("checkpoint", Vec3(locators.checkpoint[1], locators.checkpoint[2], 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "shaman_arena_checkpoint")
end

-- The plinth down the pit, east of where the players fall, on which the beaten shaman gathers the
-- players before it sends them down to the hub (the item id it finds it by).
local plinth = ENTITY_create("platform_normal", Vec3(locators.plinth[1], locators.plinth[2], 0.0), 0.0)
if Report_Missing(plinth, "plinth") then
    plinth:Set_Obj_Param("item_id", minimd5_from_hex("0x86CCCFA3"))
end

-- The bridge over the pit: three platforms of the group the shaman breaks, in the order it breaks
-- them (the middle one, where the players stand to fight, last), the middle one the floor object its
-- dust rises from.
for i, dx in ipairs({ -3.0, 3.0, 0.0 }) do
    local bridge = ENTITY_create("platform_normal", Vec3(locators.pit_x + dx, -6.25, 0.0), 0.0)
    if Report_Missing(bridge, "bridge") then
        bridge:Set_Obj_Param("group_id", minimd5_from_hex("0xFC1D878B"))
        if i == 3 then
            bridge:Set_Obj_Param("item_id", minimd5_from_hex("0x10BD7EAE"))
        end
    end
end

-- The rescue platforms, left and right in the pit below the view: a player who falls out of sight
-- is put on one, which its item id (sent by the shaman) lifts up beside the shaman once. They wait
-- below the view's bottom (about 70 down, where the camera stops at 60): the shaman watches a
-- rescued player from when its platform comes into view, and by then the player, set a little
-- above it, has landed on it (one waiting in view had the player "jump off" as it was put there).
for _, rescue in ipairs({ { -2.5, "0xCAD36C5F" }, { 2.5, "0xAD4135D4" } }) do
    local x = locators.pit_x + rescue[1]
    local platform = ENTITY_create("platform_normal", Vec3(x, locators.rescue_bottom, 0.0), 0.0)
    if Report_Missing(platform, "rescue platform") then
        platform:Set_Obj_Param("item_id", minimd5_from_hex(rescue[2]))
        platform:Set_Obj_Param("event_id", minimd5_from_hex(rescue[2]))
        platform:Add_Control_Node(Vec3(x, locators.rescue_bottom, 0.0), 0.0, 1, "bottom", 0.0, 1, 0.0, 2.0)
        platform:Add_Control_Node(Vec3(x, locators.rescue_top, 0.0), 0.0, 2, "top", 0.0, 1, 0.0, 2.0)
        platform:Set_Obj_Param("loop_mode", 3)
    end
end

-- Platforms that keep passing down the pit's sides through the view there, the crushing hand's prey.
for i, x in ipairs({ locators.pit_x - 8.0, locators.pit_x + 9.0 }) do
    local passing = ENTITY_create("platform_normal", Vec3(x, -49.0, 0.0), 0.0)
    if Report_Missing(passing, "passing platform") then
        passing:Add_Control_Node(Vec3(x, -49.0, 0.0), 0.0, 1, "top", 0.0, 1, 0.0, 4.0)
        passing:Add_Control_Node(Vec3(x, -69.4, 0.0), 0.0, 2, "bottom", 0.0, 1, 0.0, 4.0)
        passing:Set_Obj_Param("loop_mode", 4)
        passing:Set_Obj_Param("initial_delay", 2.0 * (i - 1))
    end
end

-- The shaman, floating a little above the floor. It blinks between the first three points of its
-- path (west, middle, east of the floor, at a sword's reach) in the order its code keeps; the fourth
-- is unused, and the last two are its place down the pit, between the rescue platforms' tops.
local shaman = ENTITY_create("entities.shaman", Vec3(0.0, -5.5, 0.0), 0.0)
if Report_Missing(shaman, "shaman") then
    shaman:Set_Obj_Param("item_id", "boss_shaman")
    local pit = locators.rescue_top + 0.75
    local points = { { -8.0, -5.5 }, { 0.0, -5.5 }, { 8.0, -5.5 }, { -8.0, -5.5 }, { locators.pit_x, pit }, { locators.pit_x, pit } }
    for i, p in ipairs(points) do
        shaman:Add_Control_Node(Vec3(p[1], p[2], 0.0), 0.0, 0, "shaman_point_" .. i, 0.0, nil, 0.0, 0.0)
    end
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends; its bounds reach
-- down the pit to where the shaman's camera stops following the falling players, else the view
-- never leaves the floor and the rescue platforms below stay out of sight (and still). Its area
-- spans the whole ground, out past the gates where players arriving through them start: a player
-- outside every area would be looked at level with its feet, half the view under the floor.
SPAWNER_force_camera_bounds(-26, -60, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, -30, 0), box_size = Vec3(96, 120, 0), camera_hull_target_md5 = "shaman_arena_walk",
})

-- Where the west gate counts the players before it (its door's half width 0.5 and four more on its
-- east side, as high as the door): the gameplay script hears when all of them stand there.
local before_west = ENTITY_create("trigger", Vec3(-33.5, -3.5, 0.0), 0.0)
if Report_Missing(before_west, "trigger before the west gate") then
    before_west:Set_Size(4.0, 5.0)
    before_west:Set_Obj_Param("players_required", 2)
    before_west:Set_Obj_Param("event_id", "shaman_arena_before_west_gate")
end
