-- Editor presets of the full-screen effects: none.
effect_presets = {}
