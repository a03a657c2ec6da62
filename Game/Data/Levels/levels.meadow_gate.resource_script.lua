-- The meadow gate's resources beyond its layers and scripts: what its decorations show (the flag,
-- the sparks and the boards behind its signs).
add_resource(RES_PROTO, "levels.meadow_gate.flag")
add_resource(RES_BLEND_ANIM, "levels.meadow_gate.flag_wave")
add_resource(RES_PARTICLE, "levels.meadow_gate.sparks")
add_resource(RES_PROTO, "levels.sign_board")
