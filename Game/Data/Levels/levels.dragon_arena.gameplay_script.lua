-- Level script of the flying boss's arena: the boss is met a moment after a player comes to the run
-- and its own states run the chases and the battle. Once the second chase is over, the lift carries
-- a player who stands on it up to the ledge, where the battle is fought; the boss's death is logged.
-- Players who fell after the first chase start on the approach again and meet the boss for its
-- second chase in the run's middle; those who fell after the lift set off start on the terrace and
-- find the lift ready for them.
local BOSS_REACHED = generate_minimd5("boss_reached")
local RUN_START = generate_minimd5("dragon_arena_run_start")
local RUN_MIDDLE = generate_minimd5("dragon_arena_run_middle")
local CHECKPOINT_CHASE2 = generate_minimd5("boss_checkpoint_04_01")
local CHECKPOINT_LIFT = generate_minimd5("boss_checkpoint_04_02")
local CHASE2_DONE = generate_minimd5("boss_chase2_done")
local ON_LIFT = generate_minimd5("dragon_arena_on_lift")
local LIFT = generate_minimd5("dragon_arena_lift")
local DEFEATED = generate_minimd5("dragon_defeated")
-- What the boss sends as the battle begins, and the gates shut from then to its death.
local BATTLE_BEGINS = generate_minimd5("dragon_battle_begins")
-- Players who all stand before either gate then are set down on the floor inside it.
local gates = arena_gates("levels.dragon_arena", "dragon_arena_gates_shut", "dragon_arena_gates_open",
                          { { portal = "portal_west", before = "dragon_arena_before_west_gate",
                              aside = Vec3(-179.0, 0.3, 0.0) },
                            { portal = "portal_east", before = "dragon_arena_before_east_gate",
                              aside = Vec3(249.0, 0.3, 0.0) } })
local MEET_AFTER = 1.0

local met = false
local in_run = false
local second_chase_first = false
local chases_over = false
local on_lift = false
local lift_started = false
local beaten = false

local function Start_Lift_When_Ready()
    if chases_over and on_lift and not lift_started then
        lift_started = true
        debug_log("levels.dragon_arena: the lift rises")
        EVENT_send(LIFT)
    end
end

function LEVEL_on_enter(entry)
    debug_log("levels.dragon_arena: entered")
    arena_gates_enter(gates, entry)
    -- The moves of the levels before, which the fight needs. A game that starts here has not been
    -- through those levels.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_dark_flow }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
    -- Partners fight bound together: each one's flow switch changes the other's flow, their blows
    -- are strong while they share a flow, and a partner who falls behind (or runs ahead) out of the
    -- barrier's reach loses the flow powers until they close up again.
    if IS_COOP then
        PLAYER_swap_flow_behavior(true)
        PLAYER_enable_same_flow_atk()
        PLAYER_enable_flow_barrier()
    end
end

function LEVEL_on_update(level_time, dt)
    if not met and not beaten and in_run and level_time > MEET_AFTER then
        met = true
        debug_log("levels.dragon_arena: the boss is met")
        EVENT_send(BOSS_REACHED)
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.dragon_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    arena_gates_event(gates, flag, event)
    if event == RUN_START and not second_chase_first then
        in_run = true
    elseif event == RUN_MIDDLE then
        in_run = true
    elseif event == CHECKPOINT_CHASE2 and not second_chase_first then
        second_chase_first = true
        in_run = false
        debug_log("levels.dragon_arena: started again before the second chase")
    elseif event == CHECKPOINT_LIFT and not chases_over then
        chases_over = true
        debug_log("levels.dragon_arena: started again at the lift")
    elseif event == CHASE2_DONE then
        chases_over = true
        Start_Lift_When_Ready()
    elseif event == ON_LIFT and not on_lift then
        on_lift = true
        debug_log("levels.dragon_arena: a player stands on the lift")
        Start_Lift_When_Ready()
    elseif event == BATTLE_BEGINS and not beaten then
        debug_log("levels.dragon_arena: the battle begins, the gates shut")
        arena_gates_shut(gates)
    elseif event == DEFEATED and not beaten then
        beaten = true
        arena_gates_open(gates)
        debug_log("levels.dragon_arena: the boss is beaten")
        -- Partners leave the arena in one flow: the first player's switch turns both, its marker
        -- over it.
        if IS_COOP then
            PLAYER_set_flow_switcher(0)
            PLAYER_enable_flow_barrier(false)
        end
    end
end
