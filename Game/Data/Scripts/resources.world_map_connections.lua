-- The world map's lines between levels: the three levels of the world lie in a row.
world_map_connections = {
    { "levels.meadow_gate", "levels.quarry_steps" },
    { "levels.quarry_steps", "levels.golem_arena" },
}
