-- The last boss's arena's resources beyond its layers and scripts: the bursts of the boss's death,
-- its own and its platforms' (the boss and its parts are among the game-wide resources).
add_resource(RES_PARTICLE, minimd5_from_hex("0x4BCC5C5D"))
add_resource(RES_PARTICLE, "BossChaosPlatformBreak")
