// Arcade_Score: the clock, the rolling scores, the multipliers' pulse and the floating popups.
#include "Game/Arcade_Score.h"

#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "K_Olva/Vec3.h"
#include "Game/Overlay/Text_Color.h"
#include "System/Audio/Audio_Event.h"
#include "Util/Score_Text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using JQZ_ORVO::u32;

namespace {

// Whole seconds, held inside a range whose differences an int holds (a game without a time limit
// runs against the largest float; NaN counts as 0).
int Whole_Seconds(float seconds)
{
    // The two ends are 2,000,000,000 apart, just under the largest int, 2,147,483,647.
    constexpr float Most = 1.0e9f;
    // Written as a negated test so that NaN enters here too; it then fails the test below 0 and
    // gives 0.
    if (!(seconds > -Most))
        return seconds < 0.0f ? -int(Most) : 0;
    return seconds < Most ? int(std::trunc(seconds)) : int(Most);
}

// The roll's range hold: scores at opposite ends of the range would overflow their difference,
// and a step added to its start the sum; either is held at the end of the range it heads for.
JQZ_ORVO::s64 Held_Difference(JQZ_ORVO::s64 a, JQZ_ORVO::s64 b)
{
    JQZ_ORVO::s64 out = 0;
    // Only operands of opposite sign can overflow, so comparing them tells which end of the range
    // to hold.
    if (__builtin_sub_overflow(a, b, &out))
        return a > b ? LLONG_MAX : LLONG_MIN;
    return out;
}

JQZ_ORVO::s64 Held_Roll_Step(JQZ_ORVO::s64 start, float step)
{
    // 2^63 is the first float past the range.
    constexpr float Past_Range = 9.2233720e18f;
    // Converting a float of 2^63 or more to s64 is undefined, so such steps never reach the cast
    // below. A negative start still has an exact sum: from -5, a step of 2^63 ends at LLONG_MAX -
    // 4.
    if (step >= Past_Range)
        return start < 0 ? start - LLONG_MIN : LLONG_MAX;
    if (step <= -Past_Range)
        return start >= 0 ? start + LLONG_MIN : LLONG_MIN;
    JQZ_ORVO::s64 out = 0;
    if (__builtin_add_overflow(start, JQZ_ORVO::s64(step), &out))
        return step > 0.0f ? LLONG_MAX : LLONG_MIN;
    return out;
}

constexpr JQZ_ORVO::s32 Counter_Event = 11, Counter_End_Event = 12;
constexpr JQZ_ORVO::s32 Multiplier_Up_Event = 14, Multiplier_Down_Event = 15;
constexpr float Score_Colour[4] = {0.5f, 0.38f, 0.16f, 1.0f};

void Set_Colour(float out[4], float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// The index into Show_Popup's size table. Its bounds match Popup_Lifetime's and must change with
// them: for kinds other than 0 to 2, 9999 points give class 1, 10000 class 2 and 50000 class 3.
int Popup_Class(JQZ_ORVO::s32 kind, JQZ_ORVO::s64 points)
{
    if (kind >= 0 && kind <= 2)
        return 0;
    return points < 10000 ? 1 : (points < 50000 ? 2 : 3);
}
} // namespace

// Held to 2 because the per-player arrays have two entries; the count decides which players' texts
// and bars show.
Arcade_Score::Arcade_Score(u32 players, const Game_Manager* game) : m_players(std::min(players, 2u)), m_game(game) {}

Arcade_Score::~Arcade_Score() = default;

bool Arcade_Score::Is_Score_Game() const
{
    return m_game && (m_game->Is_Arcade() || m_game->Is_Challenge());
}

JQZ_ORVO::Vec2 Arcade_Score::Project(float x, float y) const
{
    const Level_Manager* levels = m_game ? m_game->Get_Level_Manager() : nullptr;
    return levels ? levels->Project_To_Screen(JQZ_ORVO::Vec3{x, y, 0.0f}) : JQZ_ORVO::Vec2{x, y};
}

JQZ_ORVO::u32 Arcade_Score::Local_Player() const
{
    const Player_Manager* players = m_game ? const_cast<Game_Manager*>(m_game)->Get_Player_Manager() : nullptr;
    return players ? players->Get_Local_Player_Index() : 0;
}

void Arcade_Score::Play_Sound(JQZ_ORVO::s32 event) { Audio_Event::Play(event); }

int Arcade_Score::Get_Seconds_Left() const
{
    // Whole seconds of each before subtracting: 90 s against 89.6 s played shows 0:01.
    return Whole_Seconds(Get_Time_Limit()) - Whole_Seconds(m_clock);
}

float Arcade_Score::Popup_Lifetime(JQZ_ORVO::s32 kind, JQZ_ORVO::s64 points)
{
    if (kind >= 0 && kind <= 2)
        return 1.0f;
    if (points < 10000)
        return 1.0f;
    return points < 50000 ? 1.5f : 4.0f;
}

// The order matters: the clock feeds the countdown sounds, the rolls and pulses feed Show, and
// popups are drawn before they age. A cutscene stops only the clock; rolls, pulses and popups run
// on.
void Arcade_Score::Update(float dt, bool cutscene_active)
{
    if (!cutscene_active)
        m_clock += dt;

    const int seconds = Get_Seconds_Left();
    // Only a drop in whole seconds counts as a tick. Since the previous value starts at 0, the
    // first update with time left just records it and stays silent.
    if (seconds < m_previous_seconds) {
        if (seconds == 0)
            Play_Sound(Counter_End_Event);
        else if (seconds > 0 && (seconds % 60 == 0 || seconds == 30 || seconds == 10 || seconds <= 5))
            Play_Sound(Counter_Event);
    }
    m_previous_seconds = seconds;

    for (JQZ_ORVO::u32 p = 0; p < 2; ++p) {
        m_roll_time[p] += dt;
        // The finished share of the roll: 0.4 s after a change gives 0.5, and 0.8 s gives 1.
        const float f = std::max(m_roll_time[p] * Roll_Rate, 0.0f);
        if (f >= 1.0f) {
            // The end of the roll copies the score itself, so no float rounding stays in the shown
            // value.
            m_displayed[p] = m_score[p];
        } else {
            // The difference is taken exactly and only then made a float: each score on its own
            // would lose its last digits as a float past 2^24 points.
            const float difference = float(Held_Difference(m_score[p], m_roll_start[p]));
            // A roll from 100 to 1100 has a difference of 1000, so at half way it shows 100 + 500
            // = 600.
            m_displayed[p] = Held_Roll_Step(m_roll_start[p], std::trunc(difference * f));
        }
        // Decays per update, not per second: from 1 it takes 80 updates to fall below 0.2, where
        // the bar stops being held full.
        m_pulse[p] *= 0.98f;
    }
    const bool shown = Is_Score_Game();
    if (shown)
        Show(dt, cutscene_active);
    else
        Hide_All();
    for (int i = 0; i < Max_Popups; ++i) {
        Popup& popup = m_popups[i];
        if (!popup.active)
            continue;
        if (shown)
            Show_Popup(popup, i);
        popup.age += dt;
        if (popup.age > Popup_Lifetime(popup.kind, popup.points))
            popup.active = false;
    }
    // Taken after ageing, so a popup that ran out in this update is hidden at once although its
    // text was just filled in.
    if (shown)
        for (int i = 0; i < Max_Popups; ++i)
            m_popup_text[i].visible = m_popups[i].active;
}

void Arcade_Score::Hide_All()
{
    m_time_text.visible = false;
    for (int p = 0; p < 2; ++p) {
        m_score_text[p].visible = m_multiplier_text[p].visible = false;
        m_bar[p] = Shown_Bar();
    }
    for (Shown_Text& popup : m_popup_text)
        popup.visible = false;
}

void Arcade_Score::Show(float dt, bool hidden)
{
    char text[Text_Chars];
    const int s = Get_Seconds_Left();
    const int magnitude = std::abs(s);
    // The sign is printed apart because -5 / 60 is 0 and would lose it: -5 shows as "-0:05", 125
    // as "2:05".
    std::snprintf(text, sizeof text, "%s%01d:%02d", s < 0 ? "-" : "", magnitude / 60, magnitude % 60);
    m_time_text.text = text;
    const Text_Color& time_colour = s < 0 ? Text_Color::Red : Text_Color::Default;
    Set_Colour(m_time_text.colour, time_colour.r, time_colour.g, time_colour.b, time_colour.a);
    m_time_text.visible = !hidden;

    for (u32 p = 0; p < 2; ++p) {
        const bool used = p < m_players;
        char score[32];
        m_score_text[p].text = Score_Text(score, m_displayed[p], false);
        Set_Colour(m_score_text[p].colour, Score_Colour[0], Score_Colour[1], Score_Colour[2], Score_Colour[3]);
        m_score_text[p].visible = used && !hidden;

        const float m = float(m_multiplier[p]);
        const float pulse = m_pulse[p];
        float r = 0.32f + 0.3f * pulse + 0.04f * m, g = 0.2f + 0.17f * pulse + 0.03f * m,
              b = 0.1f + 0.1f * pulse + 0.01f * m;
        // At multiplier 10 this gives 1.8 at rest and 2.4 at a full pulse, before the glow.
        float scale = 1.0f + 0.6f * pulse + 0.08f * m;
        if (m_multiplier[p] == 10) {
            // The top multiplier glows.
            m_glow_phase[p] += 8.0f * dt;
            // Brings the sine from -1 to 1 into 0 to 1, so the glow only ever adds to colour and
            // scale.
            const float o = (std::sin(m_glow_phase[p]) + 1.0f) / 2.0f;
            r += 0.1f * o;
            g += 0.1f * o;
            b += 0.1f * o;
            scale += 0.08f * o;
        } else {
            m_glow_phase[p] = 0.0f;
        }
        std::snprintf(text, sizeof text, "%ux", unsigned(m_multiplier[p]));
        m_multiplier_text[p].text = text;
        Set_Colour(m_multiplier_text[p].colour, r, g, b, 0.8f + 0.02f * m);
        m_multiplier_text[p].scale = scale;
        m_multiplier_text[p].visible = used && !hidden;

        Shown_Bar& bar = m_bar[p];
        // The pulse shows a full bar in place of the reported value. At multiplier 10 the bar then
        // disappears once the pulse has faded to 0.2.
        bar.fill = pulse > 0.2f ? 1.0f : m_multiplier_bar[p];
        bar.alpha = used && !hidden && (pulse > 0.2f || m_multiplier[p] < 10) ? 1.0f : 0.0f;
        bar.scale = 1.0f + 0.5f * pulse;
    }
}

void Arcade_Score::Show_Popup(Popup& popup, int i)
{
    const int c = Popup_Class(popup.kind, popup.points);
    // The share of its life the popup has used; the shortest lifetime is 1 s, so the divisor is
    // never 0.
    const float u = popup.age / Popup_Lifetime(popup.kind, popup.points);
    // Opacity rises from 0 to 1 over the first fifth, holds until 0.6 and falls back to 0 at the
    // end; at 0.8 it is 0.5. It also swells the size a little.
    float e = 1.0f;
    if (u < 0.2f)
        e = 5.0f * u;
    else if (u > 0.6f)
        e = 1.0f - (u - 0.6f) * 2.5f;
    Shown_Text& shown = m_popup_text[i];
    // These offsets are in world units, before projection; the drift added below is in the units
    // Project returns.
    JQZ_ORVO::Vec2 at = Project(popup.x - 0.2f + 0.6f * popup.direction, popup.y + 1.0f);
    at.x += 0.1f * popup.direction * u;
    at.y += 0.2f * u;
    shown.position = at;
    const float class_size[4] = {0.8f, 1.0f, 1.5f, 2.5f};
    shown.scale = class_size[c] * (0.08f + 0.04f * e);
    if (c == 1)
        Set_Colour(shown.colour, 0.5f, 0.5f, 0.5f, e);
    else if (c == 3)
        Set_Colour(shown.colour, 0.5f, 0.0f, 0.0f, e);
    else
        Set_Colour(shown.colour, 0.5f, 0.38f, 0.16f, e);
    char points[32];
    Score_Text(points, popup.points, false);
    shown.text.assign(points, std::min<size_t>(std::char_traits<char>::length(points), Popup_Chars - 1));
}

// Leaves the clock, the time limit and the shown texts alone; the texts follow at the next Update.
void Arcade_Score::Reset()
{
    m_previous_seconds = 0;
    for (Popup& popup : m_popups)
        popup = Popup();
    for (int i = 0; i < 2; ++i) {
        m_roll_start[i] = m_displayed[i] = 0;
        // Far beyond the 0.8 s of a roll, so the roll counts as finished and the score shows
        // directly.
        m_roll_time[i] = 9999.0f;
        m_pulse[i] = 0.0f;
        m_score[i] = 0;
        m_multiplier[i] = 1;
        m_multiplier_bar[i] = 0.0f;
    }
}

void Arcade_Score::Add_Score(JQZ_ORVO::u32 player, JQZ_ORVO::s32 points, JQZ_ORVO::s32 kind, float x, float y,
                             float direction, bool apply_multiplier, bool show_popup)
{
    if (player >= 2 || !Is_Score_Game())
        return;
    const long long multiplier = apply_multiplier ? static_cast<long long>(m_multiplier[player]) : 1;
    // The product is taken in 64 bits and held to the 32-bit range the points travel in: a
    // script's points are untrusted, and a 32-bit product would wrap.
    const long long gained =
        std::clamp(static_cast<long long>(points) * multiplier, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX));
    if (show_popup) {
        Popup* slot = nullptr;
        for (Popup& popup : m_popups)
            if (!popup.active) {
                slot = &popup;
                break;
            }
        // With all slots taken the oldest popup gives way; among equal ages the lowest slot does.
        if (!slot) {
            slot = &m_popups[0];
            for (Popup& popup : m_popups)
                if (popup.age > slot->age)
                    slot = &popup;
        }
        *slot = {true, 0.0f, x, y, gained, direction > 0.0f ? 1.0f : -1.0f, kind};
    }
    // Penalties take the score below 0; it stops at the ends of its range instead of wrapping.
    const long long score = m_score[player];
    // The limit is moved to the other side of the comparison so that the test cannot overflow
    // itself.
    if (gained >= 0)
        m_score[player] = score > LLONG_MAX - gained ? LLONG_MAX : score + gained;
    else
        m_score[player] = score < LLONG_MIN - gained ? LLONG_MIN : score + gained;
    // The new roll starts from the value on screen, so points won in mid-roll cause no jump:
    // showing 600 on the way to 1100, 500 more points roll it from 600 to 1600.
    m_roll_start[player] = m_displayed[player];
    m_roll_time[player] = 0.0f;
}

