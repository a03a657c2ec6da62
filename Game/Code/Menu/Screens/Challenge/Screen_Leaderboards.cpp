// Screen_Leaderboards: asks its rankings cache every frame for the board and the visible rows; the
// cache fetches what it lacks in the background.
#include "Menu/Screens/Challenge/Screen_Leaderboards.h"

#include "Core/Log.h"
#include "Input/Input.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Game/Overlay/Menu_Text_Modifiers.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Network/Online_Platform.h"
#include "Network/Rankings/Online_Rankings_Tessery.h"
#include "Network/Rankings/Rankings_Cache.h"
#include "Online/Online_Interfaces.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Master_Stream_Container.h"
#include "Util/Score_Text.h"

#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Shows one leaderboard at a time as a scrolling list, with paging between boards and a filter for
// everyone or friends. Update_Logic runs a small state machine around the sign-in and hands input
// to Input_Step, which changes only the board, filter, first row and selected row. Display then
// asks the cache for whatever those four select and draws what has arrived, so no row data is kept
// between frames. Update_Post gives the cache its time, and the cache exists only between Enter
// and Exit.
constexpr s32 Board_Count = Leaderboard_Count;
constexpr s32 Menu_View = 8;

// Keys of the engine keyboard that also page through the boards.
constexpr s32 Key_Previous_A = 58;
constexpr s32 Key_Previous_B = 10;
constexpr s32 Key_Next_A = 59;
constexpr s32 Key_Next_B = 13;

constexpr u32 Image_Arrow_Up = 101;
constexpr u32 Image_Arrow_Down = 102;

struct Filter_Row {
    s32 cache_filter;
    const char* text;
};
// Indexed by m_filter_index. Enter starts with the first entry and Input_Step wraps at 2, so a
// further filter needs that number changed as well.
const Filter_Row g_filters[2] = {
    {Rankings_Cache::Filter_All, "leaderboard_filter_all"},
    {Rankings_Cache::Filter_Friends, "leaderboard_filter_friends"},
};

// Null without a platform. Without a menu manager player 0 is taken, as in Enter.
User* Controlling_User()
{
    Online_Platform* platform = Online_Platform::Instance();
    Menu_Manager* manager = Get_Menu_Manager();
    return platform != nullptr ? platform->Get_User(manager != nullptr ? manager->Get_Controlling_Player() : 0)
                               : nullptr;
}

bool Signed_In()
{
    User* user = Controlling_User();
    return user != nullptr && user->Is_Signed_In();
}

// m_board is a position in the paging order. The cache is asked with the number this table gives
// for it, while the title is looked up by the position itself.
s32 Board_Index(s32 board) { return Master_Stream_Container::Leaderboard_Number_Table(u32(board)); }

} // namespace

Screen_Leaderboards::Screen_Leaderboards() = default;
Screen_Leaderboards::~Screen_Leaderboards() = default;

s32 Screen_Leaderboards::Filter_Value() const { return g_filters[m_filter_index].cache_filter; }

// Starts in State_Showing with no sign-in test; the first Update_Logic makes it and moves to the
// error state if needed.
void Screen_Leaderboards::Enter()
{
    Menu_Screen::Enter();
    JQZ_LOG("Screen_Leaderboards::Enter()");
    m_gui.Set_Page("Leaderboards");
    Menu_Manager* manager = Get_Menu_Manager();
    Create_Rankings_Cache(m_cache, manager != nullptr ? manager->Get_Controlling_Player() : 0);
    m_filter_index = 0;
    m_board = 0;
    m_first_row = 0;
    m_selected_row = 0;
    m_pulse = Create_Pulse_Modifier();
    m_grow_pulse = Create_Grow_Pulse_Modifier();
    m_state = State_Showing;
    // Without an Input instance no keyboard is made here, which is why Input_Step tests m_keyboard
    // before reading keys.
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

void Screen_Leaderboards::Exit()
{
    Menu_Screen::Exit();
    JQZ_LOG("Screen_Leaderboards::Exit()");
    // From here on m_cache is empty, hence the tests in Update_Post, Input_Step and Display.
    m_cache.Reset();
}

void Screen_Leaderboards::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    if (m_cache)
        m_cache->Update(dt);
}

