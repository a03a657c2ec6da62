-- Named places of the cellar (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 34.0, 0.0, 0.0 },
    portal_east = { 38.0, 0.0, 0.0 },
}

-- The cellar lies west of the objects hall: the players come in at its east end, facing west.
LEVEL_entry_point("any", Vec3(locators.entry_east[1], locators.entry_east[2], locators.entry_east[3]), -1)

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.objects_cellar: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- A breakable of the cellar: its kind, its scene, what it drops and the event it tells the level.
local function Breakable(x, y, what, kind, scene, reward, event)
    local breakable = ENTITY_create("breakable", Vec3(x, y, 0.0), 0.0)
    if Report_Missing(breakable, what) then
        if kind ~= nil then
            breakable:Set_Obj_Param("breakable_type", kind)
        end
        breakable:Set_Obj_Param("protoscene_name", scene)
        breakable:Set_Obj_Param("reward", reward)
        breakable:Set_Obj_Param("break_event_id", event)
    end
    return breakable
end

-- The gate back to the objects hall at the east end.
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], -6.0, 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
end

-- Two hoards of metas on the floor, in three rows the players walk through: one just inside the
-- entry, one past the bomb wall below the last vase. With the world's other two they are enough for
-- every meta reward (the last asks for 42), among them the map of the vases at 32, reached at the
-- second hoard in sight of the last vase. Each hoard unlocks a few rewards at a time, so that their
-- messages fit the HUD's queue of tips.
for hoard, east in ipairs({ 33.2, -13.2 }) do
    for meta = 1, 20 do
        local column, row = math.floor((meta - 1) / 3), (meta - 1) % 3
        local at = Vec3(east - 0.25 * column, -5.6 + 0.5 * row, 0.0)
        local collectable = ENTITY_create("collectable", at, 0.0)
        if Report_Missing(collectable, "meta " .. meta .. " of hoard " .. hoard) then
            collectable:Set_Obj_Param("item_type", ENUM_collectable.meta)
            collectable:Set_Obj_Param("item_id", "objects_cellar_meta_" .. hoard .. "_" .. meta)
        end
    end
end

-- Vases full of coins by the entry and on the east ledge.
Breakable(29.0, -6.0, "first vase", nil, "objects_cellar.vase", ENUM_reward.vase_goodies_drop, "objects_cellar_vase")
Breakable(19.0, -4.0, "second vase", nil, "objects_cellar.vase", ENUM_reward.vase_goodies_drop, "objects_cellar_vase")

-- Brittle stone that sword blows shatter piece by piece (a charged blow breaks it at once).
local brittle = Breakable(12.0, -6.0, "brittle stone", minimd5_from_hex("0xD7E8A4EA"), "objects_cellar.brittle_stone",
                          ENUM_reward.coin, "objects_cellar_brittle")
if brittle ~= nil then
    brittle:Set_Obj_Param("health", 2.0)
end

-- A wall that only a charged blow breaks.
Breakable(4.0, -6.0, "charge wall", "breakable_wall_charge", "objects_cellar.charge_wall", ENUM_reward.none,
          "objects_cellar_charge_wall")

-- A floor and a wall that only bombs break, each under a bomb turret that drops a bomb whenever a
-- player is near and its last bomb has burst.
Breakable(-6.0, -6.0, "bomb floor", "breakable_floor_bomb", "objects_cellar.bomb_floor", ENUM_reward.none,
          "objects_cellar_bomb_floor")
Breakable(-12.0, -6.0, "bomb wall", "breakable_wall_bomb", "objects_cellar.bomb_wall", ENUM_reward.none,
          "objects_cellar_bomb_wall")
for _, x in ipairs({ -6.0, -12.0 }) do
    local turret = ENTITY_create("turret", Vec3(x, 3.0, 0.0), 0.0)
    if Report_Missing(turret, "bomb turret") then
        turret:Set_Obj_Param("turret_type", "bomb_turret")
        turret:Set_Obj_Param("detect_radius", 14.0)
    end
end

-- Past the bomb wall, a last vase on the west ledge.
Breakable(-19.0, -4.0, "last vase", nil, "objects_cellar.vase", ENUM_reward.vase_goodies_drop, "objects_cellar_vase")

