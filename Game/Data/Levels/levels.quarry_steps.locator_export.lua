-- Named places of the quarry steps (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_west = { 0.0, 0.0, 0.0 },
}

-- Where the players enter the level when they do not come through a portal: its west side.
LEVEL_entry_point("any", Vec3(locators.entry_west[1], locators.entry_west[2], locators.entry_west[3]))
