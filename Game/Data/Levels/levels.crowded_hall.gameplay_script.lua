-- Level script of the crowded hall, a trial room: the gate before the goal opens once no enemy of
-- the hall is left standing. It notes its callbacks and the gate in the log and starts the music.
-- The trial's clock and its end are the game's: the goal at the east end or the time running out.
local cleared = generate_minimd5("crowded_hall_cleared")
local gate_open = false

function LEVEL_on_enter(entry)
    debug_log("levels.crowded_hall: entered")
    -- The hall's wardens are the quarry trial's pacer and stalker: its players come as well armed
    -- as the trial's, with the sword, the light flow and the dash.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_power_dash }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
    if not gate_open and ENTITY_get_enemy_count() == 0 then
        gate_open = true
        debug_log("levels.crowded_hall: every enemy beaten, the gate opens")
        EVENT_send(cleared)
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.crowded_hall: left")
end

function LEVEL_on_event(flag, sender, event)
end
