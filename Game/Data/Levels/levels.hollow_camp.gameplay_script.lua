-- Level script of the hollow camp: it notes its callbacks in the log, starts the level's music and
-- teaches the moves that flow gives at the flow shrine by the entry.
local updates_noted = false

-- The flow shrine by the entry teaches what spends and shapes flow: a player who stays in it for a
-- moment learns the dark flow (so that the flow switch has two flows to switch between), the three
-- special attacks, the charged attack, the ground slide and the ground stomp, one explanation at a
-- time (the script runs again only when the last one is closed). A player who has a move already
-- is not taught it again; one who passes through is taught nothing.
local LESSON_EVENT = generate_minimd5("hollow_camp_lessons")
local LESSON_WAIT = 1.0
local lessons = {
    { ability = PLAYER_ability.at_dark_flow, tutorial = HUD_tutorial.hint_popup_dark, what = "the dark flow" },
    { ability = PLAYER_ability.at_special_attack_smite, tutorial = HUD_tutorial.hint_popup_special1, what = "the smite" },
    { ability = PLAYER_ability.at_special_attack_focus_beam, tutorial = HUD_tutorial.hint_popup_special2, what = "the focus beam" },
    { ability = PLAYER_ability.at_special_attack_bullet_absorb, tutorial = HUD_tutorial.hint_popup_special3, what = "the bullet absorber" },
    { ability = PLAYER_ability.at_charge_attack, tutorial = HUD_tutorial.hint_popup_charged, what = "the charged attack" },
    { ability = PLAYER_ability.at_ground_slide, tutorial = HUD_tutorial.hint_popup_slide, what = "the ground slide" },
    { ability = PLAYER_ability.at_ground_stomp, tutorial = HUD_tutorial.hint_popup_stomp, what = "the ground stomp" },
}
local next_lesson = 1
-- The level time the player stepped into the shrine's area; nil while outside it.
local entered_at = nil

local function Teach_Next_Lesson()
    while next_lesson <= #lessons do
        local lesson = lessons[next_lesson]
        next_lesson = next_lesson + 1
        if not PLAYER_has_ability(lesson.ability) then
            PLAYER_gain_ability(lesson.ability)
            HUD_show_tutorial(lesson.tutorial)
            debug_log("levels.hollow_camp: " .. lesson.what .. " learnt")
            return
        end
    end
end

local current_time = 0.0

function LEVEL_on_enter(entry)
    debug_log("levels.hollow_camp: entered")
    -- The moves of the levels before: a game that starts here has not been through them.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_map_teleport,
                               PLAYER_ability.at_light_flow, PLAYER_ability.at_power_dash }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_hollow_camp"))
end

function LEVEL_on_update(level_time, dt)
    current_time = level_time
    if not updates_noted then
        updates_noted = true
        debug_log("levels.hollow_camp: first update")
    end
    if entered_at ~= nil and level_time >= entered_at + LESSON_WAIT then
        Teach_Next_Lesson()
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.hollow_camp: left")
end

function LEVEL_on_event(flag, sender, event)
    if event == LESSON_EVENT then
        if flag then
            entered_at = current_time
        else
            entered_at = nil
        end
    end
end
