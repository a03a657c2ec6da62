-- The flying boss's arena's resources beyond its layers and scripts: the boss and its hit nodes.
add_resource(RES_PROTO, "entities.dragon")
add_resource(RES_PROTO, "entities.dragon_node")
