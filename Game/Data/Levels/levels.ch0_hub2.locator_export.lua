-- Named places of the hub below the shaman's arena (x, y, z): where the players arrive from the
-- shaman, the memory's gate behind them at the west end, its checkpoint, its shrine and teleporter
-- station, two wardens and a launch pad, and its gate on to the last boss's arena at the east end.
locators = {
    entry_west = { -30.0, 0.0, 0.0 },
    checkpoint = { -24.0, -6.0, 0.0 },
    portal_west = { -36.0, -6.0, 0.0 },
    portal_east = { 38.0, -6.0, 0.0 },
}

-- Where the players arrive when they do not come through a portal (the beaten shaman sends them
-- here): its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.ch0_hub2: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The checkpoint by the way in: a player who falls further on starts again here.
local checkpoint = ENTITY_create("checkpoint", Vec3(locators.checkpoint[1], locators.checkpoint[2], 0.0), 0.0)
if Report_Missing(checkpoint, "checkpoint") then
    checkpoint:Set_Obj_Param("item_id", "ch0_hub2_checkpoint")
end

-- The heights' stations on the way east: a health shrine and a teleporter station.
local shrine = ENTITY_create("shrine", Vec3(-4.0, -6.0, 0.0), 0.0)
if Report_Missing(shrine, "health shrine") then
    shrine:Set_Obj_Param("item_id", "ch0_hub2_shrine")
    shrine:Set_Obj_Param("health_mode", true)
end
local teleporter = ENTITY_create("teleporter", Vec3(6.0, -6.0, 0.0), 0.0)
if Report_Missing(teleporter, "teleporter") then
    teleporter:Set_Obj_Param("item_id", "ch0_hub2_teleporter")
end

-- Two of the hollow's wardens hold the hub's floor: a turncoat west of the shrine and a warder east of
-- the teleporter, with a health pack past the turncoat and another before the warder, for both wear
-- a player down. East of the warder a launch pad, to dash on towards the gate.
local pickups = {
    { -9.0, -5.2, "ch0_hub2_health_1" },
    { 11.0, -5.2, "ch0_hub2_health_2" },
}
for _, pickup in ipairs(pickups) do
    local collectable = ENTITY_create("collectable", Vec3(pickup[1], pickup[2], 0.0), 0.0)
    if Report_Missing(collectable, "health pack " .. pickup[3]) then
        collectable:Set_Obj_Param("item_type", ENUM_collectable.health_pack)
        collectable:Set_Obj_Param("item_id", pickup[3])
    end
end
-- A patch of thorns on the floor past the launch pad, where the dash comes down: it hurts and slows a
-- player walking through it.
local thorns = ENTITY_create("damage", Vec3(31.0, -5.5, 0.0), 0.0)
if Report_Missing(thorns, "thorns") then
    thorns:Set_Size(1.0, 1.0)
    thorns:Set_Obj_Param("is_spikes", true)
end
Report_Missing(ENTITY_create("entities.turncoat", Vec3(-12.0, -6.0, 0.0), 0.0), "turncoat")
Report_Missing(ENTITY_create("entities.warder", Vec3(18.0, -6.0, 0.0), 0.0), "warder")
Report_Missing(ENTITY_create("launchpad", Vec3(26.0, -6.0, 0.0), 0.0), "launch pad")

-- The memory's gate at the west end, just behind where the players arrive: a memory stone that
-- leads into the remembered arena (a memory of the last boss), from which the players come back here.
local west_gate = ENTITY_create("transition", Vec3(locators.portal_west[1], locators.portal_west[2], 0.0), 0.0)
if Report_Missing(west_gate, "memory gate") then
    west_gate:Set_Obj_Param("item_id", "portal_west")
    west_gate:Set_Obj_Param("dir", 0)
end

-- The gate on to the last boss's arena at the east end.
local east_gate = ENTITY_create("transition", Vec3(locators.portal_east[1], locators.portal_east[2], 0.0), 0.0)
if Report_Missing(east_gate, "east gate") then
    east_gate:Set_Obj_Param("item_id", "portal_east")
    east_gate:Set_Obj_Param("dir", 1)
end

-- The camera rides the hub's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "ch0_hub2_walk",
})
