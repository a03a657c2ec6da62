-- Named places of the quarry steps (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_west = { 0.0, 0.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

-- Decorations: the flag waving left of the steps, sparks rising right of them, the wind between.
SPAWNER_create_decoration(DECO_SCENE, {
    node_name_md5 = "quarry_steps_flag", asset_md5 = "levels.quarry_steps.flag",
    blend_asset_md5 = "levels.quarry_steps.flag_wave", spawn_transform = ENGINE_transform(Vec3(-10, 0, 0)),
    activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_PARTICLE, {
    node_name_md5 = "quarry_steps_sparks", asset_md5 = "levels.quarry_steps.sparks",
    spawn_transform = ENGINE_transform(Vec3(10, -6, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})
SPAWNER_create_decoration(DECO_AUDIO_POINT, {
    node_name_md5 = "quarry_steps_wind", asset_md5 = "amb_wind_loop",
    spawn_transform = ENGINE_transform(Vec3(0, 2, 0)), activation_type = DECO_ACTIVATE_ALWAYS,
})
