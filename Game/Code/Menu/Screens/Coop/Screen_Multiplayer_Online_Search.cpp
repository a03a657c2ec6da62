// Screen_Multiplayer_Online_Search: the values a found session shows come from public lobby data,
// so a mode or level this game does not know shows nothing.
#include "Menu/Screens/Coop/Screen_Multiplayer_Online_Search.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Game/Overlay/Text_Color.h"
#include "Network/Network.h"
#include "Network/Session/Online_Matching.h"
#include "Network/Session/Online_Presence.h"
#include "System/Input/Controller.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Localization_Ids.h"
#include "Util/Task_Sequence.h"

#include <algorithm>
#include <cstdio>

using namespace JQZ_ORVO;

namespace {

constexpr s32 Search_View = 8;

// A negative id means the text was not found and gives an empty string, so callers can print the
// result without a check.
const char* Search_Text(s32 id) { return id >= 0 ? L10n::Tag_DB::Get_Text(u32(id), true) : ""; }
s32 Search_Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }

// Indexed by the session's game mode, so it must have an entry for every mode up to
// Online_Matching::Max_Game_Mode.
const char* const g_mode_names[3] = {"menu_game_param_story", "menu_game_param_arcade_chapter",
                                     "menu_game_param_coop_challenge_rooms"};

s32 Search_Controlling_Player()
{
    const Menu_Manager* manager = Get_Menu_Manager();
    return manager != nullptr ? manager->Get_Controlling_Player() : 0;
}

// The lobby joins from a list, so a single picked session is wrapped in one. The status is set by
// hand because no search will ever complete this list.
Shared_Session_List_Ptr List_Of(const Ref_Ptr<Available_Network_Session>& session)
{
    Shared_Session_List_Ptr list = Shared_Session_List_Ptr::Create();
    list->m_sessions.Append(session);
    list->m_status = Available_Network_Session_List::status_ready;
    return list;
}

} // namespace

Screen_Multiplayer_Online_Search::Screen_Multiplayer_Online_Search(bool quick_match)
    : m_quick_match(quick_match), m_pulse(Create_Pulse_Modifier()), m_wave(Create_Wave_Modifier())
{
    // The topology is loaded here so that Get_Level_Text can turn the level numbers of found
    // sessions into names.
    Create_World_Topology(m_topology);
    m_topology->Load(nullptr);
}

void Screen_Multiplayer_Online_Search::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("MenuMultiplayerSearch");
    // The search itself is started by the next Update_Logic, not here; the refresh action uses the
    // same route.
    m_state = State_Start;
    Set_Online_Presence(Online_Presence_Menu);
}

