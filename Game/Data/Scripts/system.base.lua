-- The base of every script state: small helpers the other scripts share.

-- Clamps value into [low, high].
function clamp(value, low, high)
    if value < low then
        return low
    end
    if value > high then
        return high
    end
    return value
end

-- A shallow copy of a table.
function copy_table(source)
    local result = {}
    for key, value in pairs(source) do
        result[key] = value
    end
    return result
end