void Arcade_Score::Change_Multiplier(JQZ_ORVO::u32 player, JQZ_ORVO::u32 reason)
{
    if (player >= 2 || !Is_Score_Game())
        return;
    // Signed, so that 3 - 10 gives -7 and is clamped to 1; unsigned it would wrap to a huge value
    // and end at 10. Reasons above 6 change nothing.
    int value = static_cast<int>(m_multiplier[player]);
    if (reason <= 4)
        value += 1;
    else if (reason == 5)
        value -= 1;
    else if (reason == 6)
        value -= 10;
    const int old = static_cast<int>(m_multiplier[player]);
    const int now = std::clamp(value, 1, 10);
    m_multiplier[player] = static_cast<JQZ_ORVO::u32>(now);
    // Compared after clamping, so a gain at 10 or a loss at 1 gives neither pulse nor sound.
    if (now > old)
        m_pulse[player] = 1.0f;
    // The partner's multiplier changes are heard on his own machine only.
    if (player == Local_Player() && now != old)
        Play_Sound(now > old ? Multiplier_Up_Event : Multiplier_Down_Event);
}

void Arcade_Score::Set_Multiplier_Bar(JQZ_ORVO::u32 player, float value)
{
    if (player < 2 && Is_Score_Game())
        m_multiplier_bar[player] = std::clamp(value, 0.0f, 1.0f);
}
