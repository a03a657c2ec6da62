-- The world map's lines between levels: the selection moves along them from one teleporter to the
-- next. The levels of the world lie in a row, joined by their gates: the spider's arena after the golem's.
set_map_node_connection{ level = "levels.meadow_gate", connection_right = "levels.quarry_steps" }
set_map_node_connection{ level = "levels.quarry_steps", connection_left = "levels.meadow_gate",
                         connection_right = "levels.hollow_camp" }
set_map_node_connection{ level = "levels.hollow_camp", connection_left = "levels.quarry_steps",
                         connection_right = "levels.golem_arena" }
set_map_node_connection{ level = "levels.golem_arena", connection_left = "levels.hollow_camp",
                         connection_right = "levels.spider_arena" }
set_map_node_connection{ level = "levels.spider_arena", connection_left = "levels.golem_arena" }
