-- Level script of the quarry's trial: it notes its callbacks in the log and starts the music. The
-- trial's clock and its end are the game's: the goal at the east end or the time running out.
function LEVEL_on_enter(entry)
    debug_log("levels.quarry_trial: entered")
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.quarry_trial: left")
end

function LEVEL_on_event(flag, sender, event)
end
