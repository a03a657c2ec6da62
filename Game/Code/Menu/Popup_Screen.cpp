// Popup_Screen: options chosen with left and right, accepted, or backed out of.
#include "Menu/Popup_Screen.h"

#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Scripting/Support/Menu_Layout.h"

#include <algorithm>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

// Runs a question box on top of Menu_Screen: derived screens give the texts through Set_Texts and
// turn the chosen text id into a screen change in Make_Option_Request. Each step Update_Logic
// handles accept, then back, then a sideways move, and stops at accept or back. Display marks the
// option that m_option points at. The box quad is made only when its layout box is found, so
// drawing tests it first.
Popup_Screen::Popup_Screen()
{
    if (const Menu_Layout_Box* box = Find_Menu_Layout_Box("Popup", "BackgroundBox")) {
        const float corner0[2] = {box->left, box->top};
        const float corner1[2] = {box->right, box->bottom};
        Create_Menu_Layer_Quad(m_box_quad, 9, Box_Texture, corner0, corner1, 0.0f, Menu_Quad_Render_Slot);
    }
}

Popup_Screen::~Popup_Screen()
{
    m_options[0].modifier.Reset();
    m_options[1].modifier.Reset();
    m_box_quad.Reset();
}

void Popup_Screen::Set_Texts(const Popup_Texts& texts)
{
    m_message = texts.message;
    // The mask keeps the index within the two options (3 becomes 1). The value is stored twice so
    // that Enter can restore it after the player has moved.
    m_option = m_initial_option = texts.initial_option & 1;
    m_options[0].text_id = texts.first_option;
    m_options[1].text_id = texts.second_option;
    m_options[0].modifier = Create_List_Entry_Modifier();
    m_options[1].modifier = Create_List_Entry_Modifier();
}

void Popup_Screen::Enter()
{
    Menu_Screen::Enter();
    // The option the popup was made with, each time it comes on top: a question about something
    // that cannot be undone stays on "no" even when its texts were set once at construction.
    m_option = m_initial_option;
    m_gui.Set_Page("Popup");
}

void Popup_Screen::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    if (navigator.Accept_Pressed()) {
        Play_Menu_Sound("fx_button_select");
        Screen_Change_Request request;
        // The answer is passed on as a text id, not an index, so derived screens compare it with
        // the texts they set.
        Make_Option_Request(request, m_options[m_option & 1].text_id);
        Set_Change_Request(request, true);
        return;
    }
    // With one option there is nothing to back out to or move to, so accept is the sole way out.
    if (m_options[1].text_id == -1)
        return;
    if (navigator.Back_Pressed()) {
        Play_Menu_Sound("fx_button_back");
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
        return;
    }
    // Clamped, not wrapped: at option 1 a step right gives 2, which becomes 1 again, so neither
    // the sound nor the change happens.
    const s32 option = std::min(std::max(m_option + s32(navigator.Get_Direction_X()), 0), 1);
    if (option != m_option) {
        Play_Menu_Sound("fx_next_item");
        m_option = option;
    }
}

void Popup_Screen::Display(float dt)
{
    Menu_Screen::Display(dt);
    if (m_box_quad)
        m_box_quad->Set_Alpha(m_gui.Get_Own_Alpha());
    m_gui.Draw_Text_Id("OptionMessage", m_message, Text_Color::Default, true, nullptr, 9);
    m_gui.Draw_Text_Id("OptionA", m_options[0].text_id, Text_Color::Default, true, m_options[0].modifier.Get(), 9);
    m_gui.Draw_Text_Id("OptionB", m_options[1].text_id, Text_Color::Default, true, m_options[1].modifier.Get(), 9);
    for (u32 i = 0; i < 2; ++i)
        if (m_options[i].modifier) {
            m_options[i].modifier->Set_State(true, true, s32(i) == m_option);
            m_options[i].modifier->Update(dt);
        }
    m_gui.Draw_Button_Help(m_options[1].text_id == -1 ? JQZ_ORVO::u64(Help_Ok) : Help_Select | Help_Back, 9, -1, 1.0f, "ButtonHelp");
}
