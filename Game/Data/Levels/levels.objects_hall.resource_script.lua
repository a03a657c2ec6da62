-- The hall's resources beyond its layers and scripts: the scenes that the generator tree, the shake
-- generator's pod and the energy balls ask for by id, and the rain's boulders. (The buttons', the
-- breakable block's, the hidden area's and the flow-activated platforms' scenes are global
-- resources: those objects look for them there.)
add_resource(RES_PROTO, minimd5_from_hex("0x8F6457C2"))
add_resource(RES_PROTO, minimd5_from_hex("0xE699A3A9"))
add_resource(RES_PROTO, minimd5_from_hex("0xBB4BB37B"))
add_resource(RES_PROTO, "level_objects.boulder_a")
add_resource(RES_PROTO, "level_objects.boulder_b")
add_resource(RES_PROTO, "level_objects.boulder_c")
