-- The shaman arena's resources beyond its layers and scripts: the shaman's hand, which the game asks
-- for by two ids (the shaman itself is among the game-wide resources, as every actor's figure is).
add_resource(RES_PROTO, minimd5_from_hex("0x8365D2A9"))
add_resource(RES_PROTO, minimd5_from_hex("0xE3C50B93"))
