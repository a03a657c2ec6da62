// Menu_Background: the movie's value per kind, the curtain and box fades, and the choice of both.
#include "Menu/Menu_Background.h"

#include "Core/MiniMD5.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Screen.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"
#include "System/World_Status.h"

#include <algorithm>
#include <cstring>

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Decides what stands behind the menu screens and drives it: a number sent to the Flash movie, a
// black curtain quad and four textured box quads. Choose_Menu_Background turns the screen stack
// into a kind and a box, Set_Background_Full maps the kind to the movie's value and stores the
// box, and Update sets the alphas from the transition phase. The box index ties the tables, quads
// and alphas together, with 4 meaning no box. Progress read from the saves enters the value of
// kind 2 alone.
struct Box_Row {
    const char* layout_box;
    const char* texture;
};
const Box_Row g_box_rows[4] = {
    {"ListBG", "MENU_BG_LIST"},
    {"HugeBG", "MENU_BG_HUGE"},
    {"LeaderboardBG", "MENU_BG_LEADERBOARDS"},
    {"NewGameBG", "MENU_BG_NEWGAME"},
};

struct Name_Value {
    const char* name;
    s32 value;
};
const Name_Value g_kind_by_screen[] = {
    {"Screen_Title", 1},           {"Screen_Game", 6},
    {"Screen_Boot", 0},            {"Screen_Flash_Cinematics", 0},
    {"Screen_Concept_Art", 0},     {"Screen_Load", 0},
    {"Screen_Credits", 0},         {"Screen_Ingame_Level_Map", 4},
    {"Screen_Ingame_Progress", 4}, {"Screen_Ingame_World_Map", 4},
    {"Screen_Challenge_End", 4},   {"Screen_Challenge_Begin", 5},
};
const Name_Value g_box_by_screen[] = {
    {"Screen_Credits", 4},
    {"Screen_Settings", 1},
    {"Screen_Save_Modal_Ingame", 1},
    {"Screen_Save_Modal", 1},
    {"Screen_Game_Parameter_Select", 3},
    {"Screen_Leaderboards", 2},
    {"Screen_Multiplayer_Online_Search", 2},
};
// Looked up by layout page, and only when the table by screen name has given no box.
const Name_Value g_box_by_page[] = {
    {"MainMenu", 0},           {"Pause", 0},
    {"MenuMultiplayerSearch", 1}, {"MenuMultiplayerLobby", 1},
    {"GenericError", 1},       {"ModeSelectSinglePlayer", 1},
    {"ModeSelectMultiPlayer", 1}, {"Leaderboards", 1},
    {"Help", 1},               {"ControllerPs3", 1},
    {"ControllerXbox", 1},     {"ControllerPC", 1},
};

template <size_t N>
const Name_Value* Find_Row(const Name_Value (&table)[N], const char* name)
{
    for (const Name_Value& row : table)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

s32 g_menu_progress = 0;

} // namespace

s32 Get_Menu_Progress()
{
    Save* save = Save::Instance();
    // Slots are read only once the save system is done; until then the last stored result stands
    // in.
    if (save == nullptr || save->Get_State() != Save_State_Done)
        return g_menu_progress;
    if (save->Get_Story_Completed_Once().Get())
        return 5;
    s32 best = 0;
    for (u32 slot = 0; slot < Save::Slot_Count; ++slot) {
        if (!save->Slot_Has_Data(slot))
            continue;
        // Each slot is read into a fresh object, so nothing carries over between slots, and an
        // image that cannot be read leaves best as it was.
        JQZ_ORVO::Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        const JQZ_ORVO::u8* begin = nullptr;
        const JQZ_ORVO::u8* end = nullptr;
        save->Get_Slot_Data(slot, begin, end);
        if (data && data->Read_Image(begin, end))
            best = std::max(best, s32(data->Get_World_Status().Get().m_latest_chapter));
    }
    // Chapters 0 and 1 both count as no progress; chapter 2 gives 1 and chapter 5 gives 4.
    g_menu_progress = best <= 1 ? 0 : best - 1;
    return g_menu_progress;
}

s32 Menu_Background_Value(s32 kind)
{
    switch (kind) {
    case 1: return 1;
    // Progress 0 to 5 takes the values 2 to 7, which is why kind 3 goes on at 8. Kinds without a
    // case, such as 0 and 6, give 0, and the callers hide the movie for that value.
    case 2: return 2 + Get_Menu_Progress();
    case 3: return 8;
    case 4: return 9;
    case 5: return 10;
    default: return 0;
    }
}

Menu_Background::Menu_Background(Flash_Overlay* movie, s32 curtain_view) : m_movie(movie)
{
    Create_Menu_Layer_Full_Screen_Quad(m_curtain, curtain_view, Generate_MiniMD5("BLACK"), 0.0f,
                                       Menu_Quad_Render_Slot + 2);
    for (u32 i = 0; i < 4; ++i) {
        const Menu_Layout_Box* box = Find_Menu_Layout_Box("BackgroundBoxes", g_box_rows[i].layout_box);
        // A box missing from the layout leaves its quad null; the others are still made, and
        // Update skips the null one.
        if (box == nullptr)
            continue;
        const float corner0[2] = {box->left, box->top};
        const float corner1[2] = {box->right, box->bottom};
        Create_Menu_Layer_Quad(m_boxes[i], 8, Generate_MiniMD5(g_box_rows[i].texture), corner0, corner1, 0.0f,
                               Menu_Quad_Render_Slot - 1);
        if (m_boxes[i])
            m_boxes[i]->Set_Alpha(0.0f);
    }
    Set_Movie_Visible(true);
    // m_value is still -1 here, so the value 0 of kind 6 counts as a change: the movie is told,
    // then hidden.
    Set_Background(6, No_Box, true);
}

