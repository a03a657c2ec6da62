-- Named places of the last boss's arena (x, y, z): where the level is entered and left, the boss
-- and the turntable round it.
locators = {
    entry_west = { -34.0, 129.0, 0.0 },
    -- The gate stands under the west wall, so that a player walking in through it stops short of
    -- the west ledge's side.
    portal_west = { -40.0, 129.0, 0.0 },
    boss = { 0.0, 133.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.chaos_arena: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The gate back to the golem's arena, at the west end.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], 123.0, 0.0), 0.0)
if Report_Missing(west_gate, "west gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
    -- Shut from the meeting with the boss to the end of the story (the gameplay script).
    west_gate:Set_Obj_Param("enable_event_id", "chaos_arena_west_open")
    west_gate:Set_Obj_Param("disable_event_id", "chaos_arena_west_shut")
end

-- The boss floats above the middle of the floor; its wheel of nodes turns round it.
local bx, by = locators.boss[1], locators.boss[2]
local boss = ENTITY_create("entities.chaos", Vec3(bx, by, 0.0), 0.0)
if Report_Missing(boss, "boss") then
    -- The wheels the gameplay script plays before the last blow (its PHASES), which the boss's bar
    -- counts.
    boss:Set_Obj_Param("wheels", 1)
end

-- The turntable round the boss (the item id the boss finds it by) and the platforms it turns:
-- layers 1 and 2 while nodes are left, layers 3 and 4 between the phases. Its first point only
-- fills the placeholder that nothing turns.
local wheel = ENTITY_create("chaos_rotater", Vec3(bx, by, 0.0), 0.0)
if Report_Missing(wheel, "turntable") then
    wheel:Set_Obj_Param("item_id", minimd5_from_hex("0xACF9D94C"))
    wheel:Add_Point(Vec3(bx, by, 0.0), 0.0, 1, "chaos_platform")
    -- The platforms keep within 6 of the boss, so that their lowest pass stays clear of a player
    -- on the floor: one that dips to the floor carries off a player who catches its edge.
    local platforms = {
        { 5.5, 0.0, 20.0, 1 }, { -5.5, 0.0, 20.0, 1 },
        { 0.0, 5.5, -15.0, 2 }, { 0.0, -5.5, -15.0, 2 },
        { 5.0, 3.0, 10.0, 3 }, { -5.0, 3.0, 10.0, 4 },
    }
    for _, p in ipairs(platforms) do
        wheel:Add_Point(Vec3(bx + p[1], by + p[2], 0.0), p[3], p[4], "chaos_platform")
    end
end

-- The players' launch pads, one each, in the order the boss looks for them: hidden until the fight
-- starts, then each slides along the floor under its player and throws it up towards the nodes.
local pad_items = { "0x7413A4E4", "0x4B47C28D" }
for i, item in ipairs(pad_items) do
    local pad = ENTITY_create("launchpad", Vec3(-4.0 + 8.0 * (i - 1), 123.4, 0.0), 0.0)
    if Report_Missing(pad, "launch pad " .. i) then
        pad:Set_Obj_Param("item_id", minimd5_from_hex(item))
    end
end

-- The floor under the boss that the view holding on it after its introduction shows (about 18.7 to
-- either side of it): the boss is met once every player stands there, so that its beam holds them in
-- that view while it waits.
local in_view = ENTITY_create("trigger", Vec3(bx, 125.0, 0.0), 0.0)
if Report_Missing(in_view, "meeting trigger") then
    in_view:Set_Size(28.0, 4.0)
    in_view:Set_Obj_Param("players_required", 2)
    in_view:Set_Obj_Param("event_id", "chaos_arena_boss_in_view")
end

-- The ladder on the west ledge, up from the ledge's top to above the entry, which the boss takes
-- away once its fight begins: a player who walks onto it from the entry holds it.
local ladder = ENTITY_create("ladder", Vec3(-31.0, 128.0, 0.0), 0.0)
if Report_Missing(ladder, "ladder") then
    ladder:Set_Size(1.0, 8.0)
    ladder:Set_Obj_Param("item_id", minimd5_from_hex("0xECB3FFBC"))
end

-- The last gate's stations on the floor west of the fight, where the players come down: a
-- checkpoint, a health shrine and a teleporter station.
local checkpoint = ENTITY_create("checkpoint", Vec3(-26.0, 123.0, 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "chaos_arena_checkpoint")
end
local shrine = ENTITY_create("shrine", Vec3(-22.0, 123.0, 0.0), 0.0)
if Report_Missing(shrine, "health shrine") then
    shrine:Set_Obj_Param("item_id", "chaos_arena_shrine")
    shrine:Set_Obj_Param("health_mode", true)
end
local teleporter = ENTITY_create("teleporter", Vec3(-18.0, 123.0, 0.0), 0.0)
if Report_Missing(teleporter, "teleporter") then
    teleporter:Set_Obj_Param("item_id", "chaos_arena_teleporter")
end

-- Before the fight the camera rides the arena's camera strip at height 129 and stops at its ends;
-- the boss takes the cameras once it is met.
SPAWNER_force_camera_bounds(-26, 129, 26, 143)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 129, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "chaos_arena_walk",
})

-- Where the west gate counts the players before it (its door's half width 0.5 and four more on its
-- east side, as high as the door): the gameplay script hears when all of them stand there.
local before_west = ENTITY_create("trigger", Vec3(-37.5, 125.5, 0.0), 0.0)
if Report_Missing(before_west, "trigger before the west gate") then
    before_west:Set_Size(4.0, 5.0)
    before_west:Set_Obj_Param("players_required", 2)
    before_west:Set_Obj_Param("event_id", "chaos_arena_before_west_gate")
end