// Starts a search, polls its list until it is ready, then either goes on to a lobby by itself
// (quick match) or lets the player browse. The error and Back checks at the end run in every
// state, so a search can fail or be left while it is still going. Paths that have already
// requested another screen return before them.
void Screen_Multiplayer_Online_Search::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    Online_Matching* matching = Get_Coop_Menu_Matching();
    if (m_state == State_Start) {
        Network_Properties properties;
        properties.Set_Int(npk_user_index, Search_Controlling_Player());
        // Every search gets a new list, so nothing from the search before a refresh stays on
        // screen.
        m_sessions = Shared_Session_List_Ptr::Create();
        if (matching != nullptr)
            matching->Find_Game(properties, m_sessions);
        m_state = State_Searching;
        Begin_List("MenuSelection", true);
    } else if (m_state == State_Searching) {
        // There is no callback: matching fills the shared list and its status is polled once per
        // update.
        if (m_sessions->m_status == Available_Network_Session_List::status_ready) {
            // Sorted once, before any index into the list is used. Quick match depends on this
            // order for its join attempts, and the browse rows keep their places afterwards.
            m_sessions->Sort();
            if (m_quick_match) {
                Ref_Ptr<Menu_Screen> next;
                // Quick match with nothing found offers to create a game. Otherwise the whole list
                // goes to the lobby, so it has further sessions to turn to if the first cannot be
                // joined.
                if (m_sessions->m_sessions.Size() == 0)
                    next = new Screen_Create_Game_Confirm;
                else
                    next = Create_Multiplayer_Lobby_Screen(Make_Session_Params(true), m_sessions);
                // Quick match replaces this screen, since there is no list to come back to. A
                // session picked by hand pushes the lobby instead and keeps the search underneath.
                Set_Change_Request(Make_Replace_Request(next.Get(), "", Screen_Change_Request::Fade_Out_In), true);
                return;
            }
            m_state = State_Browsing;
        }
    } else {
        const s32 count = s32(m_sessions->m_sessions.Size());
        Game_Controller& controller = navigator.Get_Controller();
        if (count > 0) {
            const s32 y = s32(navigator.Get_Direction_Y());
            // Wraps at both ends. The second addition of count is needed because % keeps the sign
            // in C++: with 5 sessions, going up from row 0 gives -1 % 5 = -1, then -1 + 5 = 4, the
            // last row.
            const s32 selected = y != 0 ? ((m_selected_row + y) % count + count) % count : m_selected_row;
            // Accept and profile act only when the selection did not move, so a press in the same
            // update as a move cannot hit a row the player has not seen highlighted. With a single
            // session every move wraps onto itself and lands here too.
            if (selected == m_selected_row) {
                if (navigator.Accept_Pressed()) {
                    Play_Menu_Sound("fx_button_select");
                    JQZ_LOG("Player selected a joinable game.");
                    Ref_Ptr<Menu_Screen> lobby =
                        Create_Multiplayer_Lobby_Screen(Make_Session_Params(true), List_Of(m_sessions->m_sessions[u32(selected)]));
                    Set_Change_Request(Make_Push_Request(lobby.Get(), Screen_Change_Request::Fade_Out_In), true);
                    return;
                }
                if (controller.Was_Pressed(Action_Profile)) {
                    Play_Menu_Sound("fx_button_select");
                    if (matching != nullptr)
                        matching->Show_Host_Profile(Search_Controlling_Player(), *m_sessions->m_sessions[u32(selected)]);
                }
            } else {
                m_selected_row = selected;
                Play_Menu_Sound("fx_next_item");
                // Scrolls just far enough to show the selection. Wrapping up from row 0 to row 19
                // of 20 gives 19 - 12 + 1 = 8, so rows 8 to 19 are shown; wrapping down to 0 sets
                // the first row back to 0.
                if (m_selected_row < m_first_row)
                    m_first_row = m_selected_row;
                else if (m_selected_row >= m_first_row + Visible_Rows)
                    m_first_row = m_selected_row - Visible_Rows + 1;
            }
        }
        // Outside the count check, so an empty result can be refreshed as well. Both rows go back
        // to 0 because the next list may be shorter.
        if (controller.Was_Pressed(Action_Refresh)) {
            Play_Menu_Sound("fx_button_select");
            m_state = State_Start;
            m_first_row = m_selected_row = 0;
        }
    }
    Network_Error error;
    if (const Network* network = Get_Coop_Menu_Network())
        error = network->Get_Platform_Error();
    // Matching keeps its own error apart from the platform's. Both are merged, so a failure of
    // either one leads to the error screen.
    if (matching != nullptr) {
        Network_Error own;
        matching->Get_Error(own);
        error.Merge(own);
    }
    if (error.Is_Error()) {
        Set_Change_Request(Make_Replace_Request(Create_Network_Error_Screen(error).Get(), "",
                                               Screen_Change_Request::Fade_Out_In),
                           true);
        return;
    }
    if (navigator.Back_Pressed()) {
        // Called in any state, since Back may come while the search is still running.
        if (matching != nullptr)
            matching->Cancel_Find_Game();
        // Pops to the online menu by name, so the result does not depend on what lies between the
        // two screens.
        Set_Change_Request(Make_Pop_Request("Screen_Multiplayer_Online", Screen_Change_Request::Fade_Out_In), true);
    }
}

void Screen_Multiplayer_Online_Search::Update_Post(float dt)
{
    Menu_Screen::Update_Post(dt);
    // Dispatches the system events once per update, after the base class has done its own work.
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Dispatch(dt);
}

// Chapter mode (1) shows only the group name, challenge rooms (2) only the level name, and story
// (0) both, as "group: level". The numbers were set by another machine, so they are checked before
// any name is looked up.
String Screen_Multiplayer_Online_Search::Get_Level_Text(const Available_Network_Session& session) const
{
    const u32 mode = session.m_properties.Get_Unsigned(npk_game_mode);
    u32 level = session.m_properties.Get_Unsigned(npk_game_level);
    // A story game that gives level 0 is shown under the startup level, which is looked up in the
    // topology.
    if (mode == 0 && level == 0)
        level = m_topology->Get_Startup_Level();
    // Must come before the lookups below, which take the level as defined.
    if (mode > Online_Matching::Max_Game_Mode || !m_topology->Is_Level_Defined(level))
        return String();
    char text[256];
    if (mode == 1)
        std::snprintf(text, sizeof(text), "%s", Search_Text(m_topology->Get_Group_Text_Id_Of_Level(level)));
    else if (mode == 2)
        std::snprintf(text, sizeof(text), "%s", Search_Text(m_topology->Get_Level_Text_Id(level)));
    else
        std::snprintf(text, sizeof(text), "%s: %s", Search_Text(m_topology->Get_Group_Text_Id_Of_Level(level)),
                      Search_Text(m_topology->Get_Level_Text_Id(level)));
    return String(text);
}

u32 Screen_Multiplayer_Online_Search::Get_Ping_Image(float sort_key)
{
    const s32 ms = s32(sort_key * 1000.0f);
    if (ms < 0)
        return 0;
    return ms <= 100 ? 67u : ms <= 200 ? 68u : 69u;
}