// Row positions mean something only within one board and filter. Kept across a change, they could
// point past the end of a shorter list.
void Screen_Leaderboards::Reset_Rows()
{
    m_first_row = 0;
    m_selected_row = 0;
}

void Screen_Leaderboards::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    switch (m_state) {
    // Entered by a retry and left on the next update, either to the list or back to the error.
    case State_Check_Sign_In:
        m_state = Signed_In() ? State_Showing : State_Error;
        break;
    case State_Error:
        // Retry is tested first, so it wins when both are pressed in the same update.
        if (navigator.Get_Controller().Was_Pressed(Action_Retry))
            m_state = State_Check_Sign_In;
        else if (navigator.Back_Pressed())
            Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        break;
    case State_Showing:
        // Handled before the sign-in test, so that going back works even in the update that
        // notices a sign-out.
        if (navigator.Back_Pressed()) {
            Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
            break;
        }
        // Tested on each update in this state, so signing out while the list is open leads to the
        // error page.
        if (!Signed_In()) {
            m_state = State_Error;
            break;
        }
        Input_Step(navigator);
        break;
    default:
        break;
    }
}

void Screen_Leaderboards::Input_Step(Menu_Navigator& navigator)
{
    if (!m_cache)
        return;
    Game_Controller& controller = navigator.Get_Controller();
    // Read once, before any change of board or filter below. A change made in this update reaches
    // the rows on the next one.
    const Rankings_Cache::Board_Info info = m_cache->Get_Board_Info(Board_Index(m_board), Filter_Value());
    // The row count is a divisor below, so an empty board must not get in.
    if (info.status == Rankings_Cache::Ready && info.row_count >= 1) {
        const s32 direction = s32(navigator.Get_Direction_Y());
        if (direction != 0) {
            // Adding row_count keeps the left side of the remainder from going negative. Of 50
            // rows, up from row 0 gives (-1 + 0 + 50) % 50 = 49, and down from row 49 gives 0.
            const s32 selected = (direction + m_selected_row + info.row_count) % info.row_count;
            // Scrolls just far enough to bring the selection into view. If 10 rows were visible,
            // wrapping up to row 49 would make row 40 the first one.
            if (selected < m_first_row)
                m_first_row = selected;
            else if (selected - m_first_row >= Visible_Rows)
                m_first_row = selected - (Visible_Rows - 1);
            // On a board with one row the selection wraps onto itself and stays silent.
            if (selected != m_selected_row)
                Play_Menu_Sound("fx_next_item");
            m_selected_row = selected;
        }
        if (controller.Was_Pressed(Action_Show_Profile)) {
            const Rankings_Cache::Entry_Result entry =
                m_cache->Get_Entry(Board_Index(m_board), Filter_Value(), m_selected_row);
            // Status 2 is the one for which the entry's fields are used, here and in Display; a
            // row still without its entry has no user to show.
            if (entry.status == 2) {
                Play_Menu_Sound("fx_next_item");
                // SteamFriends returns null when the Steam API is not initialised. The "steamid"
                // dialog is the overlay's profile page.
                if (ISteamFriends* friends = SteamFriends())
                    friends->ActivateGameOverlayToUser("steamid", CSteamID(entry.entry.user_id));
            }
        }
    } else if (info.status == Rankings_Cache::Loading) {
        // Repeated while the board loads, so the list opens at its top once the rows are there.
        Reset_Rows();
    }
    if (controller.Was_Pressed(Action_Change_Filter)) {
        JQZ_LOG("Changing ranking filter to %d", m_filter_index);
        m_filter_index = (m_filter_index + 1) % 2;
        Reset_Rows();
        Play_Menu_Sound("fx_next_item");
    }
    const bool keys_previous =
        m_keyboard && (m_keyboard->Was_Pressed(Key_Previous_A) || m_keyboard->Was_Pressed(Key_Previous_B));
    const bool keys_next = m_keyboard && (m_keyboard->Was_Pressed(Key_Next_A) || m_keyboard->Was_Pressed(Key_Next_B));
    // Previous and next are tested independently, so pressing both in one update ends on the same
    // board.
    if (controller.Was_Pressed(Action_Previous_Board) || keys_previous) {
        // Board_Count is added so that board 0 steps back to Board_Count - 1 and not to -1.
        m_board = (m_board + Board_Count - 1) % Board_Count;
        Reset_Rows();
        Play_Menu_Sound("fx_next_item");
    }
    if (controller.Was_Pressed(Action_Next_Board) || keys_next) {
        m_board = (m_board + Board_Count + 1) % Board_Count;
        Reset_Rows();
        Play_Menu_Sound("fx_next_item");
    }
}

