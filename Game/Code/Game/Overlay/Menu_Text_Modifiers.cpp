// The menus' character modifiers.
#include "Game/Overlay/Menu_Text_Modifiers.h"

#include "Game/Overlay/Text_Color.h"

#include <algorithm>
#include <cmath>

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;

namespace {

constexpr float Modifier_Pi = 3.14159265358979f;
constexpr u32 First_Button_Glyph = 60000;

} // namespace

float Menu_Pulse(float t)
{
    // The shifted cosine is a sine with a period of 1: 0.5 at t = 0, 1 at 0.25, 0 at 0.75.
    return std::clamp((std::cos(2.0f * Modifier_Pi * t - Modifier_Pi / 2.0f) + 1.0f) / 2.0f, 0.0f, 1.0f);
}

void Scale_Glyph_Quad(Vec2 corners[4], const float rect[4], float sx, float sy)
{
    const float cx = (corners[0].x + corners[3].x) * 0.5f;
    const float py = rect[1] + 0.28f * (rect[3] - rect[1]);
    for (u32 i = 0; i < 4; ++i) {
        corners[i].x = cx + (corners[i].x - cx) * sx;
        corners[i].y = py + (corners[i].y - py) * sy;
    }
}

// --- List_Entry_Modifier ---

void List_Entry_Modifier::Update(float dt)
{
    // At the rates set by Set_State, lighting up takes a third of a second and fading half a
    // second.
    m_highlight = std::clamp(m_highlight + m_rate * dt, 0.0f, 1.0f);
    m_time += dt;
}

void List_Entry_Modifier::Set_State(bool enabled, bool active, bool selected)
{
    // The pulse restarts only on the change to selected, so repeating the same state does not
    // disturb it.
    if (!m_selected && selected)
        m_time = 0.0f;
    m_enabled = enabled;
    m_active = active;
    m_selected = selected;
    m_rate = selected ? 3.0f : -2.0f;
    if (!enabled) {
        // A disabled line never lights up.
        m_highlight = 0.0f;
        // With a negative rate the clamp in Update holds the highlight at 0 until the state is set
        // again.
        m_rate = -99999.0f;
    }
}

void List_Entry_Modifier::Modify(u32, Vec2 corners[4], float colour[4], u32, s32, const float rect[4])
{
    const Text_Color& low = m_enabled ? Text_Color::Enabled_Dim : Text_Color::Disabled_Dim;
    const Text_Color& high = m_enabled ? Text_Color::Gold : Text_Color::Disabled_Lit;
    const float h = m_highlight;
    float c[4] = {low.r + (high.r - low.r) * h, low.g + (high.g - low.g) * h, low.b + (high.b - low.b) * h,
                  low.a + (high.a - low.a) * h};
    if (m_active && m_selected) {
        // The factor runs from 0.9 to 1.2 and starts at 1.05 on selection; it scales alpha along
        // with the colour.
        const float k = 0.9f + 0.3f * Menu_Pulse(m_time);
        for (float& v : c)
            v *= k;
    }
    colour[0] = c[0];
    colour[1] = c[1];
    colour[2] = c[2];
    // The colour is replaced but the incoming alpha is multiplied, so a fade applied to the text
    // survives.
    colour[3] = c[3] * colour[3];
    // A fully lit glyph is 1.23 times as wide and 1.33 times as high; an inactive list keeps its
    // glyph sizes.
    if (m_active)
        Scale_Glyph_Quad(corners, rect, 1.0f + 0.23f * h, 1.0f + 0.33f * h);
}

// --- Pulse_Modifier ---

void Pulse_Modifier::Modify(u32, Vec2 corners[4], float colour[4], u32, s32, const float rect[4])
{
    const float k = 0.9f + 0.3f * Menu_Pulse(m_time);
    colour[0] = Text_Color::Gold.r * k;
    colour[1] = Text_Color::Gold.g * k;
    colour[2] = Text_Color::Gold.b * k;
    colour[3] = k * colour[3];
    Scale_Glyph_Quad(corners, rect, 1.15f, 1.15f);
}

