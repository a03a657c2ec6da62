-- The last boss's arena's resources beyond its layers and scripts: the explosions of the boss's
-- death (the boss and its parts are among the game-wide resources).
add_resource(RES_PARTICLE, minimd5_from_hex("0x4BCC5C5D"))
