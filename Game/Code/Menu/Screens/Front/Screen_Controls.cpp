// Screen_Controls: each labelled button shows the action the current preset gives it (and, beside
// the keyboard, its keys).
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

// The prompt words of the page's line: switch the controller configuration, back.
constexpr u32 Controls_Prompt_Back = 0x2;
constexpr u32 Controls_Prompt_Switch_Preset = 0x20000;

s32 Preset()
{
    Save* save = Save::Instance();
    return save ? save->Get_Controller_Mapping().Get() : 0;
}

// The keyboard's move keys, "[W/A/S/D]": the first (key 0) or second keys of the up, left, down and
// right bindings, a binding without that key naming its other one.
std::string Move_Keys(s32 key)
{
    constexpr s32 Move_Bindings[4] = {1, 0, 3, 2};
    std::string names;
    for (s32 binding : Move_Bindings) {
        s32 code = Get_Keyboard_Binding_Key(binding, key);
        if (code == 0)
            code = Get_Keyboard_Binding_Key(binding, 1 - key);
        const char* name = Get_Key_Display_Name(code);
        if (name[0] == 0)
            continue;
        names += names.empty() ? "" : "/";
        names += name;
    }
    return names.empty() ? names : "[" + names + "]";
}

} // namespace

std::string Controls_Label(s32 preset, const char* button_name, bool pad_layout)
{
    const s32 style = pad_layout ? 0 : 1;
    const s32 text = Button_Label_Mapping::Find_By_Name(preset, button_name, style);
    if (text < 0)
        return std::string();
    std::string label = L10n::Tag_DB::Get_Text(u32(text), true);
    // Beside the keyboard's picture each action names the keys that give it.
    const s32 button = Button_Label_Mapping::Find_Button_By_Name(button_name, style);
    char keys[64];
    if (!pad_layout && button >= 0) {
        // The keyboard gives the moves through the cross: its row names the arrows, the stick's the
        // letters, so that the two name every move key between them.
        const std::string key_text =
            button == s32(Pad_Left_X)  ? Move_Keys(0)
            : button == s32(Pad_Dpad_Left) ? Move_Keys(1)
                                          : Button_Prompt::Keyboard_Text({keys, sizeof keys}, button, Key_Use::Play);
        if (!key_text.empty())
            label = label + " " + key_text;
    }
    return label;
}

Ref_Ptr<Menu_Screen> Create_Screen_Controls(bool pad_layout)
{
    return Ref_Ptr<Menu_Screen>(new Screen_Controls(pad_layout));
}

void Screen_Controls::Enter()
{
    Menu_Screen::Enter();
    m_connected = Is_Any_Controller_Connected();
    m_preset_changed = false;
    m_gui.Set_Page(m_pad_layout && m_connected ? "ControllerXbox" : "ControllerPs3");
    // The pad's or the keyboard's picture among the button labels, in the page's own box where it
    // has one (the keyboard's stands over its labels); the base's Exit removes it.
    if (Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> set = Get_Global_Resource_Set()) {
        const char* picture = m_pad_layout ? "menu.controller_xbox" : "menu.controller_pc";
        const Menu_Layout_Box* box = Find_Menu_Layout_Box(m_gui.Get_Page(), "ControllerPic");
        if (box == nullptr)
            box = Find_Menu_Layout_Box("Controller", "ControllerPic");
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
    if (navigator.Back_Pressed() || Is_Any_Controller_Connected() != m_connected) {
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    if (navigator.Get_Controller().Was_Pressed(Control_Switch_Preset)) {
        Play_Menu_Sound("fx_next_item");
        if (Save* save = Save::Instance())
            save->Get_Controller_Mapping().Set((save->Get_Controller_Mapping().Get() + 1) % 2);
        m_preset_changed = true;
    }
}

void Screen_Controls::Display(float dt)
{
    Menu_Screen::Display(dt);
    m_gui.Draw_Text_Id("Title", Menu_Text_Id("menu_controls_title"), Text_Color::Gold, false, nullptr, 8);
    m_gui.Draw_Button_Help(Controls_Prompt_Switch_Preset | Controls_Prompt_Back, 0, 8, -1, 1.0f, "ButtonHelp");
    m_gui.Draw_Text_Id("ModeTitle", Menu_Text_Id("menu_controls_current_mode"), Text_Color::Default, false, nullptr, 8);
    const s32 preset = Preset();
    m_gui.Draw_Text_Id("ModeValue",
                       Menu_Text_Id(preset == 0 ? "menu_controls_mode_default" : "menu_controls_mode_alternate"),
                       Text_Color::Default, false, nullptr, 8);
    const char* const* names = Button_Label_Mapping::Get_Table(m_pad_layout);
    for (u32 i = 0; names && i < Controls_Button_Name_Count; ++i) {
        if (!names[i] || !names[i][0])
            continue;
        const std::string line = Controls_Label(preset, names[i], m_pad_layout);
        if (!line.empty())
            m_gui.Draw_Text(names[i], line.c_str(), Text_Color::Default, false, nullptr, 0.0f, 8, -1, 1.0f);
    }
}
