-- Level script of the spider arena: it notes its callbacks in the log, starts the music, keeps the
-- east gate shut while the spider lives and, when the spider is dead, opens it and leaves the
-- shaman's key before it (the gate is the shaman's boss door; the spider itself starts the battle
-- once the players are in sight).
local SPIDER_DEFEATED = generate_minimd5("spider_defeated")
-- What a spider beaten before says when the arena is entered again.
local SPIDER_MET_AGAIN = minimd5_from_hex("0xF28F505D")
local EAST_OPEN = generate_minimd5("spider_arena_east_open")
local EAST_SHUT = generate_minimd5("spider_arena_east_shut")
local WEST_OPEN = generate_minimd5("spider_arena_west_open")
local WEST_SHUT = generate_minimd5("spider_arena_west_shut")
-- What the spider sends as the battle begins.
local SPIDER_BATTLE_PREPARE = minimd5_from_hex("0x71E5111E")
local updates_noted = false
local beaten = false
-- Where the shaman's key falls: on the floor before the east gate, on the way a player takes.
local SHAMAN_KEY_AT = Vec3(30.0, -5.0, 0.0)

function LEVEL_on_enter(entry)
    debug_log("levels.spider_arena: entered")
    -- The sword strikes the turret; a game that starts in the arena has not been through the meadow.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.spider_arena: first update")
        if not beaten then
            EVENT_send(EAST_SHUT)
        end
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.spider_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    if flag and event == SPIDER_BATTLE_PREPARE and not beaten then
        debug_log("levels.spider_arena: the battle begins, the gates shut")
        EVENT_send(WEST_SHUT)
    end
    if flag and (event == SPIDER_DEFEATED or event == SPIDER_MET_AGAIN) and not beaten then
        beaten = true
        debug_log("levels.spider_arena: the spider is beaten, the east gate opens")
        EVENT_send(EAST_OPEN)
        EVENT_send(WEST_OPEN)
        -- A player who still holds the key from an earlier visit needs no second one.
        if PLAYER_has_boss_key(BOSS_KEY_02) then
            return
        end
        if ENTITY_spawn_ex{ item_name = "collectable", position = SHAMAN_KEY_AT,
                            item_type = ENUM_collectable.boss_key_shaman, item_id = "spider_arena_shaman_key" } == nil then
            debug_log("levels.spider_arena: error: the shaman's key could not be created")
        end
    end
end
