// Screen_Game_Parameter_Select: story slots, arcade chapters and challenge rooms by mode; an online
// host first picks a public or private game. The choice goes to the lobby or straight to the game.
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"

#include "Core/Log.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Flash_Cinematics.h"
#include "Menu/Screens/Front/Screen_Save_Modal.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Menu/Text_Placeholder.h"
#include "Menu/Screens/Ingame/Screen_Game.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Links.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Lobby.h"
#include "Menu/Screens/Coop/Screen_Network_Error.h"
#include "Game/Overlay/Text_Color.h"
#include "Network/Network.h"
#include "System/Input/Controller.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Lets the player choose a story slot, an arcade chapter or a challenge room and writes the choice
// into a block of session parameters, kept as raw bytes with a set flag for each field. Enter
// reads the save slots and the level topology; Update_Logic moves between the modes, builds the
// list of the current one and acts on the chosen line; Go_On passes the parameters to the lobby
// when online, else to Start_Game. Online, a public or private row sits above the list and shares
// the focus with it. The popups clear a slot or open this screen for a new online game.
constexpr s32 Parameter_Select_View = 8;
constexpr u32 Parameter_Control_Clear_Save = 48;

// Places one parameter in the session's byte block. The game mode, for example, has its value in
// bytes 36 to 39 and its set flag in byte 40.
struct Field_Layout {
    u32 value_at;
    u32 size; // 1 or 4 bytes
    u32 set_at;
};
// In field order: online co-op, new game, save slot, start level, public game, game mode, chapter.
constexpr Field_Layout g_fields[] = {{0, 1, 1},   {2, 1, 3},   {Game_Session_Parameters::Save_Slot_At, 4, 8},
                                     {12, 4, 16}, {32, 1, 33}, {36, 4, 40},
                                     {44, 4, 48}};
// The 8-byte value's set flag, which no screen here sets but Clear_All lowers.
constexpr u32 Eight_Byte_Set_At = 28;

// The field's enum value is the index, so Session_Param and g_fields must keep the same order and
// length.
const Field_Layout& Layout(Session_Param field) { return g_fields[static_cast<u32>(field)]; }

// While this is null, Make_Game_Screen builds a Screen_Game itself; a factory set here takes over
// for later games.
Game_Screen_Factory g_game_screen_factory = nullptr;

Ref_Ptr<Menu_Screen> Make_Game_Screen(const Game_Session_Parameters& params)
{
    if (g_game_screen_factory != nullptr)
        return g_game_screen_factory(params);
    return Ref_Ptr<Menu_Screen>(new Screen_Game(params, false));
}

// Bit b lies in byte b / 8 at position b % 8, so bit 35 is bit 3 of byte 4. Without a save, or
// from bit 128 on, the answer is locked.
bool Unlock_Bit(u32 bit)
{
    Save* save = Save::Instance();
    if (save == nullptr || bit >= 128)
        return false;
    const JQZ_Ombrelite_Jul_2007::Serialized_Block_16 unlocks = save->Get_Global_Unlocks().Get();
    return (unlocks.m_bytes[bit >> 3] >> (bit & 7)) & 1u;
}

} // namespace

// Session parameters ---------------------------------------------------------------------------

void Set_Session_Param(Game_Session_Parameters& params, Session_Param field, s32 value)
{
    const Field_Layout& f = Layout(field);
    // One-byte fields keep only the low 8 bits of the value. The four-byte ones are copied with
    // memcpy, since the block is an array of bytes and not of s32.
    if (f.size == 1)
        params.m_bytes[f.value_at] = static_cast<u8>(value);
    else
        std::memcpy(params.m_bytes + f.value_at, &value, 4);
    // The flag goes up for a value of 0 too: it tells that a choice was made, not what it was.
    params.m_bytes[f.set_at] = 1;
}

// Returns the stored value without looking at the set flag; a caller that cares about the
// difference asks Is_Session_Param_Set.
s32 Get_Session_Param(const Game_Session_Parameters& params, Session_Param field)
{
    const Field_Layout& f = Layout(field);
    if (f.size == 1)
        return params.m_bytes[f.value_at];
    s32 value;
    std::memcpy(&value, params.m_bytes + f.value_at, 4);
    return value;
}