// --- Grow_Pulse_Modifier ---

void Grow_Pulse_Modifier::Modify(u32, Vec2 corners[4], float[4], u32, s32, const float rect[4])
{
    // The first factor grows the glyph from nothing in half a second; the second swings between
    // 0.8 and 1.3 about once a second.
    const float s = std::clamp(2.0f * m_time, 0.0f, 1.0f) *
                    (0.8f + 0.5f * std::clamp((std::cos(6.0f * m_time) + 1.0f) / 2.0f, 0.0f, 1.0f));
    Scale_Glyph_Quad(corners, rect, s, s);
}

// --- Wave_Modifier ---

void Wave_Modifier::Update(float dt)
{
    // The wave stands still during the pause, then advances 7 characters a second.
    if (m_delay > 0.0f)
        m_delay -= dt;
    else
        m_position += 7.0f * dt;
}

void Wave_Modifier::Modify(u32 code, Vec2 corners[4], float colour[4], u32 index, s32 word_chars, const float rect[4])
{
    // Colouring comes before the pause check, so the text stays gold between waves, while codes
    // from 60000 up keep their own colour.
    if (code < First_Button_Glyph) {
        colour[0] = Text_Color::Gold.r;
        colour[1] = Text_Color::Gold.g;
        colour[2] = Text_Color::Gold.b;
    }
    if (m_delay > 0.0f)
        return;
    // The extra 7 lets the wave leave the last character before restarting. The glyph that notices
    // this resets the shared state, and those after it stop at the pause check above.
    if (m_position > float(word_chars) + 7.0f) {
        m_position = 0.0f;
        m_delay = 1.5f;
        return;
    }
    // Each character's swell lasts 7 positions. For index 3 it peaks at position 6.5, where f =
    // 0.5 and w = 1 give a 1.1 scale, and it ends at position 10.
    const float f = std::clamp((m_position - float(index)) / 7.0f, 0.0f, 1.0f);
    if (f == 0.0f)
        return;
    const float w = std::sin(Modifier_Pi * f);
    for (u32 i = 0; i < 3; ++i)
        colour[i] = std::min(colour[i] + 0.05f * w, 1.0f);
    Scale_Glyph_Quad(corners, rect, 1.0f + 0.1f * w, 1.0f + 0.1f * w);
}

// --- Typewriter_Modifier ---

void Typewriter_Modifier::Modify(u32 code, Vec2[4], float colour[4], u32 index, s32, const float[4])
{
    // The fading edge is 14 characters wide. At position 20, index 6 is fully visible, index 13
    // has half its alpha and index 20 is still hidden.
    const float f = std::clamp((float(index) - (m_position - 14.0f)) / 14.0f, 0.0f, 1.0f);
    colour[3] *= 1.0f - f;
    if (code > First_Button_Glyph) {
        colour[0] = Text_Color::Default.r;
        colour[1] = Text_Color::Default.g;
        colour[2] = Text_Color::Default.b;
    }
}

Ref_Ptr<List_Entry_Modifier> Create_List_Entry_Modifier() { return Ref_Ptr<List_Entry_Modifier>(new List_Entry_Modifier); }
Ref_Ptr<Pulse_Modifier> Create_Pulse_Modifier() { return Ref_Ptr<Pulse_Modifier>(new Pulse_Modifier); }
Ref_Ptr<Grow_Pulse_Modifier> Create_Grow_Pulse_Modifier() { return Ref_Ptr<Grow_Pulse_Modifier>(new Grow_Pulse_Modifier); }
Ref_Ptr<Wave_Modifier> Create_Wave_Modifier() { return Ref_Ptr<Wave_Modifier>(new Wave_Modifier); }
Ref_Ptr<Typewriter_Modifier> Create_Typewriter_Modifier() { return Ref_Ptr<Typewriter_Modifier>(new Typewriter_Modifier); }
