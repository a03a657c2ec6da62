// Screen_Settings: the eight option lines and the way out through the save or accept screens.
#include "Menu/Screens/Front/Screen_Settings.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Display/Display_Control.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Save_Modal.h"
#include "Menu/Screens/Screen_Texts.h"
#include "Scripting/Support/Menu_Layout.h"
#include "SDL_Platform/SDL_Platform.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Font_Images.h"
#include "System/Localization/Localization_Ids.h"
#include "System/Save.h"
#include "Views/View_Manager.h"
#include "Localization/Tag_DB.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace vzn;

namespace {

// Runs the settings page, whose lines are Settings_Option objects that handle left and right
// themselves and then add their text to the list. Volumes, gamma, quality and rumble act as soon
// as they change. Resolution, screen mode and v-sync only keep a choice until accept copies it
// into the g_requested globals, with g_display_settings_pending marking a new resolution or screen
// mode. Leaving with either of those two unaccepted opens a yes / no popup; otherwise the way out
// goes through the save screen if saved options changed.
void Add_Line(Menu_Screen& screen, const char* label, const char* value)
{
    char line[512];
    std::snprintf(line, sizeof(line), "%s: %s", label, value);
    screen.Add_Entry(line, true);
}

// May be null, so callers test the result before using it.
Game_Controls* Controls() { return Tessery_Controls::Instance(); }

// Edits the save object's own value through m_holder, without a copy to accept or cancel. Without
// a save object the line still appears, showing an empty bar, and ignores input.
class Volume_Option final : public Settings_Option {
public:
    Volume_Option(const char* label, Save::Value<float>* holder) : m_label(label), m_holder(holder) {}
    void Update(Menu_Screen& screen, float x, bool selected) override
    {
        float value = m_holder ? m_holder->Get() : 0.0f;
        if (selected && x != 0.0f && m_holder) {
            // The step is a tenth scaled by x: 0.5 with x at 1 becomes 0.6, and 0.95 stops at 1.0.
            const float next = std::clamp(value + 0.1f * x, 0.0f, 1.0f);
            // At either end the clamp returns the old value, so holding the direction there
            // neither logs, applies options nor plays the sound again.
            if (next != value) {
                JQZ_LOG("Menu setting change: %s to %f", Menu_Text(m_label), double(next));
                m_holder->Set(next);
                value = next;
                if (Save* save = Save::Instance())
                    save->Apply_Options();
                Play_Menu_Sound("fx_next_item");
            }
        }
        Add_Line(screen, Menu_Text(m_label), Make_Volume_Bar(value).C_Str());
    }

private:
    const char* m_label;
    Save::Value<float>* m_holder;
};

// m_chosen is the mode index on display and m_applied the one last requested or found in use; the
// screen compares them to see whether a choice is waiting for accept.
class Resolution_Option final : public Settings_Option {
public:
    Resolution_Option()
    {
        // While an earlier request is still pending, the window does not show it yet, so the line
        // starts from the requested mode and not from the current one.
        m_chosen = m_applied = g_display_settings_pending ? g_requested_display_mode : Find_Current_Display_Mode();
    }
    void Update(Menu_Screen& screen, float x, bool selected) override
    {
        const s32 count = Get_Display_Mode_Count();
        // Once no request is pending, the applied mode should match the remembered window size. A
        // difference means the change did not take, so the request is dropped and both indices go
        // back to the mode found now. The range test comes first because m_applied can be -1 and
        // is used as an index.
        if (!g_display_settings_pending && m_applied >= 0 && m_applied < count) {
            const Platform_Size remembered = Get_Remembered_Window_Size();
            const Platform_Size mode = Get_Display_Mode(m_applied);
            if (remembered.width != mode.width || remembered.height != mode.height) {
                g_requested_display_mode = -1;
                m_chosen = m_applied = Find_Current_Display_Mode();
                JQZ_LOG("Warning! Changing window resolution failed! Reverting to %d x %d\n", remembered.width,
                        remembered.height);
            }
        }
        if (selected) {
            // The list runs from the largest mode down: right picks a larger one.
            s32 next = m_chosen;
            // Indices run against sizes: from index 3 right gives 2 and left gives 4 if it exists.
            // From -1, left enters the list at 0 and right does nothing.
            if (x < -0.1f && m_chosen + 1 < count)
                next = m_chosen + 1;
            else if (x > 0.1f && m_chosen > 0)
                next = m_chosen - 1;
            if (next != m_chosen) {
                m_chosen = next;
                JQZ_LOG("Menu setting change: %s", Menu_Text("menu_resolution"));
            }
        }
        // Index -1 stands for no listed mode and must not reach Get_Display_Mode; the window's
        // remembered size is shown instead, or 0 x 0 while a request is pending.
        Platform_Size size = m_chosen == -1 ? (g_display_settings_pending ? Platform_Size{0, 0}
                                                                         : Get_Remembered_Window_Size())
                                            : Get_Display_Mode(m_chosen);
        char value[64];
        std::snprintf(value, sizeof(value), "%d x %d", size.width, size.height);
        Add_Line(screen, Menu_Text("menu_resolution"), value);
    }
    s32 m_chosen, m_applied;
};

class Screen_Mode_Option final : public Settings_Option {
public:
    Screen_Mode_Option() { m_chosen = m_applied = g_display_settings_pending ? g_requested_fullscreen : Is_Window_Fullscreen(); }
    void Update(Menu_Screen& screen, float x, bool selected) override
    {
        // The window's real state wins: when it differs from m_applied, both fields take it,
        // overwriting the player's choice.
        if (Is_Window_Fullscreen() != m_applied)
            m_chosen = m_applied = Is_Window_Fullscreen();
        if (selected) {
            const bool before = m_chosen;
            if (x > 0.1f && !m_chosen)
                m_chosen = true;
            else if (x < -0.1f && m_chosen)
                m_chosen = false;
            if (before != m_chosen)
                JQZ_LOG("Menu setting change: %s", Menu_Text("menu_screen_mode"));
        }
        Add_Line(screen, Menu_Text("menu_screen_mode"), Menu_Text(m_chosen ? "menu_full_screen" : "menu_windowed"));
    }
    bool m_chosen, m_applied;
};

// V-sync and rumble: a yes / no choice.
class Switch_Option final : public Settings_Option {
public:
    // One class serves two behaviours: with rumble set, a change acts at once on the controls;
    // without it, the choice is only kept until the screen's accept reads m_chosen.
    Switch_Option(const char* label, bool value, bool rumble) : m_label(label), m_chosen(value), m_applied(value), m_rumble(rumble) {}
    void Update(Menu_Screen& screen, float x, bool selected) override
    {
        if (selected && (x < -0.1f || x > 0.1f)) {
            const bool before = m_chosen;
            // Direction sets the value instead of flipping it: right is yes, left is no, so
            // holding one way is stable.
            m_chosen = x > 0.1f;
            if (!m_rumble) {
                JQZ_LOG("V-Sync Setting Changed: %s", m_chosen ? "on" : "off");
            } else if (before != m_chosen) {
                JQZ_LOG("Rumble Setting Changed: %s", m_chosen ? "on" : "off");
                if (m_chosen != m_applied) {
                    if (Game_Controls* controls = Controls())
                        controls->Set_Rumble_Enabled(m_chosen);
                    m_applied = m_chosen;
                }
                // Switching rumble on gives a short sample, so the player feels the effect of the
                // choice.
                if (m_chosen)
                    if (Game_Controls* controls = Controls())
                        controls->Trigger_Rumble_Both(1.0f, 0.25f);
            }
        }
        Add_Line(screen, Menu_Text(m_label), Menu_Text(m_chosen ? "yes" : "no"));
    }
    const char* m_label;
    bool m_chosen, m_applied;
    bool m_rumble;
};

class Quality_Option final : public Settings_Option {
public:
    void Update(Menu_Screen& screen, float x, bool selected) override
    {
        // Works on a local copy so that the views are refreshed only when the value really
        // changes. From medium (1), right gives 2 and left gives 0; from ultra (3), right changes
        // nothing and left gives 0.
        s32 quality = g_graphics_quality;
        // The menu toggles between low and high; medium and ultra only come from the settings file.
        if (selected && x > 0.1f && quality < 2)
            quality = 2;
        else if (selected && x < -0.1f && quality > 0)
            quality = 0;
        if (quality != g_graphics_quality) {
            g_graphics_quality = quality;
            if (View_Manager* views = Get_View_Manager())
                views->Refresh_View_Mode();
        }
        static const char* const names[] = {"menu_graphics_low", "menu_graphics_medium", "menu_graphics_high",
                                            "menu_graphics_ultra"};
        // The clamp keeps the index within the four names whatever the global holds.
        Add_Line(screen, Menu_Text("menu_graphics_quality"), Menu_Text(names[std::clamp(quality, 0, 3)]));
    }
};

// Changed volumes or gamma are saved on the way out, and the save screen returns to the options.
Screen_Change_Request Leave_Settings_Request()
{
    // Shared by the settings screen and its popup. The save screen replaces the caller instead of
    // being pushed on it, so its pop by name leads down to the options. Without a save object, or
    // with nothing changed, a plain pop is enough.
    const Save* save = Save::Instance();
    if (save && save->Options_Changed())
        return Make_Replace_Request(Create_Screen_Save_Modal(false, "Screen_Options").Get(), "",
                                    Screen_Change_Request::Fade_Out_In);
    return Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
}

bool g_gamma_ramp_failed_logged = false;

} // namespace

