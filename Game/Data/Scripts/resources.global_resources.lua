-- Game-wide resources declared by script: the drifter's effect, under its own name, and the scenes
-- of the drifter and of the level objects.
add_resource(RES_PARTICLE, "fx.drifter_trail", "drifter_trail")
add_resource(RES_PROTO, "entities.drifter")
add_resource(RES_PROTO, "objects.door")
add_resource(RES_PROTO, "objects.switch")
add_resource(RES_PROTO, "objects.platform")
add_resource(RES_PROTO, "objects.platform_light")
add_resource(RES_PROTO, "objects.launchpad")
add_resource(RES_PROTO, "objects.spikes")
