// Hud_Counter: the envelopes of a counter's fade and swell, and its icon and text.
#include "Game/Hud/Hud_Counter.h"

#include "Game/Hud/Hud_Text.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Game/Overlay/Text_Color.h"
#include "Render/Font_Object.h"
#include "Scenery/Screen_Quad.h"

#include <algorithm>
#include <cstdio>

using JQZ_ORVO::u32;

namespace {
/// The coin icon's texture id.
constexpr u32 Coin_Icon_Key = 0xBB1A917B;
} // namespace

// Rising starts from the current value, so a restart in mid-fade continues without a jump. The
// value itself moves only at the next Advance.
void Hud_Envelope::Restart(float to_peak, float to_end, float rise_seconds, float hold_seconds, float fall_seconds)
{
    start = current;
    peak = to_peak;
    end = to_end;
    rise = rise_seconds;
    hold = hold_seconds;
    fall = fall_seconds;
    phase = Rising;
    time = 0.0f;
}

// One call can pass through several phases. With rise 0.1, hold 0.1, fall 0.2 from 1 over 1.5 to
// 1, a step of 0.15 ends the rise and is 0.05 into the hold; another 0.1 is 0.05 into the fall, at
// 1.375.
void Hud_Envelope::Advance(float dt)
{
    if (phase == Stopped)
        return;
    time += dt;
    if (phase == Rising) {
        current = rise > 0.0f ? start + (peak - start) * std::min(time, rise) / rise : peak;
        if (time < rise)
            return;
        time -= rise;
        // Phases of zero length are skipped, which also keeps the fall from dividing by zero.
        // Without a fall the value stays at its peak.
        phase = hold > 0.0f ? Holding : (fall > 0.0f ? Falling : Stopped);
    }
    if (phase == Holding) {
        current = peak;
        if (time < hold)
            return;
        time -= hold;
        phase = fall > 0.0f ? Falling : Stopped;
    }
    if (phase == Falling) {
        current = peak + (end - peak) * std::min(time, fall) / fall;
        if (time < fall)
            return;
        phase = Stopped;
    }
    time = 0.0f;
}

Hud_Counter::Hud_Counter(const char* icon_box, const char* text_box) : m_icon_box(icon_box), m_text_box(text_box)
{
    // The swell restarts only when the count changes, so an unchanged count shown with emphasis
    // needs full size from the start.
    m_scale.current = 1.0f;
    Make_Drawing();
}

void Hud_Counter::Make_Drawing()
{
    // The HUD may come before the menus' layer is there: it tries again at a later update.
    if (m_drawing_made || !Hud_Text::Has_Layer())
        return;
    // Set before the lookups, so a box missing from the layout is not searched for again.
    m_drawing_made = true;
    m_has_box = Hud_Text::Copy_Box("InGame", m_text_box, m_box);
    Menu_Layout_Box icon;
    if (Hud_Text::Copy_Box("InGame", m_icon_box, icon)) {
        m_icon_x = (icon.left + icon.right) / 2;
        m_icon_y = (icon.top + icon.bottom) / 2;
        Hud_Text::Create_Quad(m_icon, Coin_Icon_Key, icon, true, Menu_Quad_Render_Slot);
    }
    if (m_has_box)
        Hud_Text::Create_Text(m_text_object, Max_Chars);
}

Hud_Counter::~Hud_Counter() = default;

// Emphasised restarts the fade on every update, so the counter stays up and begins to fade about
// 4.2 seconds after the emphasis ends.
void Hud_Counter::Update(Mode mode, u32 value, float dt)
{
    Make_Drawing();
    // m_value is taken over only when the counter is triggered, so a change made while Hidden
    // still shows at the first On_Change update.
    const bool changed = value != m_value;
    if (mode == Emphasised || (mode == On_Change && changed)) {
        char text[Max_Chars];
        std::snprintf(text, sizeof text, "%u", value);
        m_text = text;
        m_alpha.Restart(1.0f, 0.0f, 0.2f, 4.0f, 0.2f);
        if (changed)
            m_scale.Restart(1.5f, 1.0f, 0.1f, 0.1f, 0.2f);
        m_value = value;
    }
    // The envelopes run on while the counter is hidden, so a fade can finish unseen.
    m_alpha.Advance(dt);
    m_scale.Advance(dt);

    m_drawn = mode != Hidden && m_alpha.current >= 0.001f;
    if (!m_drawn) {
        if (m_text_object)
            m_text_object->Set_Visible(false);
        if (m_icon)
            m_icon->Set_Alpha(0.0f);
        return;
    }
    if (m_text_object) {
        const Text_Color& c = Text_Color::Default;
        const float colour[4] = {c.r, c.g, c.b, c.a * m_alpha.current};
        m_text_object->Set_Visible(true);
        Layout_Text_In_Box(*m_text_object, m_box, m_text.c_str(), colour, nullptr, 0.0f, false, 1.0f, nullptr,
                           nullptr);
    }
    if (m_icon) {
        m_icon->Set_Alpha(m_alpha.current);
        Hud_Text::Place_Quad(*m_icon, m_icon_x, m_icon_y, m_scale.current);
    }
}
