-- Named places of the stepping stones (x, y, z): where the players enter and the goal on the far
-- (east) ledge.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    goal = { 19.0, -4.0, 0.0 },
}

-- Every way into the room starts at its west wall.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.stepping_stones: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- Spikes over the whole floor between the two ledges: a player who drops onto it is hurt and
-- thrown back up.
local spikes = ENTITY_create("damage", Vec3(0.0, -5.5, 0.0), 0.0)
if Report_Missing(spikes, "spikes") then
    spikes:Set_Size(32.0, 1.0)
    spikes:Set_Obj_Param("is_spikes", true)
end

-- Two stones over the spikes, level with the ledges, each a running jump from the ledge or the
-- stone before it.
for i, x in ipairs({ -5.0, 6.5 }) do
    Report_Missing(ENTITY_create("platform_normal", Vec3(x, -4.25, 0.0), 0.0), "stone " .. i)
end

-- The goal on the far ledge: standing in it ends the trial.
local goal = ENTITY_create("challenge_goal", Vec3(locators.goal[1], locators.goal[2], 0.0), 0.0)
if Report_Missing(goal, "goal") then
    goal:Set_Obj_Param("item_id", "stepping_stones_goal")
end

-- The camera rides the canyon's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