// The m_shown members are cleared and filled again on each call, so they describe the frame just
// drawn.
void Screen_Leaderboards::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_shown_rows.clear();
    m_shown_status.Assign("");
    m_error_shown = false;
    m_shown_prompts = 0;
    // Advanced once per frame here and not where they are drawn; otherwise their speed would
    // depend on what is on the page.
    if (m_pulse)
        m_pulse->Update(dt);
    if (m_grow_pulse)
        m_grow_pulse->Update(dt);

    // Stays at its defaults without a cache. The row code below uses m_cache without a test of its
    // own, so it counts on a default Board_Info not being Ready.
    Rankings_Cache::Board_Info info;
    if (m_cache)
        info = m_cache->Get_Board_Info(Board_Index(m_board), Filter_Value());
    // An unavailable board shows the message but leaves m_state at State_Showing, so Input_Step
    // still runs and the player can page on to another board.
    const bool error = m_state == State_Error || (m_state == State_Showing && info.status == Rankings_Cache::Unavailable);
    if (error) {
        m_error_shown = true;
        m_gui.Draw_Text_Id("ErrorMessage", Menu_Text_Id("error_steam_leaderboard_error"), Text_Color::Default, true, nullptr,
                           Menu_View);
    }
    if (m_state == State_Showing && info.status == Rankings_Cache::Loading) {
        m_shown_status.Assign(Menu_Text("leaderboard_loading_ps3"));
        m_gui.Draw_Text("StatusLine", m_shown_status.C_Str(), Text_Color::Default, false, m_grow_pulse.Get(), 0,
                        Menu_View, -1, 1.0f);
    } else if (m_state == State_Showing && info.status == Rankings_Cache::Ready) {
        // The text holds one string placeholder for the count; only that is filled.
        char count[16];
        std::snprintf(count, sizeof(count), "%d", info.row_count);
        const char* format = Menu_Text("leaderboard_total_rows");
        const char* at = std::strstr(format, "%s");
        char line[512];
        // Copies the text before the placeholder, then the count, then what follows its two
        // characters: "Rows: %s in all" with 12 becomes "Rows: 12 in all".
        if (at != nullptr)
            std::snprintf(line, sizeof(line), "%.*s%s%s", int(at - format), format, count, at + 2);
        else
            std::snprintf(line, sizeof(line), "%s", format);
        m_shown_status.Assign(line);
        m_gui.Draw_Text("StatusLine", line, Text_Color::Default, false, nullptr, 0, Menu_View, -1, 1.0f);
    }

    const bool showing = m_state == State_Showing && !error;
    if (showing) {
        m_gui.Draw_Text("Title", Get_Leaderboard_Title(m_board), Text_Color::Gold, false, nullptr, 0, Menu_View, -1,
                        1.0f);
        // Formatted texts share one buffer: the first is copied before the second is asked for.
        char label[256], mode[520];
        std::snprintf(label, sizeof(label), "%s", Menu_Text("leaderboard_filter"));
        std::snprintf(mode, sizeof(mode), "%s: %s", label, Menu_Text(g_filters[m_filter_index].text));
        mode[255] = 0; // at most 255 characters
        m_gui.Draw_Text("Mode", mode, Text_Color::Default, false, nullptr, 0, Menu_View, -1, 1.0f);
        m_gui.Draw_Text_Id("RankTitle", Menu_Text_Id("leaderboard_header_rank"), Text_Color::Gold, false, nullptr, Menu_View);
        m_gui.Draw_Text_Id("ScoreTitle", Menu_Text_Id("leaderboard_header_score"), Text_Color::Gold, false, nullptr,
                           Menu_View);
        m_gui.Draw_Text_Id("NameTitle", Menu_Text_Id("leaderboard_header_name_ps3"), Text_Color::Gold, false, nullptr,
                           Menu_View);
    }

    bool profile = false;
    if (showing && info.status == Rankings_Cache::Ready) {
        // One past the last row drawn, cut at the end of the board. It also decides whether the
        // down arrow is needed.
        const s32 end = m_first_row + Visible_Rows < info.row_count ? m_first_row + Visible_Rows : info.row_count;
        if (m_first_row > 0)
            m_gui.Draw_Text("ArrowUp", Font_Images::Get_Image_Text(Image_Arrow_Up), Text_Color::Default, false, nullptr,
                            0, Menu_View, -1, 1.0f);
        if (end < info.row_count)
            m_gui.Draw_Text("ArrowDown", Font_Images::Get_Image_Text(Image_Arrow_Down), Text_Color::Default, false,
                            nullptr, 0, Menu_View, -1, 1.0f);
        for (s32 row = m_first_row; row < end; ++row) {
            // Asked again for each visible row on each frame; an entry that was missing appears as
            // soon as the cache has it.
            const Rankings_Cache::Entry_Result result = m_cache->Get_Entry(Board_Index(m_board), Filter_Value(), row);
            char rank[24] = "", name[64] = "", score[32] = "";
            if (result.status == 2) {
                std::snprintf(rank, sizeof(rank), "%d.", result.entry.display_rank);
                std::snprintf(name, sizeof(name), "%.63s", result.entry.name);
                Score_Text(score, result.entry.score, false);
            } else if (result.status == 1) {
                std::snprintf(name, sizeof(name), "...");
            }
            // A row with neither an entry nor one on its way has no name and is left out. The
            // offset comes from the row number, so its line stays blank and the others keep their
            // places.
            if (name[0] == 0)
                continue;
            const bool selected = row == m_selected_row;
            const Text_Color& colour = selected ? Text_Color::Gold : Text_Color::Default;
            JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier = selected ? m_pulse.Get() : nullptr;
            // Counted in rows from the top of the window, downwards negative: row 12 with first
            // row 10 gives -2.
            const float offset = -float(row - m_first_row);
            m_gui.Draw_Text("Rank", rank, colour, false, modifier, offset, Menu_View, -1, 1.0f);
            m_gui.Draw_Text("Name", name, colour, false, modifier, offset, Menu_View, -1, 1.0f);
            m_gui.Draw_Text("Score", score, colour, false, modifier, offset, Menu_View, -1, 1.0f);
            m_shown_rows.push_back(Shown_Row{row, String(rank), String(name), String(score), selected});
        }
        // The profile prompt follows the same condition under which Input_Step opens the profile.
        // An empty board has no selected row to ask for.
        if (info.row_count >= 1)
            profile = m_cache->Get_Entry(Board_Index(m_board), Filter_Value(), m_selected_row).status == 2;
    }

    // Back is offered in every state. While a board loads or is unavailable it is the only prompt
    // here, since retry belongs to State_Error.
    u64 prompts = Help_Back;
    if (m_state == State_Showing && info.status == Rankings_Cache::Ready) {
        prompts |= Help_Leaderboard_Change_Filter;
        if (profile)
            prompts |= Help_Network_Gamer_Profile;
    }
    if (m_state == State_Error)
        prompts |= Help_Retry;
    m_shown_prompts = prompts;
    m_gui.Draw_Button_Help(prompts, Menu_View, -1, 1.0f, "ButtonHelp");

    // Also drawn while a board loads, because paging works then too.
    if (showing) {
        char left[256], right[256];
        Button_Prompt::Format({left, sizeof(left)}, s32(Action_Previous_Board),
                              Menu_Text_Id("choice_leaderboard_change_page_prev"), 0);
        m_gui.Draw_Text("ChangePageLeft", left, Text_Color::Default, false, nullptr, 0, Menu_View, -1, 1.0f);
        Button_Prompt::Format({right, sizeof(right)}, s32(Action_Next_Board),
                              Menu_Text_Id("choice_leaderboard_change_page_next"), 1);
        m_gui.Draw_Text("ChangePageRight", right, Text_Color::Default, false, nullptr, 0, Menu_View, -1, 1.0f);
    }
}
