-- Named places of the meadow gate (x, y, z): where the level is entered and left.
locators = {
    entry_east = { 28.0, 0.0, 0.0 },
    entry_west = { 2.0, 0.0, 0.0 },
    portal_east = { 30.0, 0.0, 0.0 },
}
