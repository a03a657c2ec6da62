-- Named places of the quarry steps (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_west = { 0.0, 0.0, 0.0 },
}
