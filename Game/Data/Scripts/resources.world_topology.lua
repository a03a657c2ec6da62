-- The world: three levels in a row, each joined to the next both ways through their gates (each
-- connection names the gate the players arrive through); the game starts in the first.
reset_level_list()
game_levels_begin()

define_level("levels.meadow_gate", "<ungrouped>", 414, "meadow_haze")
define_level("levels.quarry_steps", "<ungrouped>", 414, "quarry_dust")
define_level("levels.golem_arena", "<ungrouped>", 414, "quarry_dust")

define_connection("levels.meadow_gate", "portal_east", "levels.quarry_steps", "portal_west")
define_connection("levels.quarry_steps", "portal_west", "levels.meadow_gate", "portal_east")
define_connection("levels.quarry_steps", "portal_east", "levels.golem_arena", "portal_west")
define_connection("levels.golem_arena", "portal_west", "levels.quarry_steps", "portal_east")

game_levels_end()

set_startup_level("levels.meadow_gate")
