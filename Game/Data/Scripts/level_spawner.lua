-- Spawner definitions shared by every level; the levels' own spawners follow the same shape.
SPAWNER_run_begin()

spawner_defs = {
    drifter = { definition = "entities.drifter", game_modes = "any", platforms = "any" },
}

SPAWNER_run_end()
