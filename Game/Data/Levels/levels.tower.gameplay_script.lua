-- Level script of the tower, a trial room: it gives the players the light flow that powers the lift,
-- notes its callbacks in the log and starts the music. The trial's clock and its end are the game's:
-- the goal at the top or the time running out.
function LEVEL_on_enter(entry)
    debug_log("levels.tower: entered")
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    PLAYER_gain_ability(PLAYER_ability.at_light_flow)
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.tower: left")
end

function LEVEL_on_event(flag, sender, event)
end
