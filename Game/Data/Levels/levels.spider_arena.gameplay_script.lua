-- Level script of the spider arena: it notes its callbacks in the log, starts the music, shuts the
-- west gate for the battle and, when the spider is dead, opens it again and leaves the shaman's key
-- before the east gate, the shaman's boss door, which that key alone opens (the spider itself starts
-- the battle once the players are in sight).
local SPIDER_DEFEATED = generate_minimd5("spider_defeated")
-- What a spider beaten before says when the arena is entered again.
local SPIDER_MET_AGAIN = minimd5_from_hex("0xF28F505D")
-- The west gate, shut from the battle's start to the spider's death; players who all stand before
-- it then are set down on the floor east of it.
local gates = arena_gates("levels.spider_arena", "spider_arena_west_shut", "spider_arena_west_open",
                          { { portal = "portal_west", before = "spider_arena_before_west_gate",
                              aside = Vec3(-30.0, -5.7, 0.0) } })
-- What the spider sends as the battle begins.
local SPIDER_BATTLE_PREPARE = minimd5_from_hex("0x71E5111E")
-- The turret's lamps: it puts both out after a near shot that left the spider alive; the arena
-- lights them again one at a time, the second re-arming the turret.
local LAMP_0_OUT = minimd5_from_hex("0x95B5C011")
local LAMP_0_LIGHT = minimd5_from_hex("0x5D6E986B")
local LAMP_1_LIGHT = minimd5_from_hex("0xF30C95C5")
local RELIGHT_FIRST_AFTER = 3.0
local RELIGHT_SECOND_AFTER = 4.5
local updates_noted = false
local beaten = false
-- Seconds since the lamps went out (nil while they burn), and how many are lit again since.
local lamps_out_for = nil
local lamps_relit = 0
-- Where the shaman's key falls: on the floor before the east gate, on the way a player takes.
local SHAMAN_KEY_AT = Vec3(30.0, -5.0, 0.0)

function LEVEL_on_enter(entry)
    debug_log("levels.spider_arena: entered")
    arena_gates_enter(gates, entry)
    -- The sword strikes the turret, and the dark flow takes in the spider's dark spit; a game that
    -- starts in the arena has not been through the levels that teach them.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_dark_flow }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.spider_arena: first update")
    end
    if lamps_out_for ~= nil and not beaten then
        lamps_out_for = lamps_out_for + dt
        if lamps_relit == 0 and lamps_out_for > RELIGHT_FIRST_AFTER then
            lamps_relit = 1
            EVENT_send(LAMP_0_LIGHT)
        elseif lamps_relit == 1 and lamps_out_for > RELIGHT_SECOND_AFTER then
            lamps_out_for = nil
            debug_log("levels.spider_arena: the turret's lamps are lit again")
            EVENT_send(LAMP_1_LIGHT)
        end
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.spider_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    arena_gates_event(gates, flag, event)
    if flag and event == LAMP_0_OUT and not beaten and lamps_out_for == nil then
        lamps_out_for = 0.0
        lamps_relit = 0
    end
    if flag and event == SPIDER_BATTLE_PREPARE and not beaten then
        debug_log("levels.spider_arena: the battle begins, the gates shut")
        arena_gates_shut(gates)
    end
    if flag and (event == SPIDER_DEFEATED or event == SPIDER_MET_AGAIN) and not beaten then
        beaten = true
        -- The east gate opens for the key it leaves.
        debug_log("levels.spider_arena: the spider is beaten, the east gate opens")
        arena_gates_open(gates)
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
