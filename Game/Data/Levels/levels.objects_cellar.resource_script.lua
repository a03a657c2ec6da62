-- The cellar's resources beyond its layers and scripts: the scenes of its breakables and of its
-- crumbling ledge, which they name themselves. (The bomb turrets' and the bombs' scenes are global
-- resources: turrets and enemies look for theirs there.)
add_resource(RES_PROTO, "objects_cellar.vase")
add_resource(RES_PROTO, "objects_cellar.brittle_stone")
add_resource(RES_PROTO, "objects_cellar.charge_wall")
add_resource(RES_PROTO, "objects_cellar.bomb_wall")
add_resource(RES_PROTO, "objects_cellar.bomb_floor")
add_resource(RES_PROTO, "objects_cellar.crumbling_ledge")
-- The loose rock over the drifter's hole is the quarry's.
add_resource(RES_PROTO, "levels.quarry_steps.rock")
