-- Level script of the gates of flow, a trial room: it gives the players both flows, notes in the log
-- which gate opened, and starts the music. The trial's clock and its end are the game's: the goal
-- at the east end or the time running out.
local light_gate = generate_minimd5("flow_gates_light")
local dark_gate = generate_minimd5("flow_gates_dark")

function LEVEL_on_enter(entry)
    debug_log("levels.flow_gates: entered")
    -- Each gate opens only to its own flow: the players need both, and the sword. The light comes
    -- last, so that they enter in it, the flow of the first gate.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_dark_flow,
                               PLAYER_ability.at_light_flow }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.flow_gates: left")
end

function LEVEL_on_event(flag, sender, event)
    if not flag then
        return
    end
    if event == light_gate then
        debug_log("levels.flow_gates: the light button opened its gate")
    elseif event == dark_gate then
        debug_log("levels.flow_gates: the dark button opened its gate")
    end
end