bool Is_Session_Param_Set(const Game_Session_Parameters& params, Session_Param field)
{
    return params.m_bytes[Layout(field).set_at] != 0;
}

void Clear_All_Session_Params(Game_Session_Parameters& params)
{
    // Only the flags are lowered. The values stay in the block, and Get_Session_Param still
    // returns them.
    for (const Field_Layout& f : g_fields)
        params.m_bytes[f.set_at] = 0;
    params.m_bytes[Eight_Byte_Set_At] = 0;
}

Game_Session_Parameters Make_Session_Params(bool online_coop)
{
    Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
    // The field is marked as set for an offline game as well, with the value 0.
    Set_Session_Param(params, Session_Param::Online_Coop, online_coop ? 1 : 0);
    return params;
}

void Set_Game_Screen_Factory(Game_Screen_Factory factory) { g_game_screen_factory = factory; }

// The game screen is made first in either case. For a new story game it becomes the follower of
// the opening cinematic, which is then the screen shown; a loaded slot, an arcade chapter or
// skip_opening goes to the game directly.
void Start_Game(Screen_Change_Request& out, const Game_Session_Parameters& params, bool skip_opening)
{
    Ref_Ptr<Menu_Screen> shown = Make_Game_Screen(params);
    const bool new_game = Get_Session_Param(params, Session_Param::New_Game) != 0;
    if (new_game && params.Get_Game_Mode() == Game_Session_Parameters::Mode_Story && !skip_opening)
        shown = Create_Screen_Flash_Cinematics("opening", shown.Get());
    out = Make_Replace_Request(shown.Get(), "Screen_Title", Screen_Change_Request::Fade_Out_In);
    out.style = 1;
}

// The screen -----------------------------------------------------------------------------------

Screen_Game_Parameter_Select::Screen_Game_Parameter_Select(const Game_Session_Parameters& params) : m_params(params)
{
    // These three start from 0 whatever the caller passed in, so the page opens on story mode.
    // Other fields, such as the online flag, are kept from the caller.
    Set_Session_Param(m_params, Session_Param::Game_Mode, 0);
    Set_Session_Param(m_params, Session_Param::Save_Slot, 0);
    Set_Session_Param(m_params, Session_Param::Arcade_Chapter, 0);
    // An online host begins on the row above the list with a public game preset, and has to move
    // down to reach the slots.
    if (Is_Online()) {
        Set_Session_Param(m_params, Session_Param::Public_Game, 1);
        m_on_game_type_row = true;
    }
    for (auto& modifier : m_mode_modifiers)
        modifier = Create_List_Entry_Modifier();
    m_public_modifier = Create_List_Entry_Modifier();
    m_private_modifier = Create_List_Entry_Modifier();
}

void Screen_Game_Parameter_Select::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page(Is_Online() ? "ModeSelectMultiPlayer" : "ModeSelectSinglePlayer");
    Create_World_Topology(m_topology);
    m_topology->Load(nullptr);
    Save* save = Save::Instance();
    for (u32 i = 0; i < 3; ++i) {
        Save_Slot_Info& info = m_slots[i];
        // Enter runs again when the screen returns from a popup, so an old summary must go before
        // the slot is looked at; a slot just cleared would otherwise still show its data.
        info = Save_Slot_Info();
        if (save == nullptr || !save->Slot_Has_Data(i))
            continue;
        const u8* begin = nullptr;
        const u8* end = nullptr;
        save->Get_Slot_Data(i, begin, end);
        Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        // A slot that cannot be read still has data: it shows, but without its summary.
        info.m_has_data = true;
        if (begin == nullptr || !data->Read_Image(begin, end))
            continue;
        info.m_coop_game = data->Is_Coop();
        info.m_play_time = data->Get_Time_Played().Get();
        // The first word of the last checkpoint is used as a level id, from which the topology
        // gives the names of the group and the level.
        const u32 level = data->Get_Last_Checkpoint().Get().m_words[0];
        char text[256];
        std::snprintf(text, sizeof(text), "%s: %s", Menu_Text(m_topology->Get_Group_Text_Id_Of_Level(level)),
                      Menu_Text(m_topology->Get_Level_Text_Id(level)));
        info.m_checkpoint_text.Assign(text);
    }
}

