// Screen_Controls: the button layout of the control preset in use, and the switch between presets.
#pragma once

#include "Menu/Menu_Screen.h"

#include <string>

/// The switch control moves to the other preset at once; the choice is saved when the screen
/// closes. A controller plugged in or out closes the screen (its layout no longer fits).
class Screen_Controls : public Menu_Screen {
public:
    /// Control that switches the preset.
    static constexpr JQZ_ORVO::u32 Control_Switch_Preset = 53;

    explicit Screen_Controls(bool pad_layout) : m_pad_layout(pad_layout) {}
    const char* Get_Name() const override { return "Screen_Controls"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    /// The pad's layout (else the keyboard's), chosen when the screen was made.
    bool Has_Pad_Layout() const { return m_pad_layout; }

private:
    bool m_preset_changed = false;
    bool m_connected = false;
    bool m_pad_layout;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Controls(bool pad_layout);
/// The label of the button so named in the layout: the action the preset puts on it; empty when it
/// has no action.
std::string Controls_Label(JQZ_ORVO::s32 preset, const char* button_name, bool pad_layout);
