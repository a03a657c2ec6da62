-- The world: nine levels in a row, each joined to the next through their gates, both ways but for
-- the shaman's arena, which its boss leaves one way (each connection names the gate the players
-- arrive through); the game starts in the first. They form five chapters, one after the other:
-- the fields (the meadow gate and the quarry steps), the hollow (the hollow camp and the golem's
-- arena), the under-ways (the spider's and the shaman's arenas), the heights (the hub below the
-- shaman's arena and the flying boss's arena) and the last gate (the last boss's arena). The menus
-- know chapters by seven fixed group ids; these are groups 1 to 5 ("chapter_name_1" to
-- "chapter_name_5"), so that entering each in a story game discovers its region and opens arcade
-- chapters 0 to 4.
local chapter_fields = minimd5_from_hex("0x3A692C8C")
local chapter_hollow = minimd5_from_hex("0x65CAA379")
local chapter_under = minimd5_from_hex("0x498D745C")
local chapter_heights = minimd5_from_hex("0x4EC2FCE6")
local chapter_last = minimd5_from_hex("0xA4AAD355")
local boss_rooms = minimd5_from_hex("0xF33B52F0")
reset_level_list()
game_levels_begin()

-- Their names on the maps and loading titles: 404-407 `level_name_start_1` to `level_name_start_4`.
define_level("levels.meadow_gate", chapter_fields, 404, "meadow_haze")
define_level("levels.quarry_steps", chapter_fields, 405, "quarry_dust")
define_level("levels.hollow_camp", chapter_hollow, 406, "hollow_dusk")
define_level("levels.golem_arena", chapter_hollow, 407, "hollow_dusk")

define_connection("levels.meadow_gate", "portal_east", "levels.quarry_steps", "portal_west")
define_connection("levels.quarry_steps", "portal_west", "levels.meadow_gate", "portal_east")
define_connection("levels.quarry_steps", "portal_east", "levels.hollow_camp", "portal_west")
define_connection("levels.hollow_camp", "portal_west", "levels.quarry_steps", "portal_east")
define_connection("levels.hollow_camp", "portal_east", "levels.golem_arena", "portal_west")
define_connection("levels.golem_arena", "portal_west", "levels.hollow_camp", "portal_east")
-- The spider's arena, east of the golem's behind the golem arena's boss door (409
-- `level_name_under_2`).
define_level("levels.spider_arena", chapter_under, 409, "under_gloom")
define_connection("levels.golem_arena", "portal_east", "levels.spider_arena", "portal_west")
define_connection("levels.spider_arena", "portal_west", "levels.golem_arena", "portal_east")
-- The shaman's arena, east of the spider's (410 `level_name_under_3`). It has no gate on: beaten,
-- the shaman itself sends the players down to the hub below (411 `level_name_under_4`), whose east
-- gate leads to the flying boss's arena.
define_level("levels.shaman_arena", chapter_under, 410, "under_gloom")
define_connection("levels.spider_arena", "portal_east", "levels.shaman_arena", "portal_west")
define_connection("levels.shaman_arena", "portal_west", "levels.spider_arena", "portal_east")
define_level("levels.ch0_hub2", chapter_heights, 411, "heights_ember")
-- The flying boss's arena, east of the hub (412 `level_name_under_5`).
define_level("levels.dragon_arena", chapter_heights, 412, "heights_ember")
define_connection("levels.ch0_hub2", "portal_east", "levels.dragon_arena", "portal_west")
define_connection("levels.dragon_arena", "portal_west", "levels.ch0_hub2", "portal_east")
-- The last boss's arena, east of the flying boss's: the world's final fight (413
-- `level_name_under_6`).
define_level("levels.chaos_arena", chapter_last, 413, "chaos_storm")
define_connection("levels.dragon_arena", "portal_east", "levels.chaos_arena", "portal_west")
define_connection("levels.chaos_arena", "portal_west", "levels.dragon_arena", "portal_east")

