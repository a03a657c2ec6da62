-- Level script of the golem arena: it notes its callbacks in the log, starts the music, and ends the
-- story once the golem is dead.
local updates_noted = false
local GOLEM_DEFEATED = generate_minimd5("golem_defeated")
local story_ended = false

function LEVEL_on_enter(entry)
    debug_log("levels.golem_arena: entered")
    -- The sword is needed here; a game that starts in the arena has not been through the meadow.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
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
    if flag and event == GOLEM_DEFEATED and not story_ended then
        story_ended = true
        debug_log("levels.golem_arena: the golem is beaten, the story ends")
        ENGINE_end_story()
    end
end
