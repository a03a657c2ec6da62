-- Level script of the last boss's arena: the boss is met once the players stand on the floor under it;
-- after each wheel of nodes it gives the boss a moment, then the next phase, and after the last of PHASES
-- it deals the last blow. The boss's end of the story ends the game's story.
local ALL_NODES_DESTROYED = generate_minimd5("boss_chaos_all_nodes_destroyed")
local PHASE_COMPLETE = generate_minimd5("boss_chaos_atk_phase_complete")
local END_STORY = generate_minimd5("boss_chaos_end_story")
local LAST_BLOW = generate_minimd5("boss_chaos_last_blow")
-- Every player on the floor the boss's held view shows (sent), one off it (sent with false).
local IN_VIEW = generate_minimd5("chaos_arena_boss_in_view")
-- What the boss sends as its introduction starts, also when a game starts again at its checkpoint.
local BEGIN = generate_minimd5("boss_chaos_begin")
-- The west gate, shut from the meeting on; players who all stand before it then are set down on the
-- low ledge east of it (clear of its ladder).
local gates = arena_gates("levels.chaos_arena", "chaos_arena_west_shut", "chaos_arena_west_open",
                          { { portal = "portal_west", before = "chaos_arena_before_west_gate",
                              aside = Vec3(-29.5, 125.3, 0.0) } })
-- One wheel: a single player breaks its five nodes in about two and a half minutes, as they come round
-- to the floor, which makes the longest fight of the story; each wheel more would add minutes. The
-- boss's "wheels" (the locator script) holds the same count for its bar.
local PHASES = 1
local PAUSE = 3.0

local met = false
local in_view = false
local MEET_AFTER = 1.0
local phases_done = 0
local pause_left = -1.0
local story_ended = false

function LEVEL_on_enter(entry)
    debug_log("levels.chaos_arena: entered")
    arena_gates_enter(gates, entry)
    -- The moves of the levels before, which the fight needs: the wheel's nodes take only the flow
    -- opposite their own, and their beams pass through a player of their own flow. A game that
    -- starts here has not been through those levels.
    for _, ability in ipairs({ PLAYER_ability.at_melee_attack, PLAYER_ability.at_light_flow,
                               PLAYER_ability.at_dark_flow, PLAYER_ability.at_power_dash }) do
        PLAYER_gain_ability(ability)
    end
    AUDIO_start_music(generate_minimd5("music_golem_arena"))
end

local function Meet()
    met = true
    debug_log("levels.chaos_arena: the boss is met")
    debug_log("levels.chaos_arena: the battle begins, the gates shut")
    arena_gates_shut(gates)
end

function LEVEL_on_update(level_time, dt)
    -- The boss hears only once it is on screen, which its first steps see to.
    if not met and in_view and level_time > MEET_AFTER then
        Meet()
        EVENT_send(generate_minimd5("boss_reached"))
    end
    if pause_left >= 0.0 then
        pause_left = pause_left - dt
        if pause_left < 0.0 then
            if phases_done < PHASES then
                debug_log(string.format("levels.chaos_arena: wheel %d is down, the next begins", phases_done))
                EVENT_send(PHASE_COMPLETE)
            else
                debug_log("levels.chaos_arena: the last wheel is down, the boss falls")
                EVENT_send(LAST_BLOW)
            end
        end
    end
end

function LEVEL_on_exit(destination)
    debug_log("levels.chaos_arena: left")
end

function LEVEL_on_event(flag, sender, event)
    if arena_gates_event(gates, flag, event) then
        return
    end
    if event == IN_VIEW then
        in_view = flag
    elseif event == BEGIN and not met then
        -- A game started again at the boss's checkpoint: the boss begins by itself.
        Meet()
    elseif event == ALL_NODES_DESTROYED then
        phases_done = phases_done + 1
        pause_left = PAUSE
    elseif event == END_STORY and not story_ended then
        story_ended = true
        debug_log("levels.chaos_arena: the boss is beaten, the story ends")
        ENGINE_end_story()
    end
end