-- The remembered arena (380 `level_name_eternal_1`, a name of its own beside the last arena's it
-- remembers), a memory of the last boss behind the hub's west gate: a boss room, so it loads under
-- the boss rooms' picture and title and belongs to no chapter (entering it leaves the regions, the
-- arcade chapters and the latest chapter as they were). Its script ends the memory by sending the
-- players back to the hub; its own west gate leads there too until the boss is met.
define_level("levels.memory_arena", boss_rooms, 380, "chaos_storm")
define_connection("levels.ch0_hub2", "portal_west", "levels.memory_arena", "portal_west")
define_connection("levels.memory_arena", "portal_west", "levels.ch0_hub2", "portal_west")

-- The trial rooms, each under its own name, which is also its leaderboard's: the quarry's trial
-- (374 `level_name_challenge_room_1`), the stepping stones (375 `level_name_challenge_room_2`), the
-- crowded hall (376 `level_name_challenge_room_3`), the gates of flow (377
-- `level_name_challenge_room_4`) and the tower (378 `level_name_challenge_room_5`). They belong to
-- no chapter; the world reaches each through a challenge teleporter, the co-op trial menu once
-- that teleporter has unlocked it.
define_level("levels.quarry_trial", "<ungrouped>", 374, "quarry_dust")
define_level("levels.stepping_stones", "<ungrouped>", 375, "quarry_dust")
define_level("levels.crowded_hall", "<ungrouped>", 376, "quarry_dust")
define_level("levels.flow_gates", "<ungrouped>", 377, "quarry_dust")
define_level("levels.tower", "<ungrouped>", 378, "quarry_dust")

-- The objects hall (386 `level_name_grove_1`, "The Hall of Things"), west of the meadow gate
-- through its west gate: the level objects the other levels leave out, met one after the other. It
-- belongs to no chapter, so that the chapters' runs and regions stay as they are.
define_level("levels.objects_hall", "<ungrouped>", 386, "meadow_haze")
define_connection("levels.meadow_gate", "portal_west", "levels.objects_hall", "portal_east")
define_connection("levels.objects_hall", "portal_east", "levels.meadow_gate", "portal_west")

-- The objects cellar (408 `level_name_under_1`, "The Cellar"), west of the objects hall through its
-- west gate, behind the invisible wall that the hall's west switch lifts: the things that break.
define_level("levels.objects_cellar", "<ungrouped>", 408, "cellar_damp")
define_connection("levels.objects_hall", "portal_west", "levels.objects_cellar", "portal_east")
define_connection("levels.objects_cellar", "portal_east", "levels.objects_hall", "portal_west")

-- The benchmark's stress room (379 `level_name_debug`, "The Stress Room"), reached only by starting
-- the program in it.
define_level("levels.bench_stress", "<ungrouped>", 379, "quarry_dust")

game_levels_end()

-- The five trial rooms. A room's slot is its leaderboard's: boards 0 to 4 are named, in this order,
-- after the gates of flow, the stepping stones, the quarry's trial, the tower and the crowded hall,
-- so each room stands in the slot of the board that bears its name. A room's teleporter unlocks bit
-- 32 + slot of the global unlocks, the bit the menu's line of that slot is enabled by (bits 0-31 are
-- the arcade chapters'). The time limits: 40 seconds through the two gates, 30 over the stones, 45
-- through the quarry's wardens, 30 up the tower and 60 to clear the hall.
set_coop_room_level(0, "levels.flow_gates", 32, 40.0)
set_coop_room_level(1, "levels.stepping_stones", 33, 30.0)
set_coop_room_level(2, "levels.quarry_trial", 34, 45.0)
set_coop_room_level(3, "levels.tower", 35, 30.0)
set_coop_room_level(4, "levels.crowded_hall", 36, 60.0)

-- Each chapter is an arcade chapter, played from its first level against the clock: the fields
-- from the meadow gate against five minutes, the hollow from the camp against four, the under-ways
-- from the spider's arena against four, the heights from the hub against five and the last gate in
-- the last boss's arena against ten (its fight alone lasts some eight).
set_arcade_chapter_level(0, "levels.meadow_gate", 300.0)
set_arcade_chapter_level(1, "levels.hollow_camp", 240.0)
set_arcade_chapter_level(2, "levels.spider_arena", 240.0)
set_arcade_chapter_level(3, "levels.ch0_hub2", 300.0)
set_arcade_chapter_level(4, "levels.chaos_arena", 600.0)

set_startup_level("levels.meadow_gate")
