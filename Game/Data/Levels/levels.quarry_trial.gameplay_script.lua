-- Level script of the quarry's trial: it notes its callbacks in the log and starts the music. The
-- trial's clock and its end are the game's: the goal at the east end or the time running out.
function LEVEL_on_enter(entry)
    debug_log("levels.quarry_trial: entered")
    -- The trial is entered from the quarry steps, whose player has the sword, the dash and the
    -- light flow: a game that starts here has them too.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_power_dash }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.quarry_trial: left")
end

function LEVEL_on_event(flag, sender, event)
end