String Make_Volume_Bar(float value)
{
    // Adding 0.05 before cutting off rounds to the nearest tenth, so a value that repeated steps
    // left at 0.6999 still shows 7 cells: 0.7499 times 10 is cut to 7.
    const s32 level = std::min(std::max(s32((value + 0.05f) * 10.0f), 0), 10);
    String bar;
    for (s32 i = 0; i < 10; ++i) {
        // The first, middle and last cells have their own image pairs, the higher number being the
        // filled one. Level 7 gives 71, six times 73, twice 72, then 74.
        const s32 base = i == 0 ? 70 : i == 9 ? 74 : 72;
        const char* image = Font_Images::Get_Image_Text(base + (i < level ? 1 : 0));
        bar.Append(image ? image : "");
    }
    return bar;
}

// Maps the slider to an exponent from 0.8 to 1.2. The middle, 0.5, gives 1.0, which leaves the
// picture unchanged, and values outside 0 to 1 are clamped.
float Gamma_Exponent(float g) { return 0.8f + 0.40000004f * std::clamp(g, 0.0f, 1.0f); }

void Apply_Gamma(float g)
{
    SDL_Window* window = Get_Main_Window();
    if (!window)
        return;
    // SDL expects 256 entries for each colour channel; the same table is passed for all three, so
    // gamma does not tint the picture.
    Uint16 ramp[256];
    SDL_CalculateGammaRamp(Gamma_Exponent(g), ramp);
    // Many desktops (and every headless display) refuse gamma ramps: said once, for whoever wonders
    // why the setting shows nothing there.
    if (SDL_SetWindowGammaRamp(window, ramp, ramp, ramp) != 0 && !g_gamma_ramp_failed_logged) {
        g_gamma_ramp_failed_logged = true;
        JQZ_LOG_WARNING("Apply_Gamma: the window has no gamma ramp (%s)", SDL_GetError());
    }
}

