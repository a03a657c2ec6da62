-- Named places of the gates of flow (x, y, z): where the players enter and the goal they run to.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    goal = { 32.0, -6.0, 0.0 },
}

-- Every way into the room starts at its west wall.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.flow_gates: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- Two gates across the floor, each opened by the button west of it, and only by a player of that
-- button's flow: the light one by the entry, the dark one between the ledges. Each gate is two
-- slabs, one on the other, too tall to jump over; once open a gate stays open.
local gates = {
    { -32.0, -28.0, 1, "flow_gates_light", "light" },
    { -4.0, 2.0, -1, "flow_gates_dark", "dark" },
}
for _, gate in ipairs(gates) do
    local button = ENTITY_create("button", Vec3(gate[1], -6.0, 0.0), 0.0)
    if Report_Missing(button, gate[5] .. " button") then
        button:Set_Obj_Param("flow_align", gate[3])
        button:Set_Obj_Param("players_required", 1)
        button:Set_Obj_Param("event_id", gate[4])
    end
    for _, y in ipairs({ -6.0, -2.0 }) do
        local door = ENTITY_create("door", Vec3(gate[2], y, 0.0), 0.0)
        if Report_Missing(door, gate[5] .. " gate") then
            door:Set_Obj_Param("open_event_id", gate[4])
        end
    end
end

-- The goal at the east end: standing in it ends the trial.
local goal = ENTITY_create("challenge_goal", Vec3(locators.goal[1], locators.goal[2], 0.0), 0.0)
if Report_Missing(goal, "goal") then
    goal:Set_Obj_Param("item_id", "flow_gates_goal")
end

-- The camera rides the canyon's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
