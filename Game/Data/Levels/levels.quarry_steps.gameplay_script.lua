-- Level script of the quarry steps: it notes its callbacks in the log, starts the level's music,
-- grants what the quarry's objects need and, once the player has looked around for a while,
-- explains the map.
local updates_noted = false
local map_hint_shown = false
local MAP_HINT_TIME = 2.0

function LEVEL_on_enter(entry)
    debug_log("levels.quarry_steps: entered")
    -- The quarry's pad and lift need the dash and the light flow: who comes here has them.
    PLAYER_gain_ability(PLAYER_ability.at_power_dash)
    PLAYER_gain_ability(PLAYER_ability.at_light_flow)
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.quarry_steps: first update")
    end
    if not map_hint_shown and level_time >= MAP_HINT_TIME then
        map_hint_shown = true
        HUD_show_tutorial(HUD_tutorial.hint_popup_map)
        debug_log("levels.quarry_steps: the map explained")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.quarry_steps: left")
end

function LEVEL_on_event(flag, sender, event)
end
