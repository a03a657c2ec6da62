// Menu_Screen: requests, the immediate-mode list, the cursor and the menu sounds.
#include "Menu/Menu_Screen.h"

#include "Core/Log.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_Navigator.h"
#include "System/Audio/Audio_Event.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec3;

namespace {

void Play_Audio_Event(const char* name)
{
    const s32 index = Audio_Event::Find_By_Name(name);
    if (index >= 0)
        Audio_Event::Play(index);
}

Menu_Sound_Player g_sound_player = Play_Audio_Event;

} // namespace

void Set_Menu_Sound_Player(Menu_Sound_Player player) { g_sound_player = player ? player : Play_Audio_Event; }

void Play_Menu_Sound(const char* name) { g_sound_player(name); }

Screen_Change_Request Make_Pop_Request(const char* name, s32 fade)
{
    Screen_Change_Request r;
    r.kind = Screen_Change_Request::Pop;
    if (name && *name)
        r.name.Assign(name);
    r.fade = fade;
    return r;
}

Screen_Change_Request Make_Push_Request(Menu_Screen* screen, s32 fade)
{
    Screen_Change_Request r;
    r.kind = Screen_Change_Request::Push;
    r.screen = screen;
    r.fade = fade;
    return r;
}

Screen_Change_Request Make_Push_Request_Fade_In(Menu_Screen* screen)
{
    return Make_Push_Request(screen, Screen_Change_Request::Fade_In);
}

Screen_Change_Request Make_Replace_Request(Menu_Screen* screen, const char* name, s32 fade)
{
    Screen_Change_Request r;
    r.kind = Screen_Change_Request::Replace;
    r.screen = screen;
    if (name && *name)
        r.name.Assign(name);
    r.fade = fade;
    return r;
}

Menu_Screen::Menu_Screen() : m_cursor(new Selection_Cursor) {}

Menu_Screen::~Menu_Screen() = default;

s32 Menu_Screen::Handle_Menu_Exception(u32 code)
{
    if (code == 0 || code == 1)
        Set_Change_Request(Make_Pop_Request("", Screen_Change_Request::Fade_Out_In), true);
    return 0;
}

void Menu_Screen::Enter() { m_accept = false; }

void Menu_Screen::Exit() { m_accept = false; }

void Menu_Screen::Set_Change_Request(const Screen_Change_Request& request, bool play_sound)
{
    m_own_request = request;
    if (!play_sound)
        return;
    if (request.kind == Screen_Change_Request::Pop) {
        Play_Menu_Sound("fx_button_back");
        Play_Menu_Sound("fx_page_change");
    } else if (request.kind == Screen_Change_Request::Push) {
        Play_Menu_Sound("fx_page_change");
    }
}

void Menu_Screen::Begin_List(const char* box_name, bool active)
{
    m_list_box.Assign(box_name);
    m_entry_counter = 0;
    m_entries.Clear();
    m_list_active = active;
}

bool Menu_Screen::Add_Entry(s32 text_id, bool enabled)
{
    List_Entry entry;
    entry.enabled = enabled;
    entry.text_id = text_id;
    return Append_Entry(std::move(entry));
}

bool Menu_Screen::Add_Entry(const char* text, bool enabled)
{
    List_Entry entry;
    entry.enabled = enabled;
    entry.text.Assign(text);
    return Append_Entry(std::move(entry));
}

bool Menu_Screen::Append_Entry(List_Entry&& entry)
{
    if (m_entries.Size() >= Max_Entries) {
        JQZ_LOG_ERROR("Menu_Screen %s: no more than %u list lines", Get_Name(), Max_Entries);
        return false;
    }
    const bool enabled = entry.enabled;
    m_entries.Append(std::move(entry));
    if (m_modifier_count < m_entries.Size())
        m_entry_modifiers[m_modifier_count++] = Create_List_Entry_Modifier();
    const s32 index = m_entry_counter++;
    if (m_accept && index == m_selected) {
        Play_Menu_Sound(enabled ? "fx_button_select" : "fx_button_false");
        return enabled;
    }
    return false;
}

void Menu_Screen::Set_Manual_Cursor(bool manual)
{
    m_manual_cursor = manual;
    if (manual)
        m_cursor->Show(true);
}

void Menu_Screen::Set_Cursor_Position(const Vec3& position) { m_cursor->Set_Position(position); }

void Menu_Screen::Update_Logic(float, Menu_Navigator& navigator)
{
    const s32 n = s32(m_entries.Size());
    if (n == 0 || !m_list_active)
        return;
    const s32 y = s32(navigator.Get_Direction_Y());
    if (y != 0) {
        const s32 selected = Wrap_Index(m_selected + y, n);
        if (selected != m_selected) {
            m_selected = selected;
            Play_Menu_Sound("fx_next_item");
        }
    }
    m_accept = navigator.Accept_Pressed();
}

void Menu_Screen::Display(float dt)
{
    Vec3 selected_centre{0, 0, 0};
    for (u32 i = 0; i < m_entries.Size(); ++i) {
        const List_Entry& entry = m_entries[i];
        const char* text = entry.text_id >= 0 || entry.text.Length() == 0
                               ? L10n::Tag_DB::Get_Text(u32(entry.text_id), true)
                               : entry.text.C_Str();
        List_Entry_Modifier* modifier = m_entry_modifiers[i].Get();
        modifier->Set_State(entry.enabled, m_list_active, s32(i) == m_selected);
        modifier->Update(dt);
        const Vec3 centre = m_gui.Draw_Text(m_list_box.C_Str(), text, Text_Color::Default, false, modifier,
                                            -float(i), 8, -1, 1.0f);
        if (s32(i) == m_selected)
            selected_centre = centre;
    }
    if (!m_manual_cursor) {
        if (m_entries.Size() > 0 && m_selected >= 0 && m_selected < s32(m_entries.Size())) {
            m_cursor->Show(true);
            m_cursor->Set_Position(selected_centre);
        } else {
            m_cursor->Show(false);
        }
    }
}

void Menu_Screen::Update_Post(float dt) { m_cursor->Update(dt, m_gui.Is_Top() ? m_gui.Get_Own_Alpha() : 0.0f); }
