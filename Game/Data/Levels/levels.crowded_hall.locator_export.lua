-- Named places of the crowded hall (x, y, z): where the players enter and the goal they run to.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    goal = { 32.0, -6.0, 0.0 },
}

-- Every way into the hall starts at its west wall.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.crowded_hall: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- The hall's enemies: a pacer walking its path by the entry and a stalker past the west ledge.
local pacer = ENTITY_create("entities.pacer", Vec3(-30.0, -6.0, 0.0), 0.0)
if Report_Missing(pacer, "pacer") then
    pacer:Add_Control_Node(Vec3(-30.0, -6.0, 0.0), 0.0, 0, "pacer_west", 0.5, nil, 2.0, 0.0)
    pacer:Add_Control_Node(Vec3(-24.0, -6.0, 0.0), 0.0, 0, "pacer_east", 0.5, nil, 2.0, 0.0)
end
Report_Missing(ENTITY_create("entities.stalker", Vec3(-12.0, -6.0, 0.0), 0.0), "stalker")

-- The gate before the goal, which the level script opens once every enemy is beaten: two slabs,
-- one on the other, too tall to jump over from the east ledge.
for _, y in ipairs({ -6.0, -2.0 }) do
    local gate = ENTITY_create("door", Vec3(26.0, y, 0.0), 0.0)
    if Report_Missing(gate, "gate") then
        gate:Set_Obj_Param("open_event_id", "crowded_hall_cleared")
    end
end

-- The goal at the east end: standing in it ends the trial.
local goal = ENTITY_create("challenge_goal", Vec3(locators.goal[1], locators.goal[2], 0.0), 0.0)
if Report_Missing(goal, "goal") then
    goal:Set_Obj_Param("item_id", "crowded_hall_goal")
end

-- The camera rides the canyon's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
