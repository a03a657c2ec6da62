-- Level script of the golem arena: it notes its callbacks in the log, starts the music, and notes
-- when the golem has been beaten.
local updates_noted = false

function LEVEL_on_enter(entry)
    debug_log("levels.golem_arena: entered")
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.golem_arena: first update")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.golem_arena: left")
end

function LEVEL_on_event(flag, sender, event)
end
