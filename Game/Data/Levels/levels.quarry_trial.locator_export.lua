-- Named places of the quarry's trial (x, y, z): where the players enter and the goal they run to.
locators = {
    entry_west = { -34.0, 0.0, 0.0 },
    goal = { 34.0, -6.0, 0.0 },
}

-- Every way into the trial starts at its west wall.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))

local function Report_Missing(object, what)
    if object == nil then
        SPAWNER_error("levels.quarry_trial: the " .. what .. " could not be created")
    end
    return object ~= nil
end

-- On the way: coins on both ledges for the score and a walker between them; a health pack past
-- the turncoat and another before the warder, for the wardens wear a player down.
local pickups = {
    { -19.0, -3.0, ENUM_collectable.coin, "quarry_trial_coin_1" },
    { 19.0, -3.0, ENUM_collectable.coin, "quarry_trial_coin_2" },
    { 4.5, -5.2, ENUM_collectable.health_pack, "quarry_trial_health_1" },
    { 24.0, -5.2, ENUM_collectable.health_pack, "quarry_trial_health_2" },
}
for _, pickup in ipairs(pickups) do
    local collectable = ENTITY_create("collectable", Vec3(pickup[1], pickup[2], 0.0), 0.0)
    if Report_Missing(collectable, "collectable " .. pickup[4]) then
        collectable:Set_Obj_Param("item_type", pickup[3])
        collectable:Set_Obj_Param("item_id", pickup[4])
    end
end
Report_Missing(ENTITY_create("entities.walker", Vec3(4.0, -6.0, 0.0), 0.0), "walker")

-- The hollow's wardens hold the trial's floor, one of each kind: a pacer walking its path by the
-- entry, a stalker and a turncoat west of the walker, a bulwark and a burster beside it east of it
-- (the burster's blast reaches the bulwark), and a warder guarding the goal.
local pacer = ENTITY_create("entities.pacer", Vec3(-30.0, -6.0, 0.0), 0.0)
if Report_Missing(pacer, "pacer") then
    pacer:Add_Control_Node(Vec3(-30.0, -6.0, 0.0), 0.0, 0, "pacer_west", 0.5, nil, 2.0, 0.0)
    pacer:Add_Control_Node(Vec3(-24.0, -6.0, 0.0), 0.0, 0, "pacer_east", 0.5, nil, 2.0, 0.0)
end
Report_Missing(ENTITY_create("entities.stalker", Vec3(-12.0, -6.0, 0.0), 0.0), "stalker")
Report_Missing(ENTITY_create("entities.turncoat", Vec3(-7.0, -6.0, 0.0), 0.0), "turncoat")
Report_Missing(ENTITY_create("entities.bulwark", Vec3(10.0, -6.0, 0.0), 0.0), "bulwark")
Report_Missing(ENTITY_create("entities.burster", Vec3(11.5, -6.0, 0.0), 0.0), "burster")
Report_Missing(ENTITY_create("entities.warder", Vec3(27.0, -6.0, 0.0), 0.0), "warder")

-- The goal at the east end: standing in it ends the trial.
local goal = ENTITY_create("challenge_goal", Vec3(locators.goal[1], locators.goal[2], 0.0), 0.0)
if Report_Missing(goal, "goal") then
    goal:Set_Obj_Param("item_id", "quarry_trial_goal")
end

-- The camera rides the arena's camera strip at height 0 and stops at its ends.
SPAWNER_force_camera_bounds(-26, 0, 26, 14)
SPAWNER_create_camera_control_area({
    box_pos = Vec3(0, 0, 0), box_size = Vec3(80, 60, 0), camera_hull_target_md5 = "golem_arena_walk",
})
