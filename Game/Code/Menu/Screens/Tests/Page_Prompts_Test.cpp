// The prompt lines of the menu pages: what each page offers in each of its states, every prompt
// shown as the pad's glyphs and its label whichever device is in use.
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Waiting.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Font_Images.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using JQZ_ORVO::s32;
using JQZ_ORVO::u64;

namespace {

struct Page {
    std::string name;
    u64 prompts;
};

std::string Line(u64 prompts)
{
    char text[512];
    return Button_Prompt::Build_Text({text, sizeof(text)}, Help_Low(prompts), Help_High(prompts));
}

// Every prompt line of the pages that work out their prompts: the lobby and waiting screens in each
// of their states, and the new-game page in each mode.
std::vector<Page> Pages()
{
    std::vector<Page> pages;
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
    for (bool online : {false, true})
        for (s32 mode = 0; mode < (online ? 3 : 2); ++mode)
            for (bool has_data : {false, true}) {
                Save_Slot_Info slot;
                slot.m_has_data = has_data;
                slot.m_coop_game = online;
                pages.push_back({"parameters, mode " + std::to_string(mode) + (online ? ", online" : "") +
                                     (has_data ? ", slot with data" : ", empty slot"),
                                 Screen_Game_Parameter_Select::Prompts(mode, false, slot, online)});
            }
    return pages;
}

// A keyboard player reads the same line as a pad player: one glyph pair per prompt, no key names.
TEST(Page_Prompts_Test, Every_Page_Line_Shows_The_Pads_Glyphs_With_The_Keyboard_In_Use)
{
    const std::string slash = "/";
    for (const Page& page : Pages()) {
        SCOPED_TRACE(page.name);
        Set_Keyboard_In_Use(false);
        const std::string pad_line = Line(page.prompts);
        Set_Keyboard_In_Use(true);
        const std::string keyboard_line = Line(page.prompts);
        EXPECT_EQ(pad_line, keyboard_line);
        EXPECT_EQ(std::string::npos, keyboard_line.find('['));
        // Each prompt is "glyph/glyph label": the private characters' lead byte twice per prompt.
        size_t glyphs = 0;
        for (char c : keyboard_line)
            glyphs += static_cast<unsigned char>(c) == 0xEF;
        EXPECT_EQ(2 * size_t(std::popcount(page.prompts)), glyphs) << keyboard_line;
    }
    Set_Keyboard_In_Use(false);
}

TEST(Page_Prompts_Test, The_Lobby_And_Waiting_Lines_Offer_What_Each_State_Allows)
{
    using Lobby = Screen_Multiplayer_Lobby;
    const struct {
        const char* page;
        u64 prompts;
        u64 wanted;
    } rows[] = {
        {"lobby, creating", Lobby::Prompts(Lobby::State_Creating, true), 0},
        {"lobby, waiting for a partner", Lobby::Prompts(Lobby::State_Waiting, true),
         Help_Back | Help_Network_Show_Friends},
        {"lobby, in the lobby", Lobby::Prompts(Lobby::State_Lobby, false), Help_Back | Help_Network_Ready_Up},
        {"lobby, both ready, host", Lobby::Prompts(Lobby::State_Both_Ready, true),
         Help_Back | Help_Network_Ready_Up | Help_Network_Start_Game},
        {"lobby, both ready, client", Lobby::Prompts(Lobby::State_Both_Ready, false),
         Help_Back | Help_Network_Ready_Up},
        {"waiting, may act", Screen_Multiplayer_Waiting::Prompts(false, false, true),
         Help_Pause_Menu | Help_Book_Open | Help_Quit_Game},
        {"waiting, may not act", Screen_Multiplayer_Waiting::Prompts(false, false, false), Help_Quit_Game},
        {"waiting, an ask waits", Screen_Multiplayer_Waiting::Prompts(false, true, true), Help_Quit_Game},
        {"waiting, busy", Screen_Multiplayer_Waiting::Prompts(true, false, true), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.wanted, row.prompts) << row.page << ": " << Line(row.prompts);
}

// The new-game page moves through its lists and between its modes: its move prompt is the menus'
// four-direction one in every mode and row, beside the prompts of what the selection offers.
TEST(Page_Prompts_Test, The_New_Game_Page_Offers_All_Four_Directions_And_What_The_Selection_Offers)
{
    Save_Slot_Info empty, single, coop;
    single.m_has_data = coop.m_has_data = true;
    coop.m_coop_game = true;
    const struct {
        const char* what;
        s32 mode;
        bool on_row;
        const Save_Slot_Info& slot;
        bool online;
        u64 prompts;
    } cases[] = {
        {"story, empty slot", 0, false, empty, false, Help_Move | Help_Back | Help_Select},
        {"story, saved game", 0, false, single, false, Help_Move | Help_Back | Help_Clear_Save | Help_Load},
        {"story, a co-op save alone", 0, false, coop, false, Help_Move | Help_Back | Help_Clear_Save},
        {"online story, a co-op save", 0, false, coop, true, Help_Move | Help_Back | Help_Clear_Save | Help_Load},
        {"online, on the game-type row", 0, true, single, true, Help_Move | Help_Back},
        {"arcade chapters", 1, false, single, false, Help_Move | Help_Back | Help_Select},
        {"trials, on the game-type row", 2, true, empty, true, Help_Move | Help_Back | Help_Select},
    };
    const std::string move = std::string(Font_Images::Get_Image_Text(54)) + "/" + Font_Images::Get_Image_Text(40) + " ";
    Set_Keyboard_In_Use(true);
    for (const auto& c : cases) {
        const u64 prompts = Screen_Game_Parameter_Select::Prompts(c.mode, c.on_row, c.slot, c.online);
        EXPECT_EQ(c.prompts, prompts) << c.what;
        EXPECT_EQ(0u, prompts & (Help_Move_Up_Down | Help_Move_Left_Right)) << c.what;
        EXPECT_NE(std::string::npos, Line(prompts).find(move)) << c.what << ": the four-direction glyphs";
    }
    Set_Keyboard_In_Use(false);
}

} // namespace
