-- Level script of the objects hall: it notes its callbacks and what the hall's objects report in
-- the log, and starts the music.
local door_event = generate_minimd5("objects_hall_door")
local switch_event = generate_minimd5("objects_hall_switch")
local light_event = generate_minimd5("objects_hall_light")
local cellar_event = generate_minimd5("objects_hall_cellar")
local multiplier_event = generate_minimd5("objects_hall_multiplier")
local flow_event = generate_minimd5("objects_hall_flow")
local stomp_event = generate_minimd5("objects_hall_stomp")

function LEVEL_on_enter(entry)
    debug_log("levels.objects_hall: entered")
    -- The hall is entered from the meadow gate, whose player has the sword: a game that starts here
    -- has it too.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.objects_hall: left")
end

function LEVEL_on_event(flag, sender, event)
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
        debug_log("levels.objects_hall: the west switch lifted the invisible wall")
    elseif event == multiplier_event then
        debug_log("levels.objects_hall: the score multiplier was taken")
    elseif event == flow_event then
        debug_log("levels.objects_hall: the flow pickup was taken")
    elseif event == stomp_event then
        debug_log("levels.objects_hall: the stomp switch was stomped")
    end
end
