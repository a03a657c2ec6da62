-- Named places of the tower (x, y, z): where the players enter, the light lift's foot and top, and
-- the goal on the ledge at the top.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    lift_bottom = { -6.0, -5.7, 0.0 },
    lift_top = { -6.0, 4.0, 0.0 },
    goal = { 1.0, 4.25, 0.0 },
}

-- Every way into the room starts at its west wall.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.tower: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The light lift: it rises while a player of the light stands on it, and sinks back a moment after
-- it is left.
local lift = ENTITY_create("platform_flow_powered", Vec3(locators.lift_bottom[1], locators.lift_bottom[2], 0.0), 0.0)
if Report_Missing(lift, "light lift") then
    lift:Add_Control_Node(Vec3(locators.lift_bottom[1], locators.lift_bottom[2], 0.0), 0.0, 1, "bottom", 0.0, 1, 0.0, 3.0)
    lift:Add_Control_Node(Vec3(locators.lift_top[1], locators.lift_top[2], 0.0), 0.0, 2, "top", 0.0, 1, 0.0, 3.0)
    lift:Set_Obj_Param("rewind_delay", 1.0)
end

-- The ledge at the top of the tower, east of the lift's top: two stones side by side.
for i, x in ipairs({ -2.0, 1.0 }) do
    Report_Missing(ENTITY_create("platform_normal", Vec3(x, 4.0, 0.0), 0.0), "top ledge " .. i)
end

-- The goal on the top ledge: standing in it ends the trial.
local goal = ENTITY_create("challenge_goal", Vec3(locators.goal[1], locators.goal[2], 0.0), 0.0)
if Report_Missing(goal, "goal") then
    goal:Set_Obj_Param("item_id", "tower_goal")
end

-- The camera rides the canyon's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
