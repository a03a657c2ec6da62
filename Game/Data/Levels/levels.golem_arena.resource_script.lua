-- The golem arena's resources beyond its layers and scripts: the spikes of the golem's wave, which
-- asks for its three spike scenes by id.
add_resource(RES_PROTO, minimd5_from_hex("0xB0E33DFF"))
add_resource(RES_PROTO, minimd5_from_hex("0x32155A40"))
add_resource(RES_PROTO, minimd5_from_hex("0xD34E3EDE"))
