// Screen_Help: the page wraps both ways.
#include "Menu/Screens/Front/Screen_Help.h"

#include "Input/Devices.h"
#include "Input/Input.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Screen_Texts.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Localization_Ids.h"

using namespace JQZ_ORVO;

namespace {

// Shows one page of instruction text at a time and steps through the pages in both directions.
// Each update turns the new presses into a step, moves the page index by it and only then looks
// for a back press; drawing uses the same index to find the title and contents. The step reader
// and the prompt drawing keep no state of their own, so a screen with its own page index can use
// them too.
constexpr u32 Control_Previous_Page = 28;
constexpr u32 Control_Next_Page = 29;
// Keyboard keys of the input service: A, D and the left and right arrows.
constexpr s32 Key_A = 10, Key_D = 13, Key_Left = 58, Key_Right = 59;

struct Help_Page {
    const char* title;
    const char* contents;
};
// Indexed by m_page, so the order of the rows is the order of the pages. A row too many does not
// compile, but a row too few would leave null names for Menu_Text_Id.
constexpr Help_Page g_pages[Screen_Help::Page_Count] = {
    {"howto_basic_title", "howto_basic"},
    {"howto_basic_unlockable_title", "howto_basic_unlockable"},
    {"howto_advanced_unlockable_title", "howto_advanced_unlockable"},
    {"howto_alignment_title", "howto_alignment"},
    {"howto_unlocks_title", "howto_unlocks"},
};

} // namespace

s32 Read_Page_Turn(Game_Controller& controller, JQZ_Pivrex_Sep_2002::Keyboard* keyboard)
{
    // The keyboard may be null, in which case the controller alone turns the pages.
    const bool previous = controller.Was_Pressed(Control_Previous_Page) ||
                          (keyboard && (keyboard->Was_Pressed(Key_Left) || keyboard->Was_Pressed(Key_A)));
    const bool next = controller.Was_Pressed(Control_Next_Page) ||
                      (keyboard && (keyboard->Was_Pressed(Key_Right) || keyboard->Was_Pressed(Key_D)));
    if (previous)
        Play_Menu_Sound("fx_next_item");
    if (next)
        Play_Menu_Sound("fx_next_item");
    return (next ? 1 : 0) - (previous ? 1 : 0);
}

void Draw_Page_Turn_Prompts(const Menu_GUI& gui)
{
    char text[256];
    gui.Draw_Text(
        "ChangePageLeft",
        Button_Prompt::Format({text, sizeof(text)}, s32(Control_Previous_Page), Menu_Text_Id("choice_prev_page"), 0),
        Text_Color::Default, false, nullptr, 0, 8, -1, 1);
    gui.Draw_Text(
        "ChangePageRight",
        Button_Prompt::Format({text, sizeof(text)}, s32(Control_Next_Page), Menu_Text_Id("choice_next_page"), 1),
        Text_Color::Default, false, nullptr, 0, 8, -1, 1);
}

Ref_Ptr<Menu_Screen> Create_Screen_Help() { return Ref_Ptr<Menu_Screen>(new Screen_Help); }

Screen_Help::Screen_Help()
{
    // Without an input service m_keyboard stays empty, which Read_Page_Turn accepts.
    if (JQZ_Pivrex_Sep_2002::Input* input = JQZ_Pivrex_Sep_2002::Input::Instance())
        m_keyboard = input->Create_Keyboard();
}

// Defined here because the header only forward-declares Keyboard, and the owning pointer needs the
// complete type to delete it.
Screen_Help::~Screen_Help() = default;

void Screen_Help::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("Help");
}

void Screen_Help::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    // Adding Page_Count keeps the left side of % from going negative: previous on page 0 gives (0
    // - 1 + 5) % 5 = 4, and next on page 4 gives (4 + 1 + 5) % 5 = 0.
    m_page = (m_page + Read_Page_Turn(navigator.Get_Controller(), m_keyboard.Get()) + Page_Count) % Page_Count;
    if (!Has_Change_Request() && navigator.Back_Pressed())
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
}

void Screen_Help::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Text_Id("Title", Menu_Text_Id(g_pages[m_page].title), Text_Color::Gold, false, nullptr, 8);
    m_gui.Draw_Text_Id("Contents", Menu_Text_Id(g_pages[m_page].contents), Text_Color::Default, true, nullptr, 8);
    m_gui.Draw_Button_Help(Help_Back, 8, -1, 1.0f, "ButtonHelp");
    Draw_Page_Turn_Prompts(m_gui);
}
