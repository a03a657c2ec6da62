-- Bullet barrages of the sample world, one or more of each pattern; enemies and turrets name them.
-- Angles are in degrees, 0 points up and positive angles turn clockwise.

BARRAGE_DEF_begin()

-- A single aimed shot and its dark twin.
BARRAGE_DEF_add{ name = "shot_light", bullet_type = BULLET_SMALL, alignment = ALIGN_LIGHT, num_bullets = 1,
                 start_dir = DIR_PLAYER, move_speed = 6, lifetime = 4 }
BARRAGE_DEF_add{ name = "shot_dark", base_barrage = "shot_light", alignment = ALIGN_DARK }

-- Fans: five bullets over a 90 degree cone, centred on the firing direction, and a full ring.
BARRAGE_DEF_add{ name = "fan_light", bullet_type = BULLET_SMALL, alignment = ALIGN_LIGHT, num_bullets = 5,
                 dir_cone_size = 90, move_speed = 5, lifetime = 4 }
BARRAGE_DEF_add{ name = "ring_dark", bullet_type = BULLET_VERY_SMALL, alignment = ALIGN_DARK, num_bullets = 12,
                 dir_cone_size = 360, move_speed = 4, lifetime = 5 }

-- A wall of bullets side by side across the firing direction.
BARRAGE_DEF_add{ name = "spread_wall", bullet_type = BULLET_BIG, alignment = ALIGN_DARK, num_bullets = 6,
                 spread_size = 5, move_speed = 3, lifetime = 6 }

-- Curves: the outer bullets of the fan leave later, and a swirl whose bullets turn apart.
BARRAGE_DEF_add{ name = "curve_fan", base_barrage = "fan_light", num_bullets = 7, dir_cone_size = 120,
                 dir_cone_curve = 0.4 }
BARRAGE_DEF_add{ name = "swirl_light", bullet_type = BULLET_SMALL_NOTAIL, alignment = ALIGN_LIGHT, num_bullets = 5,
                 dir_cone_size = 60, ang_vel = 40, ang_vel_inc = ANG_VEL_SPREAD, move_speed = 4, lifetime = 4 }

-- Repeats: three waves half a second apart, sweeping a 60 degree cone.
BARRAGE_DEF_add{ name = "sweep_dark", bullet_type = BULLET_SMALL, alignment = ALIGN_DARK, num_bullets = 3,
                 dir_cone_size = 20, repeats = 3, repeats_delay = 0.5, repeats_cone_size = 60, move_speed = 6,
                 lifetime = 4 }

-- Events: bullets that slow down, then turn back toward the direction they were fired in.
BARRAGE_DEF_add{ name = "brake_turn", bullet_type = BULLET_SMALL, alignment = ALIGN_LIGHT, num_bullets = 4,
                 dir_cone_size = 80, move_speed = 7, lifetime = 5,
                 events_table = {
                     { event_type = BUL_EVENT_CHANGE_SPEED, when_t = 0.5, seconds = 0.3, speed = 1 },
                     { event_type = BUL_EVENT_CHANGE_DIR, when_t = 1.0, seconds = 0.5, target_dir = DIR_INITIAL },
                     { event_type = BUL_EVENT_CHANGE_SPEED, when_t = 1.5, seconds = 0.5, speed = 6 },
                 } }

-- A big bullet that bursts into a ring where it dies.
BARRAGE_DEF_add{ name = "burst_shell", bullet_type = BULLET_VERY_BIG, alignment = ALIGN_DARK, num_bullets = 1,
                 move_speed = 4, lifetime = 1.5,
                 events_table = {
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = ON_DEATH, base_barrage = "ring_dark",
                       alignment = ALIGN_PARENT },
                 } }

-- The swirl turned 20 degrees clockwise of whatever direction it is fired in; its bullets keep the
-- swirl's spread of turning rates.
BARRAGE_DEF_add{ name = "swirl_offset", base_barrage = "swirl_light", start_dir = 20, dir_is_relative = true }

-- A thin dark beam along the firing direction for a second; it stops at the first wall in its way.
BARRAGE_DEF_add{ name = "volley_beam", bullet_type = BEAM_THIN, alignment = ALIGN_DARK, num_bullets = 1,
                 move_speed = 30, lifetime = 1.0 }

-- A spawner: fires nothing itself, but a fan now, the offset swirl half a second later, a ring at one
-- second and a beam at one and a half.
BARRAGE_DEF_add{ name = "turret_volley", lifetime = 1.0,
                 events_table = {
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 0, base_barrage = "fan_light" },
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 0.5, base_barrage = "swirl_offset" },
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 1.0, base_barrage = "ring_dark" },
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 1.5, base_barrage = "volley_beam" },
                 } }

