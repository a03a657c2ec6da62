-- The benchmark's stress room (x, y, z): the player enters in the middle of the arena's floor, under
-- a full screen of everything the game keeps in its tables. Alive together once the turrets have
-- fired: 1,024 entities, 4,096 bullets and 512 collision objects, each table's capacity. The counts
-- below fill them exactly, with what the game itself adds to the level: the player takes no entity
-- slot but four collision objects (its body, head sensor and two attack boxes), so the room is
-- measured with one player.
locators = {
    entry = { 0.0, -5.0, 0.0 },
}

LEVEL_entry_point("any", Vec3(locators.entry[1], locators.entry[2], locators.entry[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.bench_stress: the " .. what .. " could not be created")
    end
    return object ~= nil
end

local turret_count = 8
local walker_count = 32
local coin_count = 412
local filler_count = 572

-- Bullets: eight turrets in a row above the floor, each firing once a ring of 512 bullets that
-- circle for ever about it (8 x 512 = 4,096).
for i = 1, turret_count do
    local turret = ENTITY_create("turret", Vec3(-10.5 + 3.0 * (i - 1), 3.0, 0.0), 0.0)
    if Report_Missing(turret, string.format("turret %d", i)) then
        turret:Set_Obj_Param("barrage_id", "bench_orbit")
        turret:Set_Obj_Param("visual_type", 0)
        turret:Set_Obj_Param("detect_radius", 1000.0)
        turret:Set_Obj_Param("shoot_interval", 0.01)
        turret:Set_Obj_Param("shoot_times", 1)
    end
end

-- Walkers patrolling the floor on both sides of the players (three collision objects each).
for i = 1, walker_count do
    local side = (i % 2 == 0) and 1.0 or -1.0
    local x = side * (5.0 + 8.0 * math.floor((i - 1) / 2) / (walker_count / 2))
    Report_Missing(ENTITY_create("entities.walker", Vec3(x, -6.0, 0.0), 0.0), string.format("walker %d", i))
end

-- Coins in a grid over the screen above the players' heads (one collision object each).
local columns = 39
for i = 0, coin_count - 1 do
    local x = -13.3 + 0.7 * (i % columns)
    local y = -1.4 + 0.7 * math.floor(i / columns)
    local coin = ENTITY_create("collectable", Vec3(x, y, 0.0), 0.0)
    if Report_Missing(coin, string.format("coin %d", i)) then
        coin:Set_Obj_Param("item_type", ENUM_collectable.coin)
        coin:Set_Obj_Param("item_id", string.format("bench_stress_coin_%d", i))
    end
end

-- The rest of the entity table: triggers without a box, updated every step but colliding with
-- nothing.
for i = 1, filler_count do
    local x = -13.0 + 26.0 * (i - 1) / filler_count
    Report_Missing(ENTITY_create("trigger", Vec3(x, 8.0, 0.0), 0.0), string.format("trigger %d", i))
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, -10, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
