-- Menu layout pages: the boxes menu and HUD texts and quads are placed in. x runs from -1.777 to
-- 1.777 across the screen, y from 1 (top) to -1 (bottom).
local function box(page, name, left, right, top, bottom, horz, vert, multi, line_height, spacing)
    return {box_page = page, box_name = name, left = left, right = right, top = top, bottom = bottom,
            align_horz = horz, align_vert = vert, type = multi and LINE_MULTI or LINE_SINGLE,
            line_height = line_height or 0, line_spacing_factor = spacing or 1}
end

-- The tutorial and story pages stand low, under the HUD's tip box (which stays shown beside them),
-- above the game's prompt line.
local function tutorial_page(page)
    local down = 0.2
    return {
        box(page, "Background", -1.0, 1.0, 0.55 - down, -0.55 - down, HORZ_CENTER, VERT_CENTER),
        box(page, "Icon", -0.92, -0.52, 0.42 - down, 0.02 - down, HORZ_CENTER, VERT_CENTER),
        box(page, "Title", -0.42, 0.92, 0.45 - down, 0.33 - down, HORZ_LEFT, VERT_CENTER),
        box(page, "Message", -0.42, 0.92, 0.26 - down, -0.32 - down, HORZ_LEFT, VERT_TOP, true, 0.09, 1),
        box(page, "MessageStatus", -0.9, 0.9, 0.1 - down, -0.1 - down, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
        box(page, "ButtonHelp", -0.9, 0.9, -0.38 - down, -0.5 - down, HORZ_RIGHT, VERT_CENTER),
    }
end

gui_start_data()
local boxes = {
    box("Popup", "BackgroundBox", -0.9, 0.9, 0.4, -0.4, HORZ_CENTER, VERT_CENTER),
    box("Popup", "OptionMessage", -0.8, 0.8, 0.3, -0.05, HORZ_CENTER, VERT_TOP, true, 0.09, 1),
    box("Popup", "OptionA", -0.7, -0.1, -0.12, -0.22, HORZ_CENTER, VERT_CENTER),
    box("Popup", "OptionB", 0.1, 0.7, -0.12, -0.22, HORZ_CENTER, VERT_CENTER),
    box("Popup", "ButtonHelp", -0.8, 0.8, -0.27, -0.37, HORZ_RIGHT, VERT_CENTER),
    box("BackgroundBoxes", "ListBG", -0.8, 0.8, 0.5, -0.7, HORZ_CENTER, VERT_CENTER),
    -- The panels reach down under the prompt lines of their pages.
    box("BackgroundBoxes", "HugeBG", -1.5, 1.5, 0.8, -0.91, HORZ_CENTER, VERT_CENTER),
    box("BackgroundBoxes", "LeaderboardBG", -1.3, 1.3, 0.7, -0.85, HORZ_CENTER, VERT_CENTER),
    box("BackgroundBoxes", "NewGameBG", -1.2, 1.2, 0.6, -0.6, HORZ_CENTER, VERT_CENTER),
    box("AutoSaveIcon", "Icon", 1.45, 1.65, -0.7, -0.9, HORZ_CENTER, VERT_CENTER),
    -- The game screen's loading overlay: the status line, chapter and level over the level
    -- group's loading picture (16:9, between the titles and the status line).
    box("InGame", "Loading", 0.6, 1.65, -0.8, -0.92, HORZ_RIGHT, VERT_CENTER),
    box("InGame", "LoadingChapter", -1.6, 1.0, 0.85, 0.73, HORZ_LEFT, VERT_CENTER),
    box("InGame", "LoadingLevel", -1.6, 1.0, 0.72, 0.6, HORZ_LEFT, VERT_CENTER),
    box("InGame", "LoadingImage", -1.0, 1.0, 0.55, -0.575, HORZ_CENTER, VERT_CENTER),
    box("InGame", "ButtonHelp", -1.6, 1.6, -0.86, -0.96, HORZ_RIGHT, VERT_CENTER),
    -- The HUD's coin counters under each player's meters, and its tip box at the right under the
    -- second player's meters, clear of the middle where the camera keeps the player.
    box("InGame", "HUDCoin1", -1.7, -1.62, 0.78, 0.7, HORZ_CENTER, VERT_CENTER),
    box("InGame", "HUDCoinText1", -1.58, -1.1, 0.78, 0.7, HORZ_LEFT, VERT_CENTER),
    box("InGame", "HUDCoin2", 1.62, 1.7, 0.78, 0.7, HORZ_CENTER, VERT_CENTER),
    box("InGame", "HUDCoinText2", 1.1, 1.58, 0.78, 0.7, HORZ_RIGHT, VERT_CENTER),
    box("InGame", "HUDTipBG", 0.75, 1.72, 0.66, 0.38, HORZ_CENTER, VERT_CENTER),
    box("InGame", "HUDTipText", 0.8, 1.67, 0.63, 0.41, HORZ_LEFT, VERT_CENTER, true, 0.07, 1),
    -- The arcade score: the time left at the top, each player's score, multiplier and its bar under
    -- the meters (the second player's mirrored).
    box("InGameArcade", "CurrentTime", -0.4, 0.4, 0.96, 0.84, HORZ_CENTER, VERT_CENTER),
    box("InGameArcade", "Plr1Score", -1.7, -1.0, 0.78, 0.68, HORZ_LEFT, VERT_CENTER),
    box("InGameArcade", "Plr1HighScore", -1.7, -1.0, 0.6, 0.53, HORZ_LEFT, VERT_CENTER),
    box("InGameArcade", "Plr1Multiplier", -0.98, -0.7, 0.78, 0.68, HORZ_LEFT, VERT_CENTER),
    box("InGameArcade", "Plr1MultiplierBox", -1.7, -1.0, 0.66, 0.63, HORZ_CENTER, VERT_CENTER),
    box("InGameArcade", "Plr2Score", 1.0, 1.7, 0.78, 0.68, HORZ_RIGHT, VERT_CENTER),
    box("InGameArcade", "Plr2HighScore", 1.0, 1.7, 0.6, 0.53, HORZ_RIGHT, VERT_CENTER),
    box("InGameArcade", "Plr2Multiplier", 0.7, 0.98, 0.78, 0.68, HORZ_RIGHT, VERT_CENTER),
    box("InGameArcade", "Plr2MultiplierBox", 1.0, 1.7, 0.66, 0.63, HORZ_CENTER, VERT_CENTER),
    -- The pause menu: its lines one under the other over the veiled level.
    box("Pause", "MenuSelection", -0.7, 0.7, 0.38, 0.26, HORZ_CENTER, VERT_CENTER, false, 0.15, 1),
    box("Pause", "ButtonHelp", -0.75, 0.75, -0.55, -0.65, HORZ_RIGHT, VERT_CENTER),
    box("GenericError", "Message", -1.0, 1.0, 0.3, -0.3, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("GenericError", "ButtonHelp", -1.0, 1.0, -0.6, -0.7, HORZ_RIGHT, VERT_CENTER),
    -- The challenge pages over the paused game: the description before a trial, and its result with
    -- the counted score lines.
    box("ChallengeBegin", "ChallengeTitle", -1.1, 1.1, 0.66, 0.54, HORZ_CENTER, VERT_CENTER),
    box("ChallengeBegin", "ChallengeDescCommon", -1.1, 1.1, 0.44, 0.14, HORZ_CENTER, VERT_TOP, true, 0.08, 1),
    box("ChallengeBegin", "ChallengeDesc", -1.1, 1.1, 0.1, -0.3, HORZ_CENTER, VERT_TOP, true, 0.08, 1),
    box("ChallengeBegin", "ArcadeSkillTitle", -1.1, 1.1, 0.1, 0.0, HORZ_CENTER, VERT_CENTER),
    box("ChallengeBegin", "ArcadeDesc1", -1.1, 1.1, -0.04, -0.24, HORZ_CENTER, VERT_TOP, true, 0.08, 1),
    box("ChallengeBegin", "ArcadeDesc2", -1.1, 1.1, -0.28, -0.48, HORZ_CENTER, VERT_TOP, true, 0.08, 1),
    box("ChallengeBegin", "ButtonHelp", -1.1, 1.1, -0.6, -0.7, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "Title", -1.1, 1.1, 0.72, 0.6, HORZ_CENTER, VERT_CENTER),
    box("ChallengeFinished", "YourTimeLabel", -1.0, 0.0, 0.5, 0.4, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "YourTimeValue", 0.0, 1.0, 0.5, 0.4, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "TargetTimeLabel", -1.0, 0.0, 0.38, 0.28, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "TargetTimeValue", 0.0, 1.0, 0.38, 0.28, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "TimeTotalLabel", -1.0, 0.0, 0.26, 0.16, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "TimeTotalValue", 0.0, 1.0, 0.26, 0.16, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "LevelScoreLabel", -1.0, 0.0, 0.08, -0.02, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "LevelScoreValue", 0.0, 1.0, 0.08, -0.02, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "Plr1Name", -0.9, 0.0, -0.04, -0.12, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "LevelScorePlr1", 0.0, 0.6, -0.04, -0.12, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "Plr2Name", -0.9, 0.0, -0.14, -0.22, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "LevelScorePlr2", 0.0, 0.6, -0.14, -0.22, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "TimeBonusLabel", -1.0, -0.3, -0.26, -0.36, HORZ_LEFT, VERT_CENTER),
    box("ChallengeFinished", "TimeBonusTime", -0.3, 0.05, -0.26, -0.36, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "TimeBonusIngameMultiplier", 0.05, 0.3, -0.26, -0.36, HORZ_CENTER, VERT_CENTER),
    box("ChallengeFinished", "TimeBonusMultiplier", 0.3, 0.55, -0.26, -0.36, HORZ_CENTER, VERT_CENTER),
    box("ChallengeFinished", "TimeBonusValue", 0.55, 1.0, -0.26, -0.36, HORZ_RIGHT, VERT_CENTER),
    box("ChallengeFinished", "FinalScoreValue", -1.0, 1.0, -0.44, -0.58, HORZ_CENTER, VERT_CENTER),
    box("ChallengeFinished", "Message", -1.0, 1.0, 0.4, -0.4, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("ChallengeFinished", "Status", -1.0, 1.0, -0.62, -0.7, HORZ_CENTER, VERT_CENTER),
    box("ChallengeFinished", "ButtonHelp", -1.1, 1.1, -0.72, -0.8, HORZ_RIGHT, VERT_CENTER),
    -- The cinematics: the spoken line under the picture, the loading text at the bottom right.
    box("FlashCinematic", "Subtitle", -1.4, 1.4, -0.62, -0.84, HORZ_CENTER, VERT_TOP, true, 0.09, 1),
    box("FlashCinematic", "ButtonHelp", -1.6, 1.6, -0.86, -0.96, HORZ_RIGHT, VERT_CENTER),
}
-- The leaderboards: twelve rows of rank, name and score under their headings.
local leaderboard_rows = {
    box("Leaderboards", "Title", -1.2, 1.2, 0.68, 0.58, HORZ_CENTER, VERT_CENTER),
    box("Leaderboards", "Mode", -1.2, 1.2, 0.57, 0.49, HORZ_CENTER, VERT_CENTER),
    box("Leaderboards", "StatusLine", -1.2, 1.2, -0.66, -0.72, HORZ_CENTER, VERT_CENTER),
    box("Leaderboards", "ErrorMessage", -1.0, 1.0, 0.2, -0.2, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("Leaderboards", "RankTitle", -1.2, -0.8, 0.46, 0.38, HORZ_LEFT, VERT_CENTER),
    box("Leaderboards", "NameTitle", -0.75, 0.5, 0.46, 0.38, HORZ_LEFT, VERT_CENTER),
    box("Leaderboards", "ScoreTitle", 0.55, 1.2, 0.46, 0.38, HORZ_RIGHT, VERT_CENTER),
    box("Leaderboards", "Rank", -1.2, -0.8, 0.36, 0.27, HORZ_LEFT, VERT_CENTER, true, 0.085, 1),
    box("Leaderboards", "Name", -0.75, 0.5, 0.36, 0.27, HORZ_LEFT, VERT_CENTER, true, 0.085, 1),
    box("Leaderboards", "Score", 0.55, 1.2, 0.36, 0.27, HORZ_RIGHT, VERT_CENTER, true, 0.085, 1),
    box("Leaderboards", "ArrowUp", 1.21, 1.29, 0.36, 0.27, HORZ_CENTER, VERT_CENTER),
    box("Leaderboards", "ArrowDown", 1.21, 1.29, -0.57, -0.66, HORZ_CENTER, VERT_CENTER),
    box("Leaderboards", "ChangePageLeft", -1.3, -0.2, 0.78, 0.7, HORZ_LEFT, VERT_CENTER),
    box("Leaderboards", "ChangePageRight", 0.2, 1.3, 0.78, 0.7, HORZ_RIGHT, VERT_CENTER),
    box("Leaderboards", "ButtonHelp", -1.2, 1.2, -0.74, -0.82, HORZ_RIGHT, VERT_CENTER),
}
for _, b in ipairs(leaderboard_rows) do
    table.insert(boxes, b)
end
-- The book's pages share the title, the page prompts and the button help. The prompts stand in the
-- corners above the title's line, so that a long title never runs into them.
for _, page in ipairs({"IngameProgress", "IngameLevelMap", "IngameWorldMap"}) do
    for _, b in ipairs({
        box(page, "Title", -1.4, 1.4, 0.86, 0.74, HORZ_CENTER, VERT_CENTER),
        box(page, "ChangePageLeft", -1.6, -0.3, 0.98, 0.9, HORZ_LEFT, VERT_CENTER),
        box(page, "ChangePageRight", 0.3, 1.6, 0.98, 0.9, HORZ_RIGHT, VERT_CENTER),
        box(page, "ButtonHelp", -1.6, 1.6, -0.86, -0.96, HORZ_RIGHT, VERT_CENTER),
    }) do
        table.insert(boxes, b)
    end
end
-- The progress page: the eleven abilities on the left, the level's and the world's figures on the
-- right (names left-aligned, values right-aligned in the same line).
do
    local p = "IngameProgress"
    table.insert(boxes, box(p, "AbilitiesTitle", -1.6, -0.2, 0.68, 0.58, HORZ_LEFT, VERT_CENTER))
    for i = 0, 10 do
        local top = 0.55 - i * 0.12
        -- Numbers are floats here: "Ability" .. i would read "Ability0.00000000000000".
        table.insert(boxes, box(p, string.format("Ability%d", i), -1.6, -1.5, top, top - 0.1, HORZ_CENTER, VERT_CENTER))
        table.insert(boxes, box(p, string.format("AbilityText%d", i), -1.45, -0.2, top, top - 0.1, HORZ_LEFT,
                                VERT_CENTER))
    end
    local function line(name, value, top)
        table.insert(boxes, box(p, name, 0.1, 1.6, top, top - 0.1, HORZ_LEFT, VERT_CENTER))
        if value then
            table.insert(boxes, box(p, value, 0.1, 1.6, top, top - 0.1, HORZ_RIGHT, VERT_CENTER))
        end
    end
    line("CurrentTitle", nil, 0.68)
    line("CurrentMetaName", "CurrentMetaValue", 0.55)
    line("CurrentCoinsName", "CurrentCoinsValue", 0.43)
    line("WorldTitle", nil, 0.22)
    line("WorldMetaName", "WorldMetaValue", 0.09)
    line("WorldCoinsName", "WorldCoinsValue", -0.03)
    line("WorldMoneyName", "WorldMoneyValue", -0.15)
    line("WorldTotalMoneyName", "WorldTotalMoneyValue", -0.27)
    line("WorldTimeName", "WorldTimeValue", -0.39)
end
-- The maps: the mesh between the title and the prompts; the level map's legend on the right over
-- its own background, the map left of it so that the legend never covers it, its collection count
-- at the bottom left; the world map's pointed-at level.
do
    local l = "IngameLevelMap"
    table.insert(boxes, box(l, "MapMesh", -1.55, 0.35, 0.65, -0.7, HORZ_CENTER, VERT_CENTER))
    table.insert(boxes, box(l, "LegendBG", 0.45, 1.55, 0.7, -0.8, HORZ_LEFT, VERT_TOP))
    table.insert(boxes, box(l, "LegendText", 0.5, 1.5, 0.65, -0.75, HORZ_LEFT, VERT_TOP, true, 0.07, 1))
    table.insert(boxes, box(l, "CurrentMeta", -1.6, -0.6, -0.86, -0.96, HORZ_LEFT, VERT_CENTER))
    local w = "IngameWorldMap"
    table.insert(boxes, box(w, "MapMesh", -1.44, 1.44, 0.65, -0.6, HORZ_CENTER, VERT_CENTER))
    table.insert(boxes, box(w, "TargetLevel", -1.2, 1.2, -0.66, -0.78, HORZ_CENTER, VERT_CENTER))
end
for _, page in ipairs({"IngameTutorialPopup", "IngameStoryPopupSinglePage", "IngameStoryPopupMultiPage"}) do
    for _, b in ipairs(tutorial_page(page)) do
        table.insert(boxes, b)
    end
end
-- The co-op menus: the mode and slot choice, the lobby, the session search and the partner wait.
local coop_menu_boxes = {
    box("MenuMultiplayerLobby", "Message", -1.2, 1.2, 0.1, -0.1, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("MenuMultiplayerLobby", "PlayerOneName", -1.1, 0.3, 0.3, 0.2, HORZ_LEFT, VERT_CENTER),
    box("MenuMultiplayerLobby", "PlayerOneState", 0.4, 1.1, 0.3, 0.2, HORZ_RIGHT, VERT_CENTER),
    box("MenuMultiplayerLobby", "PlayerTwoName", -1.1, 0.3, 0.15, 0.05, HORZ_LEFT, VERT_CENTER),
    box("MenuMultiplayerLobby", "PlayerTwoState", 0.4, 1.1, 0.15, 0.05, HORZ_RIGHT, VERT_CENTER),
    box("MenuMultiplayerLobby", "ButtonHelp", -1.2, 1.2, -0.74, -0.82, HORZ_RIGHT, VERT_CENTER),
    box("MenuMultiplayerSearch", "Message", -1.2, 1.2, 0.1, -0.1, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("MenuMultiplayerSearch", "ButtonHelp", -1.2, 1.2, -0.74, -0.82, HORZ_RIGHT, VERT_CENTER),
    box("MenuMultiplayerWaiting", "Message", -1.2, 1.2, 0.1, -0.1, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("MenuMultiplayerWaiting", "ButtonHelp", -1.2, 1.2, -0.74, -0.82, HORZ_RIGHT, VERT_CENTER),
}
-- The session search's list on its panel (LeaderboardBG), inside the panel's margin: each column as
-- wide as the longest of its title and its texts in any language (the level column a chapter with
-- its level's name), the rows in a smaller type than the titles, one row pitch apart, the scroll
-- arrows at the right end of the first and last rows, past the quality marks.
do
    local s = "MenuMultiplayerSearch"
    local row_height, row_pitch = 0.055, 0.085
    -- The middles of the first row and of the last of the twelve rows a page holds.
    local first_row = 0.315
    local last_row = first_row - 11 * row_pitch
    for _, column in ipairs({
        {"SessionId", -1.26, -1.15, HORZ_LEFT},
        {"SessionHost", -1.12, -0.685, HORZ_LEFT},
        {"SessionMode", -0.655, -0.28, HORZ_LEFT},
        {"SessionLevel", -0.25, 0.875, HORZ_LEFT},
        {"SessionPing", 0.905, 1.26, HORZ_CENTER},
    }) do
        local name, left, right, align = column[1], column[2], column[3], column[4]
        table.insert(coop_menu_boxes, box(s, name .. "Title", left, right, 0.455, 0.39, HORZ_CENTER, VERT_CENTER))
        table.insert(coop_menu_boxes, box(s, name, left, right, first_row + 0.045, first_row - 0.045, align, VERT_CENTER,
                                          true, row_height, row_pitch / row_height))
    end
    table.insert(coop_menu_boxes, box(s, "ArrowUp", 1.19, 1.26, first_row + 0.035, first_row - 0.035, HORZ_CENTER,
                                      VERT_CENTER))
    table.insert(coop_menu_boxes, box(s, "ArrowDown", 1.19, 1.26, last_row + 0.035, last_row - 0.035, HORZ_CENTER,
                                      VERT_CENTER))
end
for _, page in ipairs({"ModeSelectSinglePlayer", "ModeSelectMultiPlayer"}) do
    for _, b in ipairs({
        box(page, "Title", -1.2, 1.2, 0.72, 0.62, HORZ_CENTER, VERT_CENTER),
        box(page, "GameType", -1.1, -0.3, 0.52, 0.44, HORZ_LEFT, VERT_CENTER),
        box(page, "GameTypeA", -0.2, 0.4, 0.52, 0.44, HORZ_CENTER, VERT_CENTER),
        box(page, "GameTypeB", 0.5, 1.1, 0.52, 0.44, HORZ_CENTER, VERT_CENTER),
        -- The three mode names side by side on the panel, each in a box as wide as the longest of
        -- its name's translations.
        box(page, "GameMode", -1.1, -0.45, 0.4, 0.32, HORZ_LEFT, VERT_CENTER),
        box(page, "GameModeA", -0.45, 0.05, 0.4, 0.32, HORZ_CENTER, VERT_CENTER),
        box(page, "GameModeB", 0.05, 0.6, 0.4, 0.32, HORZ_CENTER, VERT_CENTER),
        box(page, "GameModeC", 0.6, 1.15, 0.4, 0.32, HORZ_CENTER, VERT_CENTER),
        box(page, "MenuSelectionA", -1.1, 0.1, 0.24, 0.15, HORZ_LEFT, VERT_CENTER, true, 0.1, 1),
        box(page, "MenuSelectionB", -1.1, 1.1, 0.24, 0.15, HORZ_LEFT, VERT_CENTER, true, 0.1, 1),
        box(page, "MenuSelectionC", -1.1, 1.1, 0.24, 0.15, HORZ_LEFT, VERT_CENTER, true, 0.1, 1),
        box(page, "GameInfo", 0.2, 1.1, 0.24, 0.15, HORZ_LEFT, VERT_CENTER),
        box(page, "GameStatsTitle", 0.2, 1.1, 0.12, 0.04, HORZ_LEFT, VERT_CENTER),
        box(page, "GameStatsPlayTimeName", 0.2, 0.65, 0.0, -0.08, HORZ_LEFT, VERT_CENTER),
        box(page, "GameStatsPlayTimeValue", 0.65, 1.1, 0.0, -0.08, HORZ_RIGHT, VERT_CENTER),
        box(page, "GameStatsCheckpointName", 0.2, 1.1, -0.12, -0.2, HORZ_LEFT, VERT_CENTER),
        box(page, "GameStatsCheckpointValue", 0.2, 1.1, -0.22, -0.4, HORZ_LEFT, VERT_TOP, true, 0.08, 1),
        -- The prompts end at the panel's right edge and may reach out past its left one: the longest
        -- (a saved slot's, in French) stays on one line.
        box(page, "ButtonHelp", -1.7, 1.2, -0.62, -0.7, HORZ_RIGHT, VERT_CENTER),
    }) do
        table.insert(coop_menu_boxes, b)
    end
end
for _, b in ipairs(coop_menu_boxes) do
    table.insert(boxes, b)
end
-- The start-up menus: loading, splash, title, the menus' lists, the save screens, the settings,
-- the controls, help, the gallery and the credits' prompt line.
local function menu_page(page)
    return {
        box(page, "MenuSelection", -0.8, 0.8, 0.35, 0.25, HORZ_CENTER, VERT_CENTER, false, 0.12, 1),
        box(page, "ButtonHelp", -1.44, 1.44, -0.78, -0.88, HORZ_RIGHT, VERT_CENTER),
    }
end
local startup_boxes = {
    box("InitialLoading", "Loading", 0.9, 1.6, -0.75, -0.9, HORZ_RIGHT, VERT_CENTER),
    box("Splash", "AutosaveMessage", -1.2, 1.2, 0.2, -0.2, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("MenuTitle", "TextPressStart", -1.0, 1.0, -0.3, -0.42, HORZ_CENTER, VERT_CENTER),
    box("MenuTitle", "LegalNotice", -1.5, 1.5, -0.72, -0.9, HORZ_CENTER, VERT_TOP, true, 0.06, 1),
    box("MenuTitle", "Version", 1.3, 1.7, 0.95, 0.87, HORZ_RIGHT, VERT_CENTER),
    box("LoadSave", "Message", -1.2, 1.2, 0.3, -0.3, HORZ_CENTER, VERT_CENTER, true, 0.09, 1),
    box("LoadSave", "ButtonHelp", -1.44, 1.44, -0.78, -0.88, HORZ_RIGHT, VERT_CENTER),
    -- The brightness chart stands inside the settings panel, clear of its edge.
    box("Settings", "Gamma", 0.88, 1.44, 0.33, -0.23, HORZ_CENTER, VERT_CENTER),
    -- The controls' titles stand above their panel.
    box("ControllerPs3", "Title", -1.5, 1.5, 0.96, 0.84, HORZ_CENTER, VERT_CENTER),
    box("ControllerPs3", "ModeTitle", -1.5, -0.05, 0.68, 0.58, HORZ_RIGHT, VERT_CENTER),
    box("ControllerPs3", "ModeValue", 0.05, 1.5, 0.68, 0.58, HORZ_LEFT, VERT_CENTER),
    box("ControllerPs3", "ButtonHelp", -1.44, 1.44, -0.78, -0.88, HORZ_RIGHT, VERT_CENTER),
    box("ControllerXbox", "Title", -1.5, 1.5, 0.96, 0.84, HORZ_CENTER, VERT_CENTER),
    box("ControllerXbox", "ModeTitle", -1.5, -0.05, 0.68, 0.58, HORZ_RIGHT, VERT_CENTER),
    box("ControllerXbox", "ModeValue", 0.05, 1.5, 0.68, 0.58, HORZ_LEFT, VERT_CENTER),
    box("ControllerXbox", "ButtonHelp", -1.44, 1.44, -0.78, -0.88, HORZ_RIGHT, VERT_CENTER),
    box("Help", "Title", -1.3, 1.3, 0.75, 0.63, HORZ_CENTER, VERT_CENTER),
    box("Help", "Contents", -1.3, 1.3, 0.55, -0.6, HORZ_LEFT, VERT_TOP, true, 0.08, 1),
    box("Help", "ChangePageLeft", -1.5, -0.2, 0.88, 0.8, HORZ_LEFT, VERT_CENTER),
    box("Help", "ChangePageRight", 0.2, 1.5, 0.88, 0.8, HORZ_RIGHT, VERT_CENTER),
    box("Help", "ButtonHelp", -1.44, 1.44, -0.78, -0.88, HORZ_RIGHT, VERT_CENTER),
    box("ConceptArt", "Picture", -1.0, 1.0, 0.7, -0.5, HORZ_CENTER, VERT_CENTER),
    box("ConceptArt", "Caption", -1.4, 1.4, -0.58, -0.7, HORZ_CENTER, VERT_CENTER),
    box("ConceptArt", "ChangePageLeft", -1.5, -0.2, 0.88, 0.8, HORZ_LEFT, VERT_CENTER),
    box("ConceptArt", "ChangePageRight", 0.2, 1.5, 0.88, 0.8, HORZ_RIGHT, VERT_CENTER),
    box("ConceptArt", "ButtonHelp", -1.44, 1.44, -0.78, -0.88, HORZ_RIGHT, VERT_CENTER),
    -- The credits' prompt: in the bottom left corner, left of the widest row, so that the rows
    -- scrolling up from below the picture never pass over it.
    box("TemplateButtonHelp", "ButtonHelp", -1.72, -1.22, -0.8, -0.9, HORZ_LEFT, VERT_CENTER),
}
-- The controls: on the pad's page each button's action beside where the button sits on the pad;
-- on the keyboard's page (the one of the labels "PS3...") the keyboard's picture is a chart of two
-- columns of eight cells (key_chart.art), each a pad button's pictures and the keys that give it, and
-- each label stands in its cell's upper half right of the pictures, over the keys. The foot of the
-- columns holds the cells of the menus' own keys and of the left stick's button ("Keys..."). The
-- right stick has no action and no cell: its box takes the chart's last place, which stays empty.
local keyboard_cells = {"PS3LeftShoulder", "PS3LeftTrigger", "PS3LeftStick", "PS3Dpad", "PS3Select", "PS3Start",
                        "KeysMenuSelect", "KeysLeftThumb",
                        "PS3RightShoulder", "PS3RightTrigger", "PS3Triangle", "PS3Circle", "PS3Cross", "PS3Square",
                        "KeysMenuBack", "PS3RightStick"}
local pad_labels = {"XBLeftShoulder", "XBLeftTrigger", "XBLeftStick", "XBDpad", "XBBack", "XBStart",
                    "XBRightShoulder", "XBRightTrigger", "XBBtnY", "XBBtnB", "XBBtnA", "XBBtnX", "XBRightStick"}
-- The keyboard's chart: its box, its rows a column, the height of a row, the width of a column, and
-- the share of a cell's width left of its label (as key_chart.art paints it).
local chart_left, chart_top, chart_rows, chart_row, chart_column, chart_keys_at = -1.45, 0.5, 8, 0.15, 1.45, 0.21
for i, name in ipairs(keyboard_cells) do
    local column = math.floor((i - 1) / chart_rows)
    local row = (i - 1) % chart_rows
    local top = chart_top - chart_row * row
    local cell = chart_left + chart_column * column
    local left = cell + chart_keys_at * chart_column
    table.insert(startup_boxes, box("ControllerPs3", name, left, cell + chart_column - 0.03, top,
        top - chart_row / 2, HORZ_LEFT, VERT_CENTER))
end
for i, name in ipairs(pad_labels) do
    -- The labels stand either side of the pad's picture, on the panel.
    local left_side = i <= 6
    local top = 0.45 - 0.16 * (left_side and i - 1 or i - 7)
    if left_side then
        table.insert(startup_boxes, box("ControllerXbox", name, -1.45, -0.5, top, top - 0.1, HORZ_RIGHT, VERT_CENTER))
    else
        table.insert(startup_boxes, box("ControllerXbox", name, 0.5, 1.45, top, top - 0.1, HORZ_LEFT, VERT_CENTER))
    end
end
-- Both pages' picture in the one box: the keyboard's chart fills it; the pad's picture shares its
-- frame, the pad drawn in the middle between the pad page's labels, clear around it.
table.insert(startup_boxes, box("Controller", "ControllerPic", chart_left, chart_left + 2 * chart_column, chart_top,
    chart_top - chart_rows * chart_row, HORZ_CENTER, VERT_CENTER))
for _, page in ipairs({"MainMenu", "Settings"}) do
    for _, b in ipairs(menu_page(page)) do
        table.insert(startup_boxes, b)
    end
end
for _, b in ipairs(startup_boxes) do
    table.insert(boxes, b)
end
setup_config_array("menu_layout_boxes", boxes)
gui_end_data()
