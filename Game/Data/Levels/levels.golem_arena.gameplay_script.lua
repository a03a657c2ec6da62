-- Level script of the golem arena: it notes its callbacks in the log, starts the music, and once the
-- golem is dead leaves the spider's key on the floor east of it, which opens the arena's east door.
local updates_noted = false
local GOLEM_DEFEATED = generate_minimd5("golem_defeated")
local key_dropped = false
-- The golem's waking (the battle begins), and the gate that stays shut from then to its death;
-- players who all stand before it then are set down on the floor east of it.
local GOLEM_AWAKE = minimd5_from_hex("0x28747036")
local gates = arena_gates("levels.golem_arena", "golem_arena_west_shut", "golem_arena_west_open",
                          { { portal = "portal_west", before = "golem_arena_before_west_gate",
                              aside = Vec3(-30.0, -5.7, 0.0) } })
local fighting = false
-- Where the key falls: on the floor between the golem and the east door, on the way a player takes.
local KEY_AT = Vec3(0.0, -5.0, 0.0)

function LEVEL_on_enter(entry)
    debug_log("levels.golem_arena: entered")
    arena_gates_enter(gates, entry)
    -- The sword is needed here; a game that starts in the arena has not been through the meadow.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.golem_arena: first update")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.golem_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    arena_gates_event(gates, flag, event)
    if flag and event == GOLEM_AWAKE and not fighting and not key_dropped then
        fighting = true
        debug_log("levels.golem_arena: the battle begins, the gates shut")
        arena_gates_shut(gates)
    end
    if flag and event == GOLEM_DEFEATED and not key_dropped then
        key_dropped = true
        fighting = false
        arena_gates_open(gates)
        debug_log("levels.golem_arena: the golem is dead, the gates open")
        -- A player who still holds the key from an earlier fall needs no second one.
        if PLAYER_has_boss_key(BOSS_KEY_03) then
            debug_log("levels.golem_arena: the golem is beaten, the spider's key is already held")
            return
        end
        local key = ENTITY_spawn_ex{ item_name = "collectable", position = KEY_AT,
                                     item_type = ENUM_collectable.boss_key_spider, item_id = "golem_arena_spider_key" }
        if key == nil then
            debug_log("levels.golem_arena: error: the spider's key could not be created")
            return
        end
        debug_log("levels.golem_arena: the golem is beaten, the spider's key lies on the floor")
    end
end
