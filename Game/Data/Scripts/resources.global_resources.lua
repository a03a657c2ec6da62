-- Game-wide resources declared by script: the drifter's effect, under its own name.
add_resource(RES_PARTICLE, "fx.drifter_trail", "drifter_trail")
add_resource(RES_PROTO, "entities.drifter")