-- The light shooter's volley: the turret's, but its beam is aimed at the player, so that a wall
-- between them stops it short.
BARRAGE_DEF_add{ name = "aimed_beam", base_barrage = "volley_beam", start_dir = DIR_PLAYER }
BARRAGE_DEF_add{ name = "shooter_volley", lifetime = 1.0,
                 events_table = {
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 0, base_barrage = "fan_light" },
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 0.5, base_barrage = "swirl_offset" },
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 1.0, base_barrage = "ring_dark" },
                     { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = 1.5, base_barrage = "aimed_beam" },
                 } }

-- The player's focus beam: one beam that grows from the player and lives while the beam fires; the
-- beam attack keeps it aimed and ends it well within the lifetime (a beam of lifetime 0 ends at once).
BARRAGE_DEF_add{ name = "Player_Beam_Attack", bullet_type = BEAM_PLAYER, num_bullets = 1, move_speed = 60,
                 lifetime = 30 }

-- The stress room's orbit: a full ring of the most bullets a barrage holds, each turning on a small
-- circle through its turret for an hour (bullets of lifetime 0 would never expire but go undrawn),
-- clear of the floor and the players.
BARRAGE_DEF_add{ name = "bench_orbit", bullet_type = BULLET_VERY_SMALL, alignment = ALIGN_DARK, num_bullets = 512,
                 dir_cone_size = 360, move_speed = 1.5, ang_vel = 90, lifetime = 3600 }

-- The warder's beam: one dark beam from its cap toward the player, held while the warder fires it.
-- A beam ends when its lifetime is reached, so it outlives the warder's hold of a second and a half:
-- the warder lets it go.
BARRAGE_DEF_add{ name = "warder_beam", bullet_type = BEAM_THIN, alignment = ALIGN_DARK, num_bullets = 1,
                 move_speed = 30, lifetime = 2.0 }

-- The spider turret's shots, which the turret asks for by id: one long beam straight along its
-- barrel, neither side's (it is the players' weapon, and what it must touch is the spider's eye). The
-- turret ends its far shot after three seconds and its near one after five; the beams outlast both.
BARRAGE_DEF_add{ name = minimd5_from_hex("0x7874BD1B"), bullet_type = BEAM_BASIC, num_bullets = 1,
                 start_dir = DIR_INITIAL, move_speed = 60, lifetime = 10 }
BARRAGE_DEF_add{ name = minimd5_from_hex("0x2CFDC9DB"), bullet_type = BEAM_BASIC, num_bullets = 1,
                 start_dir = DIR_INITIAL, move_speed = 60, lifetime = 10 }

-- The spider's spit: one dark shot at the nearest player.
BARRAGE_DEF_add{ name = "spider_spit", bullet_type = BULLET_BIG, alignment = ALIGN_DARK, num_bullets = 1,
                 start_dir = DIR_PLAYER, move_speed = 6, lifetime = 4 }

-- The shaman's bolts: a fan of three shots at the nearest player, of the flow the shaman wears (it
-- swaps at every blink).
BARRAGE_DEF_add{ name = "shaman_bolts", bullet_type = BULLET_BIG, num_bullets = 3, start_dir = DIR_PLAYER,
                 dir_cone_size = 40, move_speed = 7, lifetime = 4 }

-- The shaman's barrage hands' beams, which the hands ask for by id, light and dark: one beam straight
-- down from the palm, held two seconds.
BARRAGE_DEF_add{ name = minimd5_from_hex("0x0119161C"), bullet_type = BEAM_SHAMAN, alignment = ALIGN_LIGHT,
                 num_bullets = 1, start_dir = DIR_INITIAL, move_speed = 30, lifetime = 2 }
BARRAGE_DEF_add{ name = minimd5_from_hex("0xB0652654"), bullet_type = BEAM_SHAMAN, alignment = ALIGN_DARK,
                 num_bullets = 1, start_dir = DIR_INITIAL, move_speed = 30, lifetime = 2 }

-- The flying boss's chase beam: one dark beam from under its belly, held for the whole second chase
-- (the boss ends it when the chase is over) and turned every frame by the boss's aim.
BARRAGE_DEF_add{ name = "dragon_chase_beam", bullet_type = BEAM_THIN, alignment = ALIGN_DARK, num_bullets = 1,
                 start_dir = DIR_INITIAL, move_speed = 30, lifetime = 30 }

BARRAGE_DEF_end()
