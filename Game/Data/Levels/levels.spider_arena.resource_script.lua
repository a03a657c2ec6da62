-- The spider arena's resources beyond its layers and scripts: the spider, its head, its eye beam's
-- lens and the players' turret, which asks for its scene by id.
add_resource(RES_PROTO, "entities.spider")
add_resource(RES_PROTO, "entities.spider_head")
add_resource(RES_PROTO, "entities.spider_beam")
add_resource(RES_PROTO, minimd5_from_hex("0x2F0475AC"))
-- The shaman's boss door, which the east gate becomes.
add_resource(RES_PROTO, "level_objects.bossdoor_shaman")
