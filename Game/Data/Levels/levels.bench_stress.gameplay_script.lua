-- Level script of the benchmark's stress room: it notes its callbacks in the log, starts the arena's
-- music (the room stands on its ground) and keeps the player out of harm, so that no death or restart
-- empties the tables while they are measured.
function LEVEL_on_enter(entry)
    debug_log("levels.bench_stress: entered")
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
    PLAYER_set_invincible(1000000)
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.bench_stress: left")
end

function LEVEL_on_event(flag, sender, event)
end
