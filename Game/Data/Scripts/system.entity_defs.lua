-- Entity definitions: the one moving entity of the world, a slow drifter.
entity_defs = {
    ["entities.drifter"] = { speed = 1.5, health = 1 },
}
