-- The golem arena's resources beyond its layers and scripts: the spikes of the golem's wave, which
-- asks for its three spike scenes by id, and the staff and stones the golem carries.
add_resource(RES_PROTO, minimd5_from_hex("0xB0E33DFF"))
add_resource(RES_PROTO, minimd5_from_hex("0x32155A40"))
add_resource(RES_PROTO, minimd5_from_hex("0xD34E3EDE"))
add_resource(RES_PROTO, "entities.golem_weapon")
add_resource(RES_PROTO, "entities.golem_part")
add_resource(RES_PROTO, "entities.golem_core")
-- The spider's boss door, which the arena's east gate is.
add_resource(RES_PROTO, "level_objects.bossdoor_spider")
