// Screen_Controls: each labelled button shows the action the current preset gives it.
#include "Menu/Screens/Front/Screen_Controls.h"

#include "Core/MiniMD5.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Button_Label_Mapping.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"

#include <string>

using namespace JQZ_ORVO;

namespace {

// Shows what the buttons do under the control preset held in the save, and switches between
// presets 0 and 1. Enter picks the page and the picture, Update_Logic writes a new preset straight
// into the save's mapping, and Display reads the preset back when it draws, so a switch needs no
// rebuilding. Exit starts a save only when the switch was pressed. Without a save the preset
// counts as 0.
s32 Preset()
{
    Save* save = Save::Instance();
    return save ? save->Get_Controller_Mapping().Get() : 0;
}

} // namespace

std::string Controls_Label(s32 preset, const char* button_name, bool pad_layout)
{
    const s32 style = pad_layout ? 0 : 1;
    const s32 text = Button_Label_Mapping::Find_By_Name(preset, button_name, style);
    // A negative id means the preset puts no text on this button; the empty string that results
    // makes Display leave the button's box blank.
    if (text < 0)
        return std::string();
    return L10n::Tag_DB::Get_Text(u32(text), true);
}

Ref_Ptr<Menu_Screen> Create_Screen_Controls(bool pad_layout)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Controls(pad_layout));
}

void Screen_Controls::Enter()
{
    Menu_Screen::Enter();
    // The connection is sampled here once; Update_Logic closes the screen when the live state
    // differs from this value.
    m_connected = Is_Any_Controller_Connected();
    m_preset_changed = false;
    // The first page needs both the pad layout and a connected controller. The picture below goes
    // by the layout flag alone, so a pad layout without a controller still gets the pad picture,
    // on the second page.
    m_gui.Set_Page(m_pad_layout && m_connected ? "ControllerXbox" : "ControllerPs3");
    // The pad's or the keyboard's picture among the button labels, in the one box both pages share
    // (the pictures are painted to its frame); the base's Exit removes it.
    if (Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set()) {
        const char* picture = m_pad_layout ? "menu.controller_xbox" : "menu.controller_pc";
        const Menu_Layout_Box* box = Find_Menu_Layout_Box("Controller", "ControllerPic");
        if (JQZ_Ombrelite_Jul_2007::DG_Collection* object =
                Add_Scene_Object(8, set.Get(), JQZ_Core_Dec_2005::Generate_MiniMD5(picture), 0.0f, 0.0f, 0.0f))
            Fit_Object_To_Layout_Box(object, box, nullptr);
    }
}

void Screen_Controls::Exit()
{
    Menu_Screen::Exit();
    if (m_preset_changed)
        if (Save* save = Save::Instance())
            save->Start_Save();
}

void Screen_Controls::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (Has_Change_Request())
        return;
    // A changed connection takes the same way out as Back, because the page chosen in Enter
    // depends on it.
    if (navigator.Back_Pressed() || Is_Any_Controller_Connected() != m_connected) {
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    if (navigator.Get_Controller().Was_Pressed(Control_Switch_Preset)) {
        Play_Menu_Sound("fx_next_item");
        // The remainder keeps the preset within 0 and 1: 0 becomes 1, and 1 becomes (1 + 1) % 2 =
        // 0.
        if (Save* save = Save::Instance())
            save->Get_Controller_Mapping().Set((save->Get_Controller_Mapping().Get() + 1) % 2);
        m_preset_changed = true;
    }
}

void Screen_Controls::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Text_Id("Title", Menu_Text_Id("menu_controls_title"), Text_Color::Gold, false, nullptr, 8);
    m_gui.Draw_Button_Help(Help_Switch_Controller_Cfg | Help_Back, 8, -1, 1.0f, "ButtonHelp");
    m_gui.Draw_Text_Id("ModeTitle", Menu_Text_Id("menu_controls_current_mode"), Text_Color::Default, false, nullptr, 8);
    const s32 preset = Preset();
    m_gui.Draw_Text_Id("ModeValue",
                       Menu_Text_Id(preset == 0 ? "menu_controls_mode_default" : "menu_controls_mode_alternate"),
                       Text_Color::Default, false, nullptr, 8);
    const char* const* names = Button_Label_Mapping::Get_Table(m_pad_layout);
    // The table may be null, which draws no labels. An entry serves twice, as the key for the
    // label and as the layout box the label is drawn in, so both must use the same name.
    for (u32 i = 0; names && i < Controls_Button_Name_Count; ++i) {
        if (!names[i] || !names[i][0])
            continue;
        const std::string line = Controls_Label(preset, names[i], m_pad_layout);
        if (!line.empty())
            m_gui.Draw_Text(names[i], line.c_str(), Text_Color::Default, false, nullptr, 0.0f, 8, -1, 1.0f);
    }
}
