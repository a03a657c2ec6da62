-- Level script of the shaman arena: it notes its callbacks in the log, starts the music, and says
-- when the shaman is dead (the shaman itself starts the battle once the players are in sight).
local SHAMAN_DEFEATED = generate_minimd5("shaman_defeated")
-- What the shaman sends as the battle begins, and the gate shut from then to its death; players who
-- all stand before it then are set down on the floor east of it.
local SHAMAN_START = minimd5_from_hex("0x87902D7C")
local gates = arena_gates("levels.shaman_arena", "shaman_arena_west_shut", "shaman_arena_west_open",
                          { { portal = "portal_west", before = "shaman_arena_before_west_gate",
                              aside = Vec3(-30.0, -5.7, 0.0) } })
-- The walls that keep the fight inside the camera's held view: down (sent), up (sent with false);
-- they rise once the battle has begun and every player is on the floor between them.
local FIGHT_WALLS = generate_minimd5("shaman_arena_fight_walls")
local FIGHT_FLOOR = generate_minimd5("shaman_arena_fight_floor")
local battle_begun = false
local all_on_floor = false
local walls_up = false
local updates_noted = false
local beaten = false

function LEVEL_on_enter(entry)
    debug_log("levels.shaman_arena: entered")
    arena_gates_enter(gates, entry)
    EVENT_send(FIGHT_WALLS)
    -- The sword strikes the shaman, and down the pit, where it takes a flow, only a blow of the other
    -- flow hurts it. A game that starts in the arena has not been through the levels that teach them.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_dark_flow }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.shaman_arena: first update")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.shaman_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    arena_gates_event(gates, flag, event)
    if flag and event == SHAMAN_START and not beaten then
        debug_log("levels.shaman_arena: the battle begins, the gates shut")
        arena_gates_shut(gates)
        battle_begun = true
    end
    if event == FIGHT_FLOOR then
        all_on_floor = flag
    end
    if battle_begun and all_on_floor and not walls_up and not beaten then
        walls_up = true
        debug_log("levels.shaman_arena: the fight's walls rise")
        EVENT_send(FIGHT_WALLS, false)
    end
    if flag and event == SHAMAN_DEFEATED and not beaten then
        beaten = true
        arena_gates_open(gates)
        EVENT_send(FIGHT_WALLS)
        debug_log("levels.shaman_arena: the shaman is beaten")
    end
end