void Screen_Game_Parameter_Select::Slot_Line(u32 slot, char* out, u32 size) const
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", s32(slot + 1));
    char number[64];
    // The number goes in where the text has its placeholder, so a translation can put it where its
    // grammar needs it. Slots count from 0 in the code and from 1 on screen.
    Fill_Placeholder(number, sizeof(number), Menu_Text("menu_save_slot"), "%d", digits);
    const Save_Slot_Info& info = m_slots[slot];
    const char* kind = !info.m_has_data   ? Menu_Text("menu_save_slot_empty")
                       : info.m_coop_game ? Menu_Text("menu_save_slot_coop_game")
                                          : Menu_Text("menu_save_slot_single_player_game");
    char line[160];
    std::snprintf(line, sizeof(line), "%s %s", number, kind);
    // The line is cut at 63 characters.
    const u32 keep = std::min<u32>(size - 1, 63);
    line[keep] = '\0';
    // Copies keep + 1 bytes however short the text is, which stays inside the 160 bytes of line.
    // The size must be at least 1; both callers pass a buffer of 64.
    std::memcpy(out, line, keep + 1);
}

void Screen_Game_Parameter_Select::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (Is_Online()) {
        Network* network = Get_Coop_Menu_Network();
        const Network_Error error = network != nullptr ? network->Get_Platform_Error() : Network_Error();
        // Tested before the input is read, so a network error replaces the screen even if
        // something was chosen in the same step.
        if (error.Is_Error()) {
            Set_Change_Request(Make_Replace_Request(Create_Network_Error_Screen(error).Get(), "",
                                                   Screen_Change_Request::Fade_Out_In),
                               true);
            return;
        }
    }
    const s32 x = s32(navigator.Get_Direction_X());
    const s32 y = s32(navigator.Get_Direction_Y());
    // Private lies to the right of public. A sideways change is handled before a move down, so one
    // step does only one of the two.
    if (m_on_game_type_row) {
        const bool is_public = Get_Session_Param(m_params, Session_Param::Public_Game) != 0;
        if (x > 0 && is_public) {
            Set_Session_Param(m_params, Session_Param::Public_Game, 0);
            Play_Menu_Sound("fx_next_item");
        } else if (x < 0 && !is_public) {
            Set_Session_Param(m_params, Session_Param::Public_Game, 1);
            Play_Menu_Sound("fx_next_item");
        } else if (y > 0) {
            m_on_game_type_row = false;
            Play_Menu_Sound("fx_next_item");
        }
    } else {
        // The mode stops at either end and does not wrap: offline, 1 + 1 is held at 1, since the
        // challenge rooms, mode 2, are for online play only.
        const s32 mode = std::clamp(m_params.Get_Game_Mode() + x, 0, Is_Online() ? 2 : 1);
        if (mode != m_params.Get_Game_Mode()) {
            Set_Session_Param(m_params, Session_Param::Game_Mode, mode);
            // The new mode has another list, so the old list's selection must not carry over.
            Clear_Selection();
            Play_Menu_Sound("fx_next_item");
        }
    }

    // Worked out after the input above, so a move down from the row makes the list active in the
    // same step. The list is built even when inactive, as its lines still have to show.
    const bool active = !m_on_game_type_row;
    const s32 mode = m_params.Get_Game_Mode();
    if (mode == 0) {
        Begin_List("MenuSelectionA", active);
        const s32 selected = Get_Selected_Index();
        // Only a slot with data can be cleared, and only while the list has the focus. The range
        // test comes first because the index may lie outside the three slots.
        if (active && selected >= 0 && selected < 3 && m_slots[selected].m_has_data &&
            navigator.Get_Controller().Was_Pressed(Parameter_Control_Clear_Save)) {
            Play_Menu_Sound("fx_button_select");
            Ref_Ptr<Menu_Screen> popup(new Screen_Select_Save_Slot_Confirm(u32(selected)));
            Set_Change_Request(Make_Push_Request_Fade_In(popup.Get()), true);
            return;
        }
        for (u32 i = 0; i < 3; ++i) {
            char line[64];
            Slot_Line(i, line, sizeof(line));
            // An empty slot can be used for either kind of game, a filled one only for its own: a
            // single-player save is disabled for an online host.
            const bool enabled = !m_slots[i].m_has_data || m_slots[i].m_coop_game == Is_Online();
            if (Add_Entry(line, enabled)) {
                Set_Session_Param(m_params, Session_Param::Save_Slot, s32(i));
                // The slot's state decides between starting and loading: an empty slot means a new
                // game, a filled one continues.
                Set_Session_Param(m_params, Session_Param::New_Game, m_slots[i].m_has_data ? 0 : 1);
                // The lobby is pushed on top of this screen, so a level picked earlier in an
                // arcade chapter or a room may still be marked as set when the player comes back.
                // A story game must not take it over.
                m_params.m_bytes[Layout(Session_Param::Start_Level).set_at] = 0;
                Go_On();
                return;
            }
        }
    } else {
        const Room_Entry* begin = nullptr;
        const Room_Entry* end = nullptr;
        if (mode == 1)
            m_topology->Get_Arcade_Chapters(begin, end);
        else
            m_topology->Get_Coop_Rooms(begin, end);
        // A null range counts as no entries, which leaves the lines below visible but disabled.
        const s32 available = begin != nullptr ? s32(end - begin) : 0;
        Begin_List(mode == 1 ? "MenuSelectionB" : "MenuSelectionC", active);
        for (s32 i = 0; i < (mode == 1 ? Chapter_Lines : Room_Lines); ++i) {
            // A line the topology has no entry for shows but cannot start anything.
            const bool known = i < available;
            // The entry is read only when it exists; level 0 merely fills the place of a missing
            // one, whose line is disabled.
            const u32 level = known ? begin[i].m_level_id : 0;
            // Arcade chapters use the unlock bits from 0 and rooms those from 32, so the fourth
            // room, i = 3, asks for bit 35.
            const bool enabled = known && Unlock_Bit(u32(mode == 1 ? i : 32 + i));
            bool chosen;
            if (mode == 1) {
                char name[32];
                // The text names count from 1: i = 0 looks up "chapter_name_1".
                std::snprintf(name, sizeof(name), "chapter_name_%d", i + 1);
                chosen = Add_Entry(Menu_Text_Id(name), enabled);
            } else {
                // A room this world does not hold shows as locked, never as a missing text.
                chosen =
                    Add_Entry(known ? m_topology->Get_Level_Text_Id(level) : Menu_Text_Id("menu_ca_locked"), enabled);
            }
            if (chosen) {
                Set_Session_Param(m_params, Session_Param::Start_Level, s32(level));
                // Chapters and rooms start as new games. Start_Game shows no opening for them all
                // the same, because it also asks for story mode.
                Set_Session_Param(m_params, Session_Param::New_Game, 1);
                if (mode == 1)
                    Set_Session_Param(m_params, Session_Param::Arcade_Chapter, i);
                Go_On();
                return;
            }
        }
    }
    // Reached only when no line was chosen and no popup was opened, since those cases have
    // returned; a choice therefore wins over Back in the same step.
    if (navigator.Back_Pressed())
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
}

