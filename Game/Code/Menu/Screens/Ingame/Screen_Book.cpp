// Screen_Ingame_Base: the book's title, page turning and return to the game.
#include "Menu/Screens/Ingame/Screen_Book.h"

#include "Core/MiniMD5.h"
#include "Game/Game_Manager.h"
#include "Game/World/World_Topology.h"
#include "Input/Input.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Ingame/Screen_Pause.h"
#include "Menu/Screens/Screen_Texts.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Localization_Ids.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Gives the pages of the in-game book their common behaviour: a title, a way back to the game and
// turning in a ring of three. Update_Logic checks for a network error, then for leaving, then for
// a page turn, and the first that applies ends the update. A turn finds the current page by the
// name the derived class returns from Get_Name, then requests its neighbour as a replacement. The
// keyboard is optional and serves page turning only.
constexpr s32 Book_View = 8;
// Keys of the engine keyboard that also turn pages.
constexpr s32 Key_Left = 58;
constexpr s32 Key_A = 10;
constexpr s32 Key_Right = 59;
constexpr s32 Key_D = 13;

// The order must match the index tests in Update_Logic that create the pages, and the names must
// equal what the pages return from Get_Name.
const char* const g_page_order[3] = {"Screen_Ingame_Progress", "Screen_Ingame_Level_Map", "Screen_Ingame_World_Map"};

} // namespace

bool Is_Boss_Room_Level(u32 level)
{
    // Every other level answers 1 too: the first room is told apart by its own id.
    static const u32 first = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.boss_room_01");
    return World_Topology::Get_Boss_Room_Number(level) > 1 || level == first;
}

s32 Get_Ingame_Page_Index(const char* page_name)
{
    // The null test comes before strcmp, so a null name falls through to 3 like an unknown one.
    for (s32 i = 0; i < 3; ++i)
        if (page_name != nullptr && std::strcmp(page_name, g_page_order[i]) == 0)
            return i;
    return 3;
}

Screen_Ingame_Base::Screen_Ingame_Base(bool page_switching) : m_page_switching(page_switching ? 1 : 0)
{
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

Screen_Ingame_Base::~Screen_Ingame_Base() = default;

void Screen_Ingame_Base::Return_To_Game()
{
    Screen_Change_Request request = Make_Back_To_Game_Request();
    request.style = 0;
    Set_Change_Request(request, true);
}

void Screen_Ingame_Base::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // Tested before any control, so a lost co-op connection closes the book even when nothing is
    // pressed.
    if (Has_Coop_Network_Error()) {
        Return_To_Game();
        return;
    }
    Game_Controller& controller = navigator.Get_Controller();
    if (controller.Was_Pressed(Control_Book) || navigator.Back_Pressed()) {
        Return_To_Game();
        return;
    }
    // Leaving has been handled above, so a page without switching can still be closed.
    if (m_page_switching == 0)
        return;
    s32 direction = 0;
    // Previous is tested first and wins when both directions are pressed in one update.
    if (controller.Was_Pressed(Control_Previous_Page) ||
        (m_keyboard && (m_keyboard->Was_Pressed(Key_Left) || m_keyboard->Was_Pressed(Key_A))))
        direction = -1;
    else if (controller.Was_Pressed(Control_Next_Page) ||
             (m_keyboard && (m_keyboard->Was_Pressed(Key_Right) || m_keyboard->Was_Pressed(Key_D))))
        direction = 1;
    if (direction == 0)
        return;
    Play_Menu_Sound("fx_next_item");
    // The added 3 keeps the left side of % from going negative: back from page 0 gives (0 - 1 + 3)
    // % 3 = 2, and forward from page 2 gives 6 % 3 = 0.
    const s32 index = (Get_Ingame_Page_Index(Get_Name()) + direction + 3) % 3;
    // The world map is created with false, not for teleporting, so the reader can turn on from it.
    Ref_Ptr<Menu_Screen> page = index == 0   ? Create_Screen_Ingame_Progress()
                                : index == 1 ? Create_Screen_Ingame_Level_Map()
                                             : Create_Screen_Ingame_World_Map(false);
    // The new page replaces this one instead of being pushed, so turning pages does not pile up
    // screens and going back leads to the game.
    Screen_Change_Request request = Make_Replace_Request(page.Get(), "", Screen_Change_Request::Cut);
    Set_Change_Request(request, true);
}

void Screen_Ingame_Base::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Text("Title", m_title.C_Str(), Text_Color::Gold, false, nullptr, 0.0f, Book_View, -1, 1.0f);
    // The prompts follow the same flag as the turning in Update_Logic, so none is shown for a
    // control that would do nothing.
    if (m_page_switching == 0)
        return;
    char left[256], right[256];
    Button_Prompt::Format({left, sizeof(left)}, s32(Control_Previous_Page), Menu_Text_Id("choice_book_prev_page"), -1);
    m_gui.Draw_Text("ChangePageLeft", left, Text_Color::Default, false, nullptr, 0.0f, Book_View, -1, 1.0f);
    Button_Prompt::Format({right, sizeof(right)}, s32(Control_Next_Page), Menu_Text_Id("choice_book_next_page"), 1);
    m_gui.Draw_Text("ChangePageRight", right, Text_Color::Default, false, nullptr, 0.0f, Book_View, -1, 1.0f);
}
