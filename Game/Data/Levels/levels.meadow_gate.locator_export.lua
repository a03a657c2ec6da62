-- Named places of the meadow gate (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_east = { 30.0, 0.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

-- Decorations: the flag waving left of the blocks, sparks rising right of them, the wind between.
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "meadow_gate_flag", asset_md5 = "levels.meadow_gate.flag",
    blend_asset_md5 = "levels.meadow_gate.flag_wave", spawn_transform = ENGINE_transform(Vec3(-10, 0, 0)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_PARTICLE, {
    node_name_md5 = "meadow_gate_sparks", asset_md5 = "levels.meadow_gate.sparks",
    spawn_transform = ENGINE_transform(Vec3(10, -6, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_AUDIO_POINT, {
    node_name_md5 = "meadow_gate_wind", asset_md5 = "amb_wind_loop",
    spawn_transform = ENGINE_transform(Vec3(0, 2, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})

-- The drifter's generator: one drifter at a time, released at once on the ground right of the red
-- block; it crawls west, up over the block and on along the ground.
local drifter_generator = ENTITY_create("entity_generator", Vec3(-2.0, -6.0, 0.0), 0.0)
if drifter_generator == nil then
    SPAWNER_error("levels.meadow_gate: the drifter's generator could not be created")
else
    drifter_generator:Set_Obj_Param("entity_id", "entities.drifter")
    drifter_generator:Set_Obj_Param("keep_active", 1)
    drifter_generator:Set_Obj_Param("spawn_interval", 0.0)
    drifter_generator:Set_Obj_Param("kills_required", 0)
    drifter_generator:Set_Obj_Param("check_overlap", false)
end