Ref_Ptr<Menu_Screen> Create_Screen_Settings() { return Ref_Ptr<Menu_Screen>(new Screen_Settings); }

Screen_Settings::Screen_Settings() = default;
Screen_Settings::~Screen_Settings() = default;

void Screen_Settings::Enter()
{
    Menu_Screen::Enter();
    m_gui.Set_Page("Settings");
    Save* save = Save::Instance();
    Game_Controls* controls = Controls();
    // The order is fixed: Update_Logic casts entries 3, 4 and 5 to their concrete types without a
    // check, and Display uses the same indices for the button help. A line inserted before them
    // needs both places changed.
    m_options[0].Reset(new Volume_Option("menu_music_volume", save ? &save->Get_Music_Volume() : nullptr));
    m_options[1].Reset(new Volume_Option("menu_sfx_volume", save ? &save->Get_Sound_Volume() : nullptr));
    m_options[2].Reset(new Volume_Option("menu_gamma_control", save ? &save->Get_Gamma() : nullptr));
    m_options[3].Reset(new Resolution_Option);
    m_options[4].Reset(new Screen_Mode_Option);
    m_options[5].Reset(new Switch_Option("menu_vsync", g_requested_vsync, false));
    m_options[6].Reset(new Quality_Option);
    m_options[7].Reset(new Switch_Option("menu_rumble", controls && controls->Is_Rumble_Enabled(), true));
    if (const Menu_Layout_Box* box = Find_Menu_Layout_Box("Settings", "Gamma")) {
        const float corner0[2] = {box->left, box->top};
        const float corner1[2] = {box->right, box->bottom};
        Create_Menu_Layer_Quad(m_gamma_picture, 8, JQZ_Core_Dec_2005::Generate_MiniMD5("MENU_GAMMA_PIC"), corner0,
                               corner1, 0.0f, Menu_Quad_Render_Slot);
    }
    // Paused rumble is resumed while this page is open so that the switch's sample can be felt.
    // The flag lets Exit pause it again only if it was paused on entry.
    m_rumble_was_paused = controls && controls->Is_Rumble_Paused();
    if (m_rumble_was_paused)
        controls->Resume_Rumble();
}

