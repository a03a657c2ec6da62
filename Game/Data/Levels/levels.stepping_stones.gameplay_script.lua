-- Level script of the stepping stones, a trial room: it notes its callbacks in the log and starts the
-- music. The trial's clock and its end are the game's: the goal on the far ledge or the time running
-- out.
function LEVEL_on_enter(entry)
    debug_log("levels.stepping_stones: entered")
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.stepping_stones: left")
end

function LEVEL_on_event(flag, sender, event)
end
