// The keys the menu pages name in their prompt lines: on no page does one key stand for two
// different actions.
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Checks the prompt bits of the menu pages against the keyboard keys they turn into. Pages()
// gathers a name and the bit words of each page state, asking the screens that work out their
// prompts and spelling out the masks of the rest; the first test expands the bits into scancodes
// and compares them pair by pair. The other two tests build the visible line and look for
// bracketed key names in it. They depend on the keyboard-in-use mark, which is shared state
// outside the tests, so both set it before building a line and clear it at the end.
struct Page {
    std::string name;
    Button_Prompt::Page_Prompts prompts;
};

// Leaves the third member, keys, empty, so the lookup works from the two bit words alone.
Page Fixed(const char* name, u32 low, u32 high = 0) { return {name, {low, high, {}}}; }

// Every prompt line of the pages: the lobby and waiting screens in each of their states, and the
// lines of the other pages.
std::vector<Page> Pages()
{
    std::vector<Page> pages;
    // The loop counts through the state values, so State_Start must stay the lowest and
    // State_Leaving the highest; a state numbered outside them would go unchecked.
    for (s32 state = Screen_Multiplayer_Lobby::State_Start; state <= Screen_Multiplayer_Lobby::State_Leaving; ++state)
        for (bool hosting : {false, true})
            pages.push_back({"lobby, state " + std::to_string(state) + (hosting ? ", host" : ", client"),
                             Screen_Multiplayer_Lobby::Prompts(state, hosting)});
    for (bool busy : {false, true})
        for (bool waiting : {false, true})
            for (bool may_act : {false, true})
                pages.push_back({"waiting" + std::string(busy ? ", busy" : "") + (waiting ? ", ask waits" : "") +
                                     (may_act ? ", may act" : ""),
                                 Screen_Multiplayer_Waiting::Prompts(busy, waiting, may_act)});
    // Mode 2 is asked for online only, which gives 2 * 2 + 3 * 2 = 10 parameter pages.
    for (bool online : {false, true})
        for (s32 mode = 0; mode < (online ? 3 : 2); ++mode)
            for (bool has_data : {false, true}) {
                Save_Slot_Info slot;
                slot.m_has_data = has_data;
                // The save is of the same kind as the game. A co-op save opened alone gets no load
                // prompt (see the last test's cases), so a mismatch would leave fewer keys to
                // compare.
                slot.m_coop_game = online;
                pages.push_back({"parameters, mode " + std::to_string(mode) + (online ? ", online" : "") +
                                     (has_data ? ", slot with data" : ", empty slot"),
                                 Screen_Game_Parameter_Select::Prompts(mode, false, slot, online)});
            }
    // Nothing here asks these screens for their prompts, so the masks have to be kept in step with
    // them by hand. 18 is 16 | 2 and 19 is 16 | 2 | 1: "teleport here" adds one prompt to
    // "teleport".
    const Page others[] = {
        Fixed("popup", 3), Fixed("popup, one option", 64), Fixed("main menu", 3), Fixed("online menu", 3),
        Fixed("network error", 64), Fixed("game error", 64 | 2), Fixed("pause", 3), Fixed("progress", 2),
        Fixed("session search", 2 | 0x8000 | 1), Fixed("challenge begin", 1u << 8),
        Fixed("challenge end, choice", 1u << 24 | 1u << 8, 1u << 9), Fixed("challenge end, question", 0, 1u << 7 | 1u << 8),
        Fixed("challenge end, upload", 0, 1u << 10), Fixed("leaderboards", 2 | 0x100000 | 0x4000),
        Fixed("leaderboards, error", 2 | 0x80), Fixed("level map", 2 | 1u << 30), Fixed("level map, legend", 2 | 1u << 31),
        Fixed("world map", 2), Fixed("world map, teleport", 18), Fixed("world map, teleport here", 19),
        Fixed("game", 1u << 22 | 1u << 23 | 1u << 29),
    };
    pages.insert(pages.end(), std::begin(others), std::end(others));
    return pages;
}

TEST(Page_Prompt_Keys_Test, No_Key_Stands_For_Two_Actions_On_One_Page)
{
    for (const Page& page : Pages()) {
        SCOPED_TRACE(page.name);
        const std::vector<Button_Prompt::Keyboard_Prompt> prompts =
            Button_Prompt::Get_Keyboard_Prompts(page.prompts.low, page.prompts.high, page.prompts.keys);
        // Starting b after a compares each pair once and never a prompt with itself.
        for (size_t a = 0; a < prompts.size(); ++a)
            for (size_t b = a + 1; b < prompts.size(); ++b) {
                if (prompts[a].pad_values == prompts[b].pad_values)
                    continue; // one action offered twice (select and ok)
                // A prompt can name several keys, as "[Enter/Space]" does, so two prompts clash as
                // soon as one key of either turns up in the other.
                for (s32 key : prompts[a].scancodes)
                    for (s32 other : prompts[b].scancodes)
                        EXPECT_NE(key, other) << "bits " << prompts[a].bit << " and " << prompts[b].bit << " both name "
                                              << Get_Key_Display_Name(key);
            }
    }
}

