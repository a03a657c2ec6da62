-- Level script of the objects cellar: it notes its callbacks and what breaks in the log, and starts
-- the music.
local vase_event = generate_minimd5("objects_cellar_vase")
local brittle_event = generate_minimd5("objects_cellar_brittle")
local charge_wall_event = generate_minimd5("objects_cellar_charge_wall")
local bomb_floor_event = generate_minimd5("objects_cellar_bomb_floor")
local bomb_wall_event = generate_minimd5("objects_cellar_bomb_wall")
local hook_lift_event = generate_minimd5("objects_cellar_hook_lift")
local hook_lift_started = false

function LEVEL_on_enter(entry)
    debug_log("levels.objects_cellar: entered")
    -- The cellar is reached through the hall, whose player has the sword; the charged blow that
    -- one wall asks for is learnt here.
    PLAYER_gain_ability(PLAYER_ability.at_melee_attack)
    PLAYER_gain_ability(PLAYER_ability.at_charge_attack)
    AUDIO_start_music(generate_minimd5("music_quarry_steps"))
end

function LEVEL_on_update(level_time, dt)
end

function LEVEL_on_exit(destination)
    debug_log("levels.objects_cellar: left")
end

function LEVEL_on_event(flag, sender, event)
    if not flag then
        return
    end
    if event == vase_event then
        debug_log("levels.objects_cellar: a vase broke")
    elseif event == brittle_event then
        debug_log("levels.objects_cellar: the brittle stone shattered")
    elseif event == charge_wall_event then
        debug_log("levels.objects_cellar: the charged blow broke its wall")
    elseif event == bomb_floor_event then
        debug_log("levels.objects_cellar: a bomb broke the floor")
    elseif event == bomb_wall_event then
        debug_log("levels.objects_cellar: a bomb broke the wall")
    elseif event == hook_lift_event and not hook_lift_started then
        hook_lift_started = true
        debug_log("levels.objects_cellar: the hook lift rises")
    end
end
