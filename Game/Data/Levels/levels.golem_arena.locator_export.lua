-- Named places of the golem arena (x, y, z): where the level is entered and left, and the golem.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    portal_west = { -36.0, 0.0, 0.0 },
    golem = { -25.0, -6.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.golem_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The gate back to the quarry steps, at the west end.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], -6.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
    -- Shut from the golem's waking to its death (the gameplay script): its blows throw a player back
    -- west, and nobody leaves a fight through the gate behind them.
    west_gate:Set_Obj_Param("enable_event_id", "golem_arena_west_open")
    west_gate:Set_Obj_Param("disable_event_id", "golem_arena_west_shut")
end

-- The spider's boss door at the east end: it opens only for a player who carries the spider's key,
-- which the golem leaves when it falls (the gameplay script).
local east_gate = ENTITY_create("transition", Vec3(38.0, -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
    east_gate:Set_Obj_Param("boss_mode", 3)
end

-- The golem stands near the west wall, in sight of whoever enters; its spike wave runs from beside
-- its feet west along the floor, where the players fight it, to the wall (a wave runs from its end
-- node to its start node). The wave stays clear of the golem's feet: its spikes kill any enemy they
-- touch, the golem too.
-- Its item id keeps it in the save: once beaten it stays dead on every later entry and leaves no
-- second key.
local golem = ENTITY_create("entities.golem", Vec3(locators.golem[1], locators.golem[2], 0.0), 0.0)
if Report_Missing(golem, "golem") then
    golem:Set_Obj_Param("item_id", "boss_golem")
end
-- The golem's body is solid to the players: whoever walks into it is pushed out sideways. A push-out
-- box acts on a player whose middle is above its top, so the box is a low one across the golem's feet,
-- as wide as its body (3); its shoulders stay free to stand on.
local golem_body = ENTITY_create("push_out_box", Vec3(locators.golem[1], locators.golem[2] + 0.5, 0.0), 0.0)
if Report_Missing(golem_body, "golem's body") then
    golem_body:Set_Obj_Param("width", 3.0)
    golem_body:Set_Obj_Param("height", 1.0)
end
local wave = ENTITY_create("spikes_wave", Vec3(-37.5, -6.0, 0.0), 0.0)
if Report_Missing(wave, "spike wave") then
    -- The item id the golem finds its wave by.
    wave:Set_Obj_Param("item_id", minimd5_from_hex("0xF0A9D74A"))
    wave:Add_Control_Node(Vec3(-37.5, -6.0, 0.0), 0.0, 1, "start", 0.0, 0, 0.0, 1.0)
    wave:Add_Control_Node(Vec3(-27.5, -6.0, 0.0), 0.0, 2, "end", 0.0, 0, 0.0, 1.0)
    wave:Set_Obj_Param("damage", 1.0)
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})

-- Where the west gate counts the players before it (its door's half width 0.5 and four more on its
-- east side, as high as the door): the gameplay script hears when all of them stand there.
local before_west = ENTITY_create("trigger", Vec3(-33.5, -3.5, 0.0), 0.0)
if Report_Missing(before_west, "trigger before the west gate") then
    before_west:Set_Size(4.0, 5.0)
    before_west:Set_Obj_Param("players_required", 2)
    before_west:Set_Obj_Param("event_id", "golem_arena_before_west_gate")
end
