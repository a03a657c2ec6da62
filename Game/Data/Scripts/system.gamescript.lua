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