void Screen_Game_Parameter_Select::Go_On()
{
    Screen_Change_Request request;
    // The lobby is pushed, which keeps this screen and its parameters below it, while an offline
    // game replaces it. The callers must have written their choice into m_params before they come
    // here.
    if (Is_Online()) {
        Ref_Ptr<Menu_Screen> lobby = Create_Multiplayer_Lobby_Screen(m_params, Shared_Session_List_Ptr());
        request = Make_Push_Request(lobby.Get(), Screen_Change_Request::Fade_Out_In);
    } else {
        Start_Game(request, m_params, false);
    }
    Set_Change_Request(request, true);
}

// Offline the base class's rule holds. Online, going above the first line hands the focus to the
// public or private row, and the lower end stops: with 3 lines, 3 becomes 2 and -1 gives the row
// the focus and returns 0. The method is const, so the focus flag it sets has to be mutable.
s32 Screen_Game_Parameter_Select::Wrap_Index(s32 i, s32 n) const
{
    if (!Is_Online())
        return Menu_Screen::Wrap_Index(i, n);
    if (i < 0) {
        m_on_game_type_row = true;
        Play_Menu_Sound("fx_next_item");
        return 0;
    }
    return std::clamp(i, 0, n > 0 ? n - 1 : 0);
}

void Screen_Game_Parameter_Select::Display(float dt)
{
    Menu_Screen::Display(dt);
    const bool online = Is_Online();
    m_gui.Draw_Text_Id(
        "Title", Menu_Text_Id(online ? "menu_game_param_title_multiplayer" : "menu_game_param_title_singleplayer"),
        Text_Color::Default, false, nullptr, Parameter_Select_View);
    if (online) {
        const bool is_public = Get_Session_Param(m_params, Session_Param::Public_Game) != 0;
        m_gui.Draw_Text_Id("GameType", Menu_Text_Id("menu_game_param_gametype_title"), Text_Color::Default, false,
                           nullptr, Parameter_Select_View);
        m_public_modifier->Set_State(true, m_on_game_type_row, is_public);
        m_private_modifier->Set_State(true, m_on_game_type_row, !is_public);
        m_public_modifier->Update(dt);
        m_private_modifier->Update(dt);
        const Vec3 a = m_gui.Draw_Text_Id("GameTypeA", Menu_Text_Id("menu_game_param_gametype_public"),
                                          Text_Color::Default, false, m_public_modifier.Get(), Parameter_Select_View);
        const Vec3 b = m_gui.Draw_Text_Id("GameTypeB", Menu_Text_Id("menu_game_param_gametype_private"),
                                          Text_Color::Default, false, m_private_modifier.Get(), Parameter_Select_View);
        // The row is no list entry, so the cursor is placed by hand at the position its drawn text
        // returned. Once the list has the focus, manual placing is switched off again.
        Set_Manual_Cursor(m_on_game_type_row);
        if (m_on_game_type_row)
            Set_Cursor_Position(is_public ? a : b);
    }
    m_gui.Draw_Text_Id("GameMode", Menu_Text_Id("menu_game_param_gamemode_title"), Text_Color::Default, false, nullptr,
                       Parameter_Select_View);
    const char* boxes[3] = {"GameModeA", "GameModeB", "GameModeC"};
    const char* names[3] = {"menu_game_param_story", "menu_game_param_arcade_chapter",
                            "menu_game_param_coop_challenge_rooms"};
    // The third mode is drawn only online, matching the limit that Update_Logic puts on the mode.
    for (s32 i = 0; i < (online ? 3 : 2); ++i) {
        m_mode_modifiers[i]->Set_State(true, false, m_params.Get_Game_Mode() == i);
        m_mode_modifiers[i]->Update(dt);
        m_gui.Draw_Text_Id(boxes[i], Menu_Text_Id(names[i]), Text_Color::Default, false, m_mode_modifiers[i].Get(),
                           Parameter_Select_View);
    }
    if (m_params.Get_Game_Mode() == 0) {
        // The index is clamped before it is used on the three slots, so a value below 0 shows the
        // first slot.
        const s32 selected = std::clamp(Get_Selected_Index(), 0, 2);
        const Save_Slot_Info& info = m_slots[selected];
        m_gui.Draw_Text_Id("GameInfo", Menu_Text_Id("menu_game_param_gameinfo_title"), Text_Color::Default, false,
                           nullptr, Parameter_Select_View);
        char line[64];
        Slot_Line(u32(selected), line, sizeof(line));
        m_gui.Draw_Text("GameStatsTitle", line, Text_Color::Default, false, nullptr, 0, Parameter_Select_View, -1,
                        1.0f);
        m_gui.Draw_Text_Id("GameStatsPlayTimeName", Menu_Text_Id("menu_save_stats_play_time"), Text_Color::Default,
                           false, nullptr, Parameter_Select_View);
        char time[32];
        if (info.m_has_data) {
            // The play time is cut to whole seconds and split up: 3725 becomes 1:02:05, with 3725
            // / 60 % 60 = 2 minutes.
            const s32 seconds = s32(info.m_play_time);
            std::snprintf(time, sizeof(time), "%01d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        } else {
            std::snprintf(time, sizeof(time), "--:--");
        }
        m_gui.Draw_Text("GameStatsPlayTimeValue", time, Text_Color::Default, false, nullptr, 0, Parameter_Select_View,
                        -1, 1.0f);
        m_gui.Draw_Text_Id("GameStatsCheckpointName", Menu_Text_Id("menu_save_stats_checkpoint"), Text_Color::Default,
                           false, nullptr, Parameter_Select_View);
        // A long place name goes on in a second line of its box rather than out of the panel.
        if (info.m_has_data)
            m_gui.Draw_Text("GameStatsCheckpointValue", info.m_checkpoint_text.C_Str(), Text_Color::Default, true,
                            nullptr, 0, Parameter_Select_View, -1, 1.0f);
    }
    // Other modes can have longer lists, so the index is held to a valid slot here as well;
    // Prompts does not look at the slot unless the mode is story.
    const s32 selected = std::clamp(Get_Selected_Index(), 0, 2);
    m_gui.Draw_Button_Help(Prompts(m_params.Get_Game_Mode(), m_on_game_type_row, m_slots[selected], online),
                           Parameter_Select_View, -1, 1.0f, "ButtonHelp");
}

// The answer depends on the arguments alone. In story mode the row above the list gets only move
// and back. A filled slot offers clearing, and loading only if its kind fits: a co-op save seen
// offline can be cleared but not loaded. An empty slot offers select, as the other modes do.
u64 Screen_Game_Parameter_Select::Prompts(s32 mode, bool on_game_type_row, const Save_Slot_Info& slot, bool online)
{
    // The page moves through its lists and between its modes: its move prompt has all four directions.
    u64 prompts = Help_Move | Help_Back;
    if (mode != 0) {
        prompts |= Help_Select;
    } else if (!on_game_type_row) {
        if (slot.m_has_data) {
            prompts |= Help_Clear_Save;
            if (slot.m_coop_game == online)
                prompts |= Help_Load;
        } else {
            prompts |= Help_Select;
        }
    }
    return prompts;
}

Ref_Ptr<Menu_Screen> Create_Screen_Game_Parameter_Select(const Game_Session_Parameters& params)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Game_Parameter_Select(params));
}