// Two checks work together on a row: the moving search finds missing or reordered keys, and the
// bracket count finds prompts the row does not list.
TEST(Page_Prompt_Keys_Test, The_Lobby_And_Waiting_Lines_Name_The_Keys_That_Do_Each_Thing)
{
    Set_Keyboard_In_Use(true);
    struct Row {
        const char* page;
        Button_Prompt::Page_Prompts prompts;
        std::vector<const char*> keys; // in the line's order
    };
    const Row rows[] = {
        // Escape backs out first; Return and Space start, so only the jump's other key still
        // takes the host's ready mark away.
        {"lobby, both ready, host", Screen_Multiplayer_Lobby::Prompts(Screen_Multiplayer_Lobby::State_Both_Ready, true),
         {"[Enter/Space] ", "[Right Ctrl] ", "[Esc] "}},
        {"lobby, both ready, client", Screen_Multiplayer_Lobby::Prompts(Screen_Multiplayer_Lobby::State_Both_Ready, false),
         {"[Enter] ", "[Esc] "}},
        // Escape asks for the pause menu first; the beam's key quits.
        {"waiting, may act", Screen_Multiplayer_Waiting::Prompts(false, false, true), {"[M] ", "[Esc] ", "[K] "}},
        {"waiting, may not act", Screen_Multiplayer_Waiting::Prompts(false, false, false), {"[Esc] "}},
    };
    for (const Row& row : rows) {
        char text[512];
        const std::string line = Button_Prompt::Build_Text({text, sizeof(text)}, row.prompts.low, row.prompts.high, row.prompts.keys);
        size_t at = 0;
        for (const char* key : row.keys) {
            // The search goes on from the last match, so a key that stands too early in the line
            // is not found. After a miss, at is npos and the row's later keys are reported missing
            // as well.
            at = line.find(key, at);
            EXPECT_NE(std::string::npos, at) << row.page << ": " << key << " in " << line;
        }
        // Each expected entry has one opening bracket, however many keys it names: "[Enter/Space]
        // " counts once.
        EXPECT_EQ(row.keys.size(), size_t(std::count(line.begin(), line.end(), '['))) << row.page << ": " << line;
    }
    // EXPECT lets the test run on after a failure, so this line is still reached. An ASSERT in the
    // loop could return early and leave the mark set for later tests.
    Set_Keyboard_In_Use(false);
}

// The new-game page moves through its lists and between its modes: its move prompt is the menus'
// four-direction one in every mode and row, beside the prompts of what the selection offers.
TEST(Page_Prompt_Keys_Test, The_New_Game_Page_Names_All_Four_Directions_And_What_The_Selection_Offers)
{
    // The two words are numbered separately: Load_High is a bit of the high word and has nothing
    // to do with 0x8 in the low one.
    constexpr u32 Select = 1, Back = 2, Move_Up_Down = 4, Move = 16, Clear_Save = 0x200000, Load_High = 0x8;
    Save_Slot_Info empty, single, coop;
    single.m_has_data = coop.m_has_data = true;
    coop.m_coop_game = true;
    // In story mode off the row, load appears when the kind of save matches the game: single when
    // alone, coop when online. A mismatch keeps the clear prompt but loses load, and on the row
    // neither is offered.
    const struct {
        const char* what;
        s32 mode;
        bool on_row;
        const Save_Slot_Info& slot;
        bool online;
        u32 low, high;
    } cases[] = {
        {"story, empty slot", 0, false, empty, false, Move | Back | Select, 0},
        {"story, saved game", 0, false, single, false, Move | Back | Clear_Save, Load_High},
        {"story, a co-op save alone", 0, false, coop, false, Move | Back | Clear_Save, 0},
        {"online story, a co-op save", 0, false, coop, true, Move | Back | Clear_Save, Load_High},
        {"online, on the game-type row", 0, true, single, true, Move | Back, 0},
        {"arcade chapters", 1, false, single, false, Move | Back | Select, 0},
        {"trials, on the game-type row", 2, true, empty, true, Move | Back | Select, 0},
    };
    Set_Keyboard_In_Use(true);
    for (const auto& c : cases) {
        const Button_Prompt::Page_Prompts prompts = Screen_Game_Parameter_Select::Prompts(c.mode, c.on_row, c.slot, c.online);
        // Whole words are compared, so a prompt too many fails just as a missing one does.
        EXPECT_EQ(c.low, prompts.low) << c.what;
        EXPECT_EQ(c.high, prompts.high) << c.what;
        EXPECT_EQ(0u, prompts.low & Move_Up_Down) << c.what;
        char text[512];
        const std::string line = Button_Prompt::Build_Text({text, sizeof(text)}, prompts.low, prompts.high, prompts.keys);
        // Finding the four keys inside one pair of brackets shows that a single prompt covers both
        // axes.
        EXPECT_NE(std::string::npos, line.find("[W/A/S/D] ")) << c.what << ": " << line;
    }
    Set_Keyboard_In_Use(false);
}

} // namespace
