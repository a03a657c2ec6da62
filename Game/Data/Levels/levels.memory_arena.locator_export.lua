-- Named places of the remembered arena (x, y, z): where the level is entered and left, the boss
-- and the turntable round it, as in the last boss's arena over a floor 4 higher (127); the boss
-- floats 7.5 over it, where the view that holds on it after its introduction shows the hero on the
-- floor with a band of ground below.
locators = {
    entry_west = { -34.0, 133.0, 0.0 },
    portal_west = { -36.0, 133.0, 0.0 },
    boss = { 0.0, 134.5, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.memory_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The gate back to the hub, at the west end.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], 127.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
    -- Shut from the meeting with the boss on (the gameplay script): the memory ends the level itself.
    west_gate:Set_Obj_Param("enable_event_id", "memory_arena_west_open")
    west_gate:Set_Obj_Param("disable_event_id", "memory_arena_west_shut")
end

-- The boss floats above the middle of the floor; its wheel of nodes turns round it.
local bx, by = locators.boss[1], locators.boss[2]
Report_Missing(ENTITY_create("entities.chaos", Vec3(bx, by, 0.0), 0.0), "boss")

-- The turntable round the boss (the item id the boss finds it by) and the platforms it turns:
-- layers 1 and 2 while nodes are left, layers 3 and 4 between the phases. Its first point only
-- fills the placeholder that nothing turns.
local wheel = ENTITY_create("chaos_rotater", Vec3(bx, by, 0.0), 0.0)
if Report_Missing(wheel, "turntable") then
    wheel:Set_Obj_Param("item_id", minimd5_from_hex("0xACF9D94C"))
    wheel:Add_Point(Vec3(bx, by, 0.0), 0.0, 1, "chaos_platform")
    -- The platforms keep within 4.7 of the boss, so that their lowest pass stays over the head of
    -- a player on the floor: one that dips to the player carries off a player who catches its edge.
    local platforms = {
        { 4.5, 0.0, 20.0, 1 }, { -4.5, 0.0, 20.0, 1 },
        { 0.0, 4.5, -15.0, 2 }, { 0.0, -4.5, -15.0, 2 },
        { 4.0, 2.4, 10.0, 3 }, { -4.0, 2.4, 10.0, 4 },
    }
    for _, p in ipairs(platforms) do
        wheel:Add_Point(Vec3(bx + p[1], by + p[2], 0.0), p[3], p[4], "chaos_platform")
    end
end

-- The floor under the boss that the view holding on it after its introduction shows (about 18.7 to
-- either side of it): the boss is met once every player stands there. Walls at the edges of that view
-- rise as it is met, so that no player walks out of the picture while the view holds on the boss (a
-- long while in this fight); the fight's nodes pass the floor within them.
local in_view = ENTITY_create("trigger", Vec3(bx, 129.0, 0.0), 0.0)
if Report_Missing(in_view, "meeting trigger") then
    in_view:Set_Size(28.0, 4.0)
    in_view:Set_Obj_Param("players_required", 2)
    in_view:Set_Obj_Param("event_id", "memory_arena_boss_in_view")
end
for _, dx in ipairs({ -17.5, 17.5 }) do
    local wall = ENTITY_create("invisible_wall", Vec3(bx + dx, 137.0, 0.0), 0.0)
    if Report_Missing(wall, "fight wall") then
        wall:Set_Obj_Param("event_id", "memory_arena_fight_walls")
        wall:Set_Size(1.6, 20.0)
    end
end

-- Before the fight the camera rides the arena's camera strip at height 133 and stops at its ends;
-- the boss takes the cameras once it is met.
SPAWNER_force_camera_bounds(-26, 133, 26, 147)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 133, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "memory_arena_walk",
})

-- Where the west gate counts the players before it (its door's half width 0.5 and four more on its
-- east side, as high as the door): the gameplay script hears when all of them stand there.
local before_west = ENTITY_create("trigger", Vec3(-33.5, 129.5, 0.0), 0.0)
if Report_Missing(before_west, "trigger before the west gate") then
    before_west:Set_Size(4.0, 5.0)
    before_west:Set_Obj_Param("players_required", 2)
    before_west:Set_Obj_Param("event_id", "memory_arena_before_west_gate")
end
