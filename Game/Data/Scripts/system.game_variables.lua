-- Saved world variables.
SERIALIZED_GLOBAL_define_bool("quarry_gate_open", false)
SERIALIZED_GLOBAL_define_int("meadow_visits", 0)
