-- Level script of the remembered arena: the hero's memory of a fight with the last boss long ago,
-- entered from the hub's west gate. The hero wears the look of those days, and the boss fights as it
-- did then (no beam carries the players up, no launch pads, no warning before its nodes swap, the
-- HUD hidden, a longer wait before the cameras come back). Once the first wheel of nodes is down, or
-- the fight has gone on a while, the memory fades and the players are back in the hub.
local FLASHBACK_BOSS = generate_minimd5("boss_chaos_flashback_boss")
local BOSS_REACHED = generate_minimd5("boss_reached")
local FIGHT_STARTS = generate_minimd5("boss_disable_wall")
local ALL_NODES_DESTROYED = generate_minimd5("boss_chaos_all_nodes_destroyed")
local HUB = "levels.ch0_hub2"
-- Every player on the floor the boss's held view shows (sent), one off it (sent with false).
local IN_VIEW = generate_minimd5("memory_arena_boss_in_view")
-- The walls at the edges of that view: down (sent), up (sent with false).
local FIGHT_WALLS = generate_minimd5("memory_arena_fight_walls")
-- The west gate, shut from the meeting on; players who all stand before it then are set down on the
-- floor east of it.
local gates = arena_gates("levels.memory_arena", "memory_arena_west_shut", "memory_arena_west_open",
                          { { portal = "portal_west", before = "memory_arena_before_west_gate",
                              aside = Vec3(-30.0, 127.3, 0.0) } })

-- When the memory's first page shows and when the boss is met at the soonest (seconds of level
-- time): it is met once the players stand under it.
local START_HINT_AT = 2.0
local MEET_AT = 2.5
-- How long the remembered fight goes on at most, and how long the last page stands before the way
-- back (seconds).
local FIGHT_LENGTH = 20.0
local FADE_LENGTH = 1.0

local start_hinted = false
local met = false
local in_view = false
local fight_started_at = -1.0
local faded_at = -1.0
local left = false
-- The level time of the last update, for the events between updates.
local now = 0.0

local function Fade(level_time, why)
    if faded_at >= 0.0 then
        return
    end
    faded_at = level_time
    debug_log("levels.memory_arena: the memory fades (" .. why .. ")")
    HUD_show_tutorial(HUD_tutorial.hint_popup_flashback_end)
end

function LEVEL_on_enter(entry)
    debug_log("levels.memory_arena: entered")
    arena_gates_enter(gates, entry)
    -- The hero of those days; in a co-op game the players stay as they are.
    PLAYER_set_flashback_mesh()
    -- The moves the fight needs, as in the last arena: its nodes take only the flow opposite their
    -- own, and their beams pass through a player of their own flow.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_dark_flow, PLAYER_ability.at_power_dash }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
    EVENT_send(FIGHT_WALLS)
end

function LEVEL_on_update(level_time, dt)
    now = level_time
    if not start_hinted and level_time >= START_HINT_AT then
        start_hinted = true
        debug_log("levels.memory_arena: the memory begins")
        HUD_show_tutorial(HUD_tutorial.hint_popup_flashback_start)
    end
    -- The boss is told it fights as it did then before it hears the players are there.
    if start_hinted and not met and in_view and level_time >= MEET_AT then
        met = true
        debug_log("levels.memory_arena: the boss is met, as it was then")
        arena_gates_shut(gates)
        EVENT_send(FIGHT_WALLS, false)
        EVENT_send(FLASHBACK_BOSS)
        EVENT_send(BOSS_REACHED)
    end
    if fight_started_at >= 0.0 and level_time - fight_started_at >= FIGHT_LENGTH then
        Fade(level_time, "the fight went on")
    end
    if faded_at >= 0.0 and not left and level_time - faded_at >= FADE_LENGTH then
        left = true
        debug_log("levels.memory_arena: back to the hub")
        ENGINE_level_transition(generate_minimd5(HUB))
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.memory_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    if arena_gates_event(gates, flag, event) then
        return
    end
    if event == IN_VIEW then
        in_view = flag
    elseif event == FIGHT_STARTS and fight_started_at < 0.0 then
        fight_started_at = now
        debug_log("levels.memory_arena: the remembered fight begins")
    elseif event == ALL_NODES_DESTROYED then
        Fade(now, "the first wheel is down")
    end
end
