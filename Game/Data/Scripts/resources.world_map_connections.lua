-- The world map's lines between levels: the selection moves along them from one teleporter to the
-- next. The levels of the world lie in a row, joined by their gates: the spider's arena after the golem's.
-- The shaman's arena lies above the spider's (its east gate climbs to it), the hub below the shaman's
-- (the beaten shaman sends the players down), the flying boss's arena east of the hub and the last
-- boss's arena east of the flying boss's.
set_map_node_connection{ level = "levels.meadow_gate", connection_right = "levels.quarry_steps" }
set_map_node_connection{ level = "levels.quarry_steps", connection_left = "levels.meadow_gate",
                         connection_right = "levels.hollow_camp" }
set_map_node_connection{ level = "levels.hollow_camp", connection_left = "levels.quarry_steps",
                         connection_right = "levels.golem_arena" }
set_map_node_connection{ level = "levels.golem_arena", connection_left = "levels.hollow_camp",
                         connection_right = "levels.spider_arena" }
set_map_node_connection{ level = "levels.spider_arena", connection_left = "levels.golem_arena",
                         connection_up = "levels.shaman_arena" }
set_map_node_connection{ level = "levels.shaman_arena", connection_right = "levels.spider_arena",
                         connection_down = "levels.ch0_hub2" }
set_map_node_connection{ level = "levels.ch0_hub2", connection_up = "levels.shaman_arena",
                         connection_right = "levels.dragon_arena" }
set_map_node_connection{ level = "levels.dragon_arena", connection_left = "levels.ch0_hub2",
                         connection_right = "levels.chaos_arena" }
set_map_node_connection{ level = "levels.chaos_arena", connection_left = "levels.dragon_arena" }
