// Screen_Settings: volumes, gamma, the display mode, V-sync, graphics quality and rumble.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Screens/Front/Screen_Load.h"
#include "Scenery/Screen_Quad.h"

/// One line of the settings list: updates its value from the navigator and adds its line.
class Settings_Option {
public:
    virtual ~Settings_Option() = default;
    /// x (the navigator's horizontal direction) is given to the selected option only.
    virtual void Update(Menu_Screen& screen, float x, bool selected) = 0;
};

/// Volumes and gamma apply at once and are saved on leaving (through the save screen when they
/// changed); display changes apply only through accept, or through the accept popup on leaving.
class Screen_Settings : public Menu_Screen {
public:
    static constexpr JQZ_ORVO::u32 Option_Count = 8;

    Screen_Settings();
    ~Screen_Settings() override;
    const char* Get_Name() const override { return "Screen_Settings"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

private:
    bool m_rumble_was_paused = false;
    JQZ_ORVO::Owner_Ptr<Settings_Option> m_options[Option_Count];
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_gamma_picture;
};

/// Asks whether the display changes chosen on the settings screen are to be made.
class Screen_Settings_Accept_Changes_Popup final : public Confirm_Popup {
public:
    Screen_Settings_Accept_Changes_Popup(JQZ_ORVO::s32 mode, bool vsync, bool fullscreen);
    const char* Get_Name() const override { return "Screen_Settings_Accept_Changes_Popup"; }
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;

private:
    JQZ_ORVO::s32 m_mode;
    bool m_vsync;
    bool m_fullscreen;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Settings();
/// The volume bar of value: ten font images, the first int((value + 0.05) * 10) filled.
JQZ_ORVO::String Make_Volume_Bar(float value);
/// The exponent the gamma setting g (clamped to [0, 1]) gives the screen: 0.8 + 0.4 g.
float Gamma_Exponent(float g);
/// Sets the window's gamma ramp for setting g (a window that refuses it is logged once).
void Apply_Gamma(float g);