void Screen_Multiplayer_Online_Search::Display(float dt)
{
    Menu_Screen::Display(dt);
    // The list does not exist until the first Update_Logic, and Display may not assume that has
    // run.
    const s32 count = m_sessions.Get() != nullptr ? s32(m_sessions->m_sessions.Size()) : 0;
    u64 prompts = Help_Back;
    if (m_state == State_Browsing) {
        // Refresh and select are offered only while browsing, the one state in which Update_Logic
        // reads them.
        prompts |= Help_Network_Search_Refresh;
        if (count > 0)
            prompts |= Help_Select;
    }
    m_gui.Draw_Button_Help(prompts, Search_View, -1, 1.0f, "ButtonHelp");
    // Both effects advance before the early returns below, so they keep running whichever part of
    // the screen is drawn.
    m_pulse->Update(dt);
    m_wave->Update(dt);
    if (m_state != State_Browsing) {
        m_gui.Draw_Text_Id("Message", Search_Text_Id(m_state == State_Start ? "menu_network_processing" : "menu_network_searching_game"),
                           Text_Color::Default, true, m_wave.Get(), Search_View);
        return;
    }
    if (count == 0) {
        m_gui.Draw_Text_Id("Message", Search_Text_Id("menu_network_no_games_available"), Text_Color::Default, true, nullptr,
                           Search_View);
        return;
    }
    // One past the last row drawn. With 20 sessions and first row 3 it is min(15, 20) = 15, so
    // both arrows show; with 5 sessions it is 5 and neither does.
    const s32 last = std::min(m_first_row + Visible_Rows, count);
    if (m_first_row > 0)
        m_gui.Draw_Text("ArrowUp", Font_Images::Get_Image_Text(101), Text_Color::Default, false, nullptr, 0, Search_View,
                        -1, 1.0f);
    if (last < count)
        m_gui.Draw_Text("ArrowDown", Font_Images::Get_Image_Text(102), Text_Color::Default, false, nullptr, 0,
                        Search_View, -1, 1.0f);
    const char* titles[5][2] = {{"SessionIdTitle", "menu_network_search_no"},
                                {"SessionHostTitle", "menu_network_search_host"},
                                {"SessionModeTitle", "menu_network_search_mode"},
                                {"SessionLevelTitle", "menu_network_search_level"},
                                {"SessionPingTitle", "menu_network_search_ping"}};
    for (const auto& title : titles)
        m_gui.Draw_Text_Id(title[0], Search_Text_Id(title[1]), Text_Color::Default, false, nullptr, Search_View);
    // Rows are indices into the whole list, while their height counts from the first visible one:
    // with first row 8, index 10 is numbered 11 and drawn two lines down.
    for (s32 row = m_first_row; row < last; ++row) {
        const Available_Network_Session& session = *m_sessions->m_sessions[u32(row)];
        const bool selected = row == m_selected_row;
        const Text_Color& colour = selected ? Text_Color::Gold : Text_Color::Default;
        Menu_Text_Modifier* modifier = selected ? m_pulse.Get() : nullptr;
        // Each row one line under the one before it (a positive line offset lifts the text).
        const float offset = -float(row - m_first_row);
        char text[256];
        std::snprintf(text, sizeof(text), "%d.", row + 1);
        // Caps the number at seven characters to fit its narrow column.
        text[7] = '\0';
        m_gui.Draw_Text("SessionId", text, colour, false, modifier, offset, Search_View, -1, 1.0f);
        // The host name comes from another machine and can be long; the size of 64 cuts it to 63
        // characters plus the terminator.
        std::snprintf(text, 64, "%s", session.m_name.C_Str());
        m_gui.Draw_Text("SessionHost", text, colour, false, modifier, offset, Search_View, -1, 1.0f);
        const u32 mode = session.m_properties.Get_Unsigned(npk_game_mode);
        // The mode is checked before it indexes g_mode_names, because it comes from the other
        // machine. An unknown mode leaves the column empty and the rest of the row is still drawn.
        std::snprintf(text, 32, "%s", mode <= Online_Matching::Max_Game_Mode ? Search_Text(Search_Text_Id(g_mode_names[mode])) : "");
        m_gui.Draw_Text("SessionMode", text, colour, false, modifier, offset, Search_View, -1, 1.0f);
        m_gui.Draw_Text("SessionLevel", Get_Level_Text(session).C_Str(), colour, false, modifier, offset, Search_View, -1,
                        1.0f);
        if (const u32 image = Get_Ping_Image(session.m_sort_key))
            m_gui.Draw_Text("SessionPing", Font_Images::Get_Image_Text(s32(image)), colour, false, modifier, offset,
                            Search_View, -1, 1.0f);
    }
}

Ref_Ptr<Menu_Screen> Create_Screen_Multiplayer_Online_Search(bool quick_match)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Multiplayer_Online_Search(quick_match));
}
