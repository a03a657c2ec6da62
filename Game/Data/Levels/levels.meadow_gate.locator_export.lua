-- Named places of the meadow gate (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_east = { 30.0, 0.0, 0.0 },
}

-- The drifter's generator: one drifter at a time, released at once, floating back and forth
-- above the red block between (-10, 1) and (-2, 1).
local drifter_generator = ENTITY_create("entity_generator", Vec3(-10.0, 1.0, 0.0), 0.0)
if drifter_generator == nil then
    SPAWNER_error("levels.meadow_gate: the drifter's generator could not be created")
else
    drifter_generator:Set_Obj_Param("entity_id", "entities.drifter")
    drifter_generator:Set_Obj_Param("keep_active", 1)
    drifter_generator:Set_Obj_Param("spawn_interval", 0.0)
    drifter_generator:Set_Obj_Param("kills_required", 0)
    drifter_generator:Set_Obj_Param("check_overlap", false)
    drifter_generator:Set_Obj_Param("loop_mode", ENUM_loop_mode.back_and_forth)
    drifter_generator:Add_Control_Node(Vec3(-10.0, 1.0, 0.0), 0.0, 1, "drift_west", 0.5, ENUM_adjust_mode.linear, 0.0, 0.0)
    drifter_generator:Add_Control_Node(Vec3(-2.0, 1.0, 0.0), 0.0, 2, "drift_east", 0.5, ENUM_adjust_mode.linear, 0.0, 0.0)
end
