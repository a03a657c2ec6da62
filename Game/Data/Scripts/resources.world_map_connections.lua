-- The world map's lines between levels: the two levels of the world lie side by side.
world_map_connections = {
    { "levels.meadow_gate", "levels.quarry_steps" },
}
