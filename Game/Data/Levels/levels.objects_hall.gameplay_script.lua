-- Level script of the objects hall: it notes its callbacks and what the hall's objects report in
-- the log, starts the music and teaches the ground stomp at the shrine by the west wall.
local door_event = generate_minimd5("objects_hall_door")
local switch_event = generate_minimd5("objects_hall_switch")
local light_event = generate_minimd5("objects_hall_light")
local cellar_event = generate_minimd5("objects_hall_cellar")
local multiplier_event = generate_minimd5("objects_hall_multiplier")
local flow_event = generate_minimd5("objects_hall_flow")
local stomp_event = generate_minimd5("objects_hall_stomp")
local lesson_event = generate_minimd5("objects_hall_stomp_lesson")

-- The flow shrine by the west wall teaches the ground stomp to a player who stays by it for a
-- moment and has not learnt it (in the hollow camp, say); one who passes by is taught nothing.
local LESSON_WAIT = 1.0
local current_time = 0.0
local lesson_entered_at = nil

function LEVEL_on_enter(entry)
    debug_log("levels.objects_hall: entered")
    -- The hall is entered from the meadow gate, whose player has the sword: a game that starts here
    -- has it too.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
    -- Players back from the cellar come in behind the invisible wall: it goes as the stomp switch
    -- would lift it, or they would stand between the gate and the wall for good.
    if entry == generate_minimd5("portal_west") then
        debug_log("levels.objects_hall: back from the cellar, the invisible wall lifts")
        EVENT_send(cellar_event)
    end
end

function LEVEL_on_update(level_time, dt)
    current_time = level_time
    if lesson_entered_at ~= nil and level_time >= lesson_entered_at + LESSON_WAIT then
        lesson_entered_at = nil
        if not PLAYER_has_ability(PLAYER_ability.at_ground_stomp) then
            PLAYER_gain_ability(PLAYER_ability.at_ground_stomp)
            HUD_show_tutorial(HUD_tutorial.hint_popup_stomp)
            debug_log("levels.objects_hall: the ground stomp learnt")
        end
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.objects_hall: left")
end

function LEVEL_on_event(flag, sender, event)
    if event == lesson_event then
        lesson_entered_at = flag and current_time or nil
        return
    end
    if not flag then
        return
    end
    if event == door_event then
        debug_log("levels.objects_hall: the button opened the door")
    elseif event == switch_event then
        debug_log("levels.objects_hall: the switch was hit")
    elseif event == light_event then
        debug_log("levels.objects_hall: the light button was pressed")
    elseif event == cellar_event then
        debug_log("levels.objects_hall: the stomp switch lifted the invisible wall")
    elseif event == multiplier_event then
        debug_log("levels.objects_hall: the score multiplier was taken")
    elseif event == flow_event then
        debug_log("levels.objects_hall: the flow pickup was taken")
    elseif event == stomp_event then
        debug_log("levels.objects_hall: the stomp switch was stomped")
    end
end
