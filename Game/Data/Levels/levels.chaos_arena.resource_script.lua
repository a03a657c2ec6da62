-- The last boss's arena's resources beyond its layers and scripts: the two rings that turn about
-- the boss, which asks for them by id.
add_resource(RES_PROTO, minimd5_from_hex("0xC626C589"))
add_resource(RES_PROTO, minimd5_from_hex("0x540FFA6F"))
