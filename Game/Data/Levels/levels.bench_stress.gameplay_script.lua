-- Level script of the benchmark's stress room: it notes its callbacks in the log and keeps the
-- player out of harm, so that no death or restart empties the tables while they are measured.
function LEVEL_on_enter(entry)
    debug_log("levels.bench_stress: entered")
    PLAYER_set_invincible(1000000)
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.bench_stress: left")
end

function LEVEL_on_event(flag, sender, event)
end
