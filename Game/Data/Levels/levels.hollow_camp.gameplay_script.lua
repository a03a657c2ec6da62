-- Level script of the hollow camp: it notes its callbacks in the log and starts the level's music.
local updates_noted = false

function LEVEL_on_enter(entry)
    debug_log("levels.hollow_camp: entered")
    AUDIO_start_music(generate_minimd5("music_hollow_camp"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.hollow_camp: first update")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.hollow_camp: left")
end

function LEVEL_on_event(flag, sender, event)
end
