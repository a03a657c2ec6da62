-- Full-screen effect control: no scripted effects in this world.
shader_effects = {}