// The popups -----------------------------------------------------------------------------------

Screen_Create_Game_Confirm::Screen_Create_Game_Confirm()
{
    Set_Texts({Menu_Text_Id("menu_network_no_games_available_create_new"), Menu_Text_Id("yes"), Menu_Text_Id("no"), 0});
}

void Screen_Create_Game_Confirm::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    // The answer is compared as a text id, so it must be looked up under the same name that was
    // given to Set_Texts. Yes opens the parameter screen as an online host; any other answer goes
    // back to the online menu.
    if (chosen == Menu_Text_Id("yes"))
        out = Make_Replace_Request(Create_Screen_Game_Parameter_Select(Make_Session_Params(true)).Get(), "",
                                   Screen_Change_Request::Fade_Out_In);
    else
        out = Make_Pop_Request("Screen_Multiplayer_Online", Screen_Change_Request::Fade_Out_In);
}

// The slot number is fixed when the popup is made, so the answer applies to the slot that was
// selected then, whatever the list below does.
Screen_Select_Save_Slot_Confirm::Screen_Select_Save_Slot_Confirm(u32 slot) : m_slot(slot)
{
    Set_Texts({Menu_Text_Id("menu_game_param_clear_slot_warning"), Menu_Text_Id("yes"), Menu_Text_Id("no"), 1});
}

void Screen_Select_Save_Slot_Confirm::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    // The slot is cleared only on yes, and before the save screen is made. Any other answer leaves
    // the slot alone and just closes the popup.
    if (chosen == Menu_Text_Id("yes")) {
        if (Save* save = Save::Instance())
            save->Clear_Slot(m_slot);
        // The cleared slot goes to disk through the save screen, which shows a failed write and
        // offers retry; returning, the screen below reads the slots anew on Enter.
        out = Make_Replace_Request(Create_Screen_Save_Modal(false, "Screen_Game_Parameter_Select").Get(), "",
                                   Screen_Change_Request::Fade_Out_In);
        return;
    }
    out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}
