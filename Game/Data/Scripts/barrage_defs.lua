-- Bullet barrages: the world has no shooting enemies yet, so there are none.
barrage_defs = {}
