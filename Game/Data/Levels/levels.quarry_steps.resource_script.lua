-- The quarry steps' resources beyond its layers and scripts: what its decorations show.
add_resource(RES_PROTO, "levels.quarry_steps.flag")
add_resource(RES_BLEND_ANIM, "levels.quarry_steps.flag_wave")
add_resource(RES_PARTICLE, "levels.quarry_steps.sparks")
-- The loose rock above the first step.
add_resource(RES_PROTO, "levels.quarry_steps.rock")
