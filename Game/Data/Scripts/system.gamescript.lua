-- Shared functions of the level scripts.

-- The nearer of two values to target.
function nearer(target, a, b)
    if math.abs(a - target) <= math.abs(b - target) then
        return a
    end
    return b
end
