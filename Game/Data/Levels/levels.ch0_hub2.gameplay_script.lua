-- Level script of the hub below the shaman's arena: it notes its callbacks in the log and starts the
-- music.
local updates_noted = false

function LEVEL_on_enter(entry)
    debug_log("levels.ch0_hub2: entered")
    -- A game that starts here has not been through the meadow.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.ch0_hub2: first update")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.ch0_hub2: left")
end

function LEVEL_on_event(flag, sender, event)
end