void Screen_Settings::Exit()
{
    Menu_Screen::Exit();
    if (m_rumble_was_paused)
        if (Game_Controls* controls = Controls())
            controls->Pause_Rumble();
    m_gamma_picture.Reset();
}

void Screen_Settings::Update_Logic(float dt, Menu_Navigator& navigator)
{
    Menu_Screen::Update_Logic(dt, navigator);
    Begin_List("MenuSelection", true);
    const s32 selected = Get_Selected_Index();
    // Only the selected line gets the stick's direction; the others still run, because each adds
    // its own list entry.
    for (u32 i = 0; i < Option_Count; ++i)
        if (m_options[i])
            m_options[i]->Update(*this, s32(i) == selected ? navigator.Get_Direction_X() : 0.0f, s32(i) == selected);
    auto* resolution = static_cast<Resolution_Option*>(m_options[3].Get());
    auto* screen_mode = static_cast<Screen_Mode_Option*>(m_options[4].Get());
    auto* vsync = static_cast<Switch_Option*>(m_options[5].Get());
    if (Has_Change_Request() || !resolution || !screen_mode || !vsync)
        return;
    if (navigator.Accept_Pressed()) {
        // V-sync is handed over on each accept, while the pending flag is raised only for a new
        // resolution or screen mode. Setting the applied values along with the requests keeps back
        // from asking about choices already accepted.
        vsync->m_applied = vsync->m_chosen;
        g_requested_vsync = vsync->m_chosen;
        if (resolution->m_chosen != resolution->m_applied) {
            g_display_settings_pending = true;
            resolution->m_applied = resolution->m_chosen;
            g_requested_display_mode = resolution->m_chosen;
        }
        if (Is_Window_Fullscreen() != screen_mode->m_chosen) {
            g_display_settings_pending = true;
            screen_mode->m_applied = screen_mode->m_chosen;
            g_requested_fullscreen = screen_mode->m_chosen;
        }
        return;
    }
    if (!navigator.Back_Pressed())
        return;
    // Only an unaccepted resolution or screen mode brings up the question.
    if (screen_mode->m_applied == screen_mode->m_chosen && resolution->m_applied == resolution->m_chosen) {
        Set_Change_Request(Leave_Settings_Request(), true);
        return;
    }
    // The popup gets the three choices by value because it replaces this screen and cannot read
    // the option objects later.
    Ref_Ptr<Menu_Screen> popup(
        new Screen_Settings_Accept_Changes_Popup(resolution->m_chosen, vsync->m_chosen, screen_mode->m_chosen));
    Set_Change_Request(Make_Replace_Request(popup.Get(), "", Screen_Change_Request::Fade_Out_In), true);
}

void Screen_Settings::Display(float dt)
{
    Menu_Screen::Display(dt);
    if (Game_Controls* controls = Controls())
        controls->Update(dt);
    // The picture is a separate object from the page's texts, so it is given the page's alpha on
    // each display to fade with it.
    if (m_gamma_picture)
        m_gamma_picture->Set_Alpha(m_gui.Get_Own_Alpha());
    const s32 selected = Get_Selected_Index();
    // The display's lines take their change only on accept.
    const u64 select = selected >= 3 && selected <= 5 ? u64(Help_Select) : 0;
    m_gui.Draw_Button_Help(Help_Back | Help_Change | select, 8, -1, 1.0f, "ButtonHelp");
}

Screen_Settings_Accept_Changes_Popup::Screen_Settings_Accept_Changes_Popup(s32 mode, bool vsync, bool fullscreen)
    : Confirm_Popup("menu_screen_mode_popup_message"), m_mode(mode), m_vsync(vsync), m_fullscreen(fullscreen)
{
}

// No leaves the requested display globals as they are and pops; as the popup took the settings
// screen's place, that leads to the screen below. Yes does what accept would have done, then
// leaves by the same route as the settings screen, including the save when options changed.
void Screen_Settings_Accept_Changes_Popup::Make_Option_Request(Screen_Change_Request& out, s32 chosen)
{
    if (!Is_Yes(chosen)) {
        out = Make_Pop_Request("", Screen_Change_Request::Fade_Out_In);
        return;
    }
    g_display_settings_pending = true;
    g_requested_vsync = m_vsync;
    g_requested_display_mode = m_mode;
    g_requested_fullscreen = m_fullscreen;
    out = Leave_Settings_Request();
}
