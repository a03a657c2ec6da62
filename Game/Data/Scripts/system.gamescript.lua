-- Shared functions of the level scripts.

-- The nearer of two values to target.
function nearer(target, a, b)
    if math.abs(a - target) <= math.abs(b - target) then
        return a
    end
    return b
end

-- Per-step hooks every level script has; a level's own script may replace them.
function GAMESCRIPT_update(level_time, dt)
end

function CUTSCENE_update(level_time, dt)
end

-- The gates an arena shuts while its fight lasts. A gate counts the players before it, not its lock:
-- locked while it stands open for them, it still lets them through. So when every player stands
-- before a gate as it shuts, they are set down in the arena beside it; with nobody before it the
-- gate closes, and locked it stays closed until it is opened again. Players still walking in
-- through the gate they came by are left to walk on: it is open only to let them in, and closes
-- behind them. Beside each gate the arena's locator script lays a trigger over the box in which
-- the gate counts the players, requiring them all ("players_required" 2), whose event is the
-- gate's "before" here.
-- level: the level's name for the log; shut, open: the events that lock and unlock the gates;
-- gates: { portal = the gate's item id, before = event name, aside = Vec3 } for each gate, aside
-- clear of its box and of the level's walls, with room for two players side by side.
function arena_gates(level, shut, open, gates)
    local set = { level = level, shut_id = generate_minimd5(shut), open_id = generate_minimd5(open), gates = {} }
    for i, gate in ipairs(gates) do
        set.gates[i] = { portal_id = generate_minimd5(gate.portal), before_id = generate_minimd5(gate.before),
                         aside = gate.aside, all_before = false, arriving = false }
    end
    return set
end

-- The level is entered by the gate entry names (its item id), if any: its players walk in through it.
function arena_gates_enter(set, entry)
    for _, gate in ipairs(set.gates) do
        gate.arriving = entry == gate.portal_id
    end
end

-- Hears the gates' triggers: true when the event was one of theirs.
function arena_gates_event(set, flag, event)
    for _, gate in ipairs(set.gates) do
        if event == gate.before_id then
            gate.all_before = flag
            -- Clear of the box, the players who came in through the gate have walked in.
            if not flag then
                gate.arriving = false
            end
            return true
        end
    end
    return false
end

function arena_gates_shut(set)
    EVENT_send(set.shut_id)
    for _, gate in ipairs(set.gates) do
        if gate.all_before and not gate.arriving then
            gate.all_before = false
            debug_log(set.level .. ": the players stood before a gate as it shut, they are set down beside it")
            PLAYER_set_location(gate.aside)
        end
    end
end

function arena_gates_open(set)
    EVENT_send(set.open_id)
end
