-- The hollow camp's resources beyond its layers and scripts: the board behind its sign.
add_resource(RES_PROTO, "levels.sign_board")
