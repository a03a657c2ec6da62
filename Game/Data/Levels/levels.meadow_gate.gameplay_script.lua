-- Level script of the meadow gate: it notes its callbacks and the landing trigger in the log,
-- grants the sword (with its combo) and the map teleport, starts the level's music, shows the switch's tip on landing and explains the
-- sword and the teleporter where the player meets them.
local updates_noted = false

function LEVEL_on_enter(entry)
    debug_log("levels.meadow_gate: entered")
    -- The sword comes with the first level, its strokes chaining into a combo, and so does the map
    -- teleport: the meadow's station is the first the player meets, and from any station reached
    -- the world map travels to the others.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    PLAYER_gain_ability(PLAYER_ability.at_combo_attack)
    PLAYER_gain_ability(PLAYER_ability.at_map_teleport)
    AUDIO_start_music(generate_minimd5("music_meadow_gate"))
end

function LEVEL_on_update(level_time, dt)
    if not updates_noted then
        updates_noted = true
        debug_log("levels.meadow_gate: first update")
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.meadow_gate: left")
end

local landing_event = generate_minimd5("meadow_gate_landing")
-- The tutorial areas' events and the popup each shows, once per visit.
local tutorials = {
    [generate_minimd5("meadow_gate_sword_hint")] = { id = HUD_tutorial.hint_popup_melee, what = "the sword" },
    [generate_minimd5("meadow_gate_teleport_hint")] = { id = HUD_tutorial.hint_popup_teleport, what = "the teleporter" },
}

function LEVEL_on_event(flag, sender, event)
    if flag and event == landing_event then
        debug_log("levels.meadow_gate: the landing trigger fired")
        -- The switch left of the landing opens the door: the HUD says so.
        HUD_show_tip(HUD_tip.hittable_switch)
    end
    local tutorial = tutorials[event]
    if flag and tutorial ~= nil and not tutorial.shown then
        tutorial.shown = true
        HUD_show_tutorial(tutorial.id)
        debug_log("levels.meadow_gate: " .. tutorial.what .. " explained")
    end
end