Menu_Background::~Menu_Background()
{
    m_curtain.Reset();
    for (Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& box : m_boxes)
        box.Reset();
    m_movie.Reset();
}

void Menu_Background::Set_Movie_Visible(bool visible)
{
    m_movie_visible = visible;
    if (m_movie)
        m_movie->Set_Visible(visible);
}

void Menu_Background::Set_Background(s32 kind, s32 box, bool animate) { Set_Background_Full(kind, box, animate, false); }

void Menu_Background::Set_Background_Full(s32 kind, s32 box, bool animate, bool force)
{
    const s32 value = Menu_Background_Value(kind);
    // The box is stored before the early return because it can change while the movie's value does
    // not; the next Update lights it. Values are compared, not kinds, so going from kind 0 to 6
    // sends nothing, as both give 0.
    m_box = box;
    if (!force && value == m_value)
        return;
    m_value = value;
    m_kind = kind;
    if (m_movie)
        m_movie->Invoke("_root.CALLBACK_set_background", "%d%d", int(value), animate ? 1 : 0);
    Set_Movie_Visible(value != 0);
}

void Menu_Background::Reapply()
{
    // Worked out anew because kind 2 depends on the saves: progress rising from 1 to 3 moves the
    // value from 3 to 5. The movie is told even if the value is the same.
    const s32 value = Menu_Background_Value(m_kind);
    m_value = value;
    if (m_movie)
        m_movie->Invoke("_root.CALLBACK_set_background", "%d%d", int(value), 1);
    Set_Movie_Visible(value != 0);
}

void Menu_Background::Update(float phase, bool curtain, bool keep_box)
{
    if (phase != m_last_phase) {
        m_last_phase = phase;
        if (m_movie)
            m_movie->Invoke("_root.CALLBACK_set_animation_transition_phase", "%f", double(phase));
    }
    m_curtain_alpha = 0.0f;
    // The curtain is fully opaque from phase 0.42 to 0.58, hiding the change of screens just past
    // 0.5. Phase 0.21 gives 0.21 / 0.42 = 0.5, phase 0.79 gives 0.5 again, and phase 1 gives 0.
    if (curtain)
        m_curtain_alpha =
            phase <= 0.5f ? std::min(1.0f, phase / 0.42f) : 1.0f - std::clamp((phase - 0.58f) / 0.42f, 0.0f, 1.0f);
    if (m_curtain)
        m_curtain->Set_Alpha(m_curtain_alpha);
    Set_Movie_Visible(m_value != 0 || (phase > 0.4f && phase <= 0.5f));
    // Falls from 1 at phase 0 to 0 at 0.5 and rises again: phases 0.25 and 0.75 both give 0.5.
    const float screen_alpha =
        phase <= 0.5f ? 1.0f - std::clamp(2.0f * phase, 0.0f, 1.0f) : std::clamp(2.0f * (phase - 0.5f), 0.0f, 1.0f);
    for (u32 i = 0; i < Box_Count; ++i) {
        // The test i < 4 keeps the fifth entry dark even when m_box is No_Box, which is also 4.
        m_box_alpha[i] = s32(i) == m_box && i < 4 ? (keep_box ? 1.0f : screen_alpha) : 0.0f;
        if (m_boxes[i])
            m_boxes[i]->Set_Alpha(m_box_alpha[i]);
    }
}

Owner_Ptr<Menu_Background> Create_Menu_Background(Flash_Overlay* movie, s32 curtain_view)
{
    return Owner_Ptr<Menu_Background>(new Menu_Background(movie, curtain_view));
}

void Choose_Menu_Background(Menu_Screen* const* stack, s32 count, s32& kind, s32& box)
{
    // The topmost screen that is not an overlay sets the scene, since overlays leave the screen
    // beneath them in view.
    const Menu_Screen* top_solid = nullptr;
    for (s32 i = count - 1; i >= 0 && top_solid == nullptr; --i)
        if (!stack[i]->Is_Overlay())
            top_solid = stack[i];
    // The whole stack is searched, so a settings page opened above Screen_Pause still counts as
    // in-game and gets kind 3 without a box.
    bool in_game = false;
    for (s32 i = 0; i < count; ++i) {
        const char* name = stack[i]->Get_Name();
        if (std::strcmp(name, "Screen_Pause") == 0 || std::strcmp(name, "Screen_Multiplayer_Waiting") == 0 ||
            std::strcmp(name, "Screen_Save_Modal_Ingame") == 0)
            in_game = true;
    }
    box = Menu_Background::No_Box;
    if (in_game) {
        // Over the game every page stands on the movie's in-game scene alone.
        kind = top_solid && std::strcmp(top_solid->Get_Name(), "Screen_Credits") == 0 ? 0 : 3;
        return;
    }
    kind = 2;
    if (top_solid == nullptr)
        return;
    if (const Name_Value* row = Find_Row(g_kind_by_screen, top_solid->Get_Name()))
        kind = row->value;
    const Name_Value* row = Find_Row(g_box_by_screen, top_solid->Get_Name());
    // A row holding No_Box, as for Screen_Credits, does not end the search: the page name is still
    // tried.
    if (row && row->value != Menu_Background::No_Box) {
        box = row->value;
        return;
    }
    if (const Name_Value* page = Find_Row(g_box_by_page, top_solid->Get_GUI().Get_Page()))
        box = page->value;
}