-- West of that ledge, at its height, a ledge of sandstone that crumbles under a player who stands
-- on it: it falls apart in three stages over two seconds and drops the player to the floor.
local crumbling = ENTITY_create("platform_normal", Vec3(-23.5, -4.25, 0.0), 0.0)
if Report_Missing(crumbling, "crumbling ledge") then
    crumbling:Set_Obj_Param("protoscene_name", "objects_cellar.crumbling_ledge")
    crumbling:Set_Obj_Param("is_breakable", true)
end

-- At the cellar's west end a lift platform with a ledge hook on its east edge, which it carries:
-- a player who jumps at the hook and hangs from it starts the lift (the trigger under the hook),
-- which rises with the player holding on, up to where the player climbs over onto it.
local hook_lift = ENTITY_create("platform_normal", Vec3(-31.0, -2.75, 0.0), 0.0)
if Report_Missing(hook_lift, "hook lift") then
    hook_lift:Set_Obj_Param("item_id", "objects_cellar_hook_lift")
    hook_lift:Add_Control_Node(Vec3(-31.0, -2.75, 0.0), 0.0, 1, "bottom", 0.0, 1, 0.0, 3.0)
    hook_lift:Add_Control_Node(Vec3(-31.0, 3.25, 0.0), 0.0, 2, "top", 0.0, 1, 0.0, 3.0)
    hook_lift:Set_Obj_Param("event_id", "objects_cellar_hook_lift")
    -- Up once, and it stays at the top.
    hook_lift:Set_Obj_Param("loop_mode", 3)
end
local lift_hook = ENTITY_create("ledge_hook", Vec3(-29.5, -2.5, 0.0), -1.5708)
if Report_Missing(lift_hook, "lift's ledge hook") then
    lift_hook:Set_Obj_Param("parent_id", "objects_cellar_hook_lift")
end
-- The trigger lies where a hanging player's shoulders are, above the head of one walking under the
-- lift.
local hanging = ENTITY_create("trigger", Vec3(-29.0, -3.25, 0.0), 0.0)
if Report_Missing(hanging, "hook lift trigger") then
    hanging:Set_Size(1.5, 0.7)
    hanging:Set_Obj_Param("event_id", "objects_cellar_hook_lift")
    -- The rising lift carries the player out of the trigger: that must not send the lift back.
    hanging:Set_Obj_Param("send_exit", false)
end

-- As the lift starts, a drifter crawls out of a hole in the floor east of it, under a loose rock
-- that the lift's start shakes down on it: a rock of the players' side, which breaks on an enemy
-- rather than passing through it.
local drifter_hole = ENTITY_create("entity_generator", Vec3(-26.0, -6.0, 0.0), 0.0)
if Report_Missing(drifter_hole, "drifter's hole") then
    drifter_hole:Set_Obj_Param("entity_id", "entities.drifter")
    drifter_hole:Set_Obj_Param("spawn_event_id", "objects_cellar_hook_lift")
    drifter_hole:Set_Obj_Param("keep_active", 1)
    drifter_hole:Set_Obj_Param("kills_required", 0)
    drifter_hole:Set_Obj_Param("check_overlap", false)
    drifter_hole:Set_Obj_Param("move_dir", 1.0)
end
local loose_rock = ENTITY_create("projectile", Vec3(-26.0, -2.5, 0.0), 3.1415927)
if Report_Missing(loose_rock, "loose rock") then
    loose_rock:Set_Obj_Param("protoscene_name", "levels.quarry_steps.rock")
    loose_rock:Set_Obj_Param("event_id", "objects_cellar_hook_lift")
    loose_rock:Set_Obj_Param("velocity", 9.0)
    loose_rock:Set_Obj_Param("angular_velocity", 4.0)
    loose_rock:Set_Obj_Param("physics_break", true)
    loose_rock:Set_Obj_Param("entity_align", 1)
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
-- The cellar stands on the golem arena's ground, whose west wall leaves a way in under it for that
-- arena's gate; the cellar has no gate there, so its wall is closed down to the ground.
local west_wall = ENTITY_create("invisible_wall", Vec3(-39.0, -4.0, 0.0), 0.0)
if Report_Missing(west_wall, "west wall") then
    west_wall:Set_Size(2.0, 4.0)
end

SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
