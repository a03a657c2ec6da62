// Menu_Navigator: key repeat over buttons and stick halves.
#include "Menu/Menu_Navigator.h"

#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Save.h"

#include <algorithm>
#include <cmath>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

constexpr float First_Repeat = 0.4f;
constexpr float Next_Repeat = 0.17f;

} // namespace

// Button and stick half share one timer, counted down after the firing test, so a repeat comes on
// the step after it drops below zero. With dt 0.15 a press fires and leaves 0.25, then 0.10, then
// -0.05; the fourth step fires and leaves 0.17 - 0.15 = 0.02.
bool Nav_Repeat::Step(Game_Controller& controller, float dt, float value, u32 control)
{
    bool fired = false;
    const bool held = controller.Is_Down(control);
    if (held && controller.Was_Pressed(control)) {
        fired = true;
        timer = First_Repeat;
    }
    if (std::fabs(value) > 0.5f && std::fabs(last_value) < 0.5f) {
        // Takes dt off here because this return skips the countdown below.
        timer = First_Repeat - dt;
        last_value = value;
        return true;
    }
    if (std::fabs(value) <= 0.5f && !held) {
        last_value = value;
        return fired;
    }
    if (timer < 0.0f) {
        fired = true;
        timer = Next_Repeat;
    }
    timer -= dt;
    last_value = value;
    return fired;
}

Menu_Navigator::Menu_Navigator()
{
    Create_Null_Controller(m_null_controller);
    Reset();
}

Menu_Navigator::~Menu_Navigator() = default;

void Menu_Navigator::Reset()
{
    m_player = -1;
    m_invited = false;
    m_x = 0.0f;
    m_y = 0.0f;
    // A zero last_value makes a stick still pushed past 0.5 count as a fresh push on the next
    // Update.
    for (Nav_Repeat& r : m_repeat)
        r = Nav_Repeat();
}

void Menu_Navigator::Set_Player(s32 player)
{
    // Reset also drops the invited flag, so that flag has to be set after the player.
    Reset();
    m_player = player;
}

Game_Controller& Menu_Navigator::Get_Controller()
{
    if (m_player >= 0) {
        // The override counts only while a player is set; with nobody, the null controller still
        // answers.
        if (m_override)
            return *m_override;
        s32 mapping = 0;
        if (Save* save = Save::Instance())
            mapping = save->Get_Controller_Mapping().Get();
        if (Game_Controller* controller = Get_Player_Controls(mapping, m_player))
            return *controller;
    }
    return *m_null_controller;
}

void Menu_Navigator::Update(float dt)
{
    if (m_player < 0) {
        Reset();
        return;
    }
    Game_Controller& c = Get_Controller();
    const float ax = c.Get_Value(Control_Axis_X);
    const float ay = c.Get_Value(Control_Axis_Y);
    // Clamping gives each half its own repeat: ax -0.8 feeds -0.8 to the left and 0 to the right.
    const bool left = m_repeat[0].Step(c, dt, std::clamp(ax, -1.0f, 0.0f), Control_Left);
    const bool right = m_repeat[1].Step(c, dt, std::clamp(ax, 0.0f, 1.0f), Control_Right);
    m_x = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    const bool down = m_repeat[2].Step(c, dt, std::clamp(ay, -1.0f, 0.0f), Control_Down);
    const bool up = m_repeat[3].Step(c, dt, std::clamp(ay, 0.0f, 1.0f), Control_Up);
    // Down is positive, unlike the stick axis, because the list index grows downwards.
    m_y = (down ? 1.0f : 0.0f) - (up ? 1.0f : 0.0f);
}

bool Menu_Navigator::Accept_Pressed() { return Get_Controller().Was_Pressed(Control_Accept); }

bool Menu_Navigator::Back_Pressed() { return Get_Controller().Was_Pressed(Control_Back); }

void Menu_Navigator::Set_Controller_Override(Game_Controller* controller) { m_override = controller; }
