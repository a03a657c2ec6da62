// Arcade_Score: the clock, the rolling scores, the multipliers' pulse and the floating popups.
#include "Menus/Arcade_Score.h"

#include "System/Audio/Audio_Event.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr JQZ_ORVO::s32 Counter_Event = 11, Counter_End_Event = 12;
constexpr JQZ_ORVO::s32 Multiplier_Up_Event = 14, Multiplier_Down_Event = 15;
} // namespace

int Arcade_Score::Get_Seconds_Left() const
{
    // Whole seconds of each before subtracting: 90 s against 89.6 s played shows 0:01.
    return int(std::trunc(Get_Time_Limit())) - int(std::trunc(m_clock));
}

// Kinds 0 to 2 last one second whatever they are worth. For other kinds the points decide: 9999
// gives 1 s, 10000 gives 1.5 s and 50000 gives 4 s.
float Arcade_Score::Popup_Lifetime(JQZ_ORVO::s32 kind, JQZ_ORVO::s64 points)
{
    if (kind >= 0 && kind <= 2)
        return 1.0f;
    if (points < 10000)
        return 1.0f;
    return points < 50000 ? 1.5f : 4.0f;
}

void Arcade_Score::Update(float dt, bool cutscene_active)
{
    if (!cutscene_active)
        m_clock += dt;

    const int seconds = Get_Seconds_Left();
    // Sounds only when the whole-second count drops, so the many steps within one second don't
    // repeat it. Cues fall on full minutes, 30, 10 and 5 to 1, with a separate event at 0.
    if (seconds < m_previous_seconds) {
        if (seconds == 0)
            Audio_Event::Play(Counter_End_Event);
        else if (seconds > 0 && (seconds % 60 == 0 || seconds == 30 || seconds == 10 || seconds <= 5))
            Audio_Event::Play(Counter_Event);
    }
    m_previous_seconds = seconds;

    for (JQZ_ORVO::u32 p = 0; p < 2; ++p) {
        m_roll_time[p] += dt;
        const float f = std::max(m_roll_time[p] / Roll_Seconds, 0.0f);
        if (f >= 1.0f) {
            m_displayed[p] = m_score[p];
        } else {
            // The difference is taken in double because a score that fell would wrap in unsigned
            // arithmetic. Rolling from 400 to 100 shows 250 at f = 0.5.
            const double difference = double(m_score[p]) - double(m_roll_start[p]);
            m_displayed[p] = JQZ_ORVO::u64(std::max(0.0, double(m_roll_start[p]) + std::trunc(difference * f)));
        }
        // Decays by a factor per call: 1.0 becomes 0.98, then about 0.96.
        m_pulse[p] *= 0.98f;
    }
    for (Popup& popup : m_popups) {
        if (!popup.active)
            continue;
        popup.age += dt;
        if (popup.age > Popup_Lifetime(popup.kind, popup.points))
            popup.active = false;
    }
}

void Arcade_Score::Reset()
{
    m_previous_seconds = 0;
    for (Popup& popup : m_popups)
        popup = Popup();
    for (int i = 0; i < 2; ++i) {
        m_roll_start[i] = m_displayed[i] = 0;
        // A roll time far in the past makes the next Update show the score at once instead of
        // rolling. Likewise, a previous count of 0 keeps the first Update silent, as no time left
        // above 0 counts as a drop.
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
    if (player >= 2)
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
        // With every slot active, the oldest popup gives way; on equal ages the earlier slot is
        // taken.
        if (!slot) {
            slot = &m_popups[0];
            for (Popup& popup : m_popups)
                if (popup.age > slot->age)
                    slot = &popup;
        }
        *slot = {true, 0.0f, x, y, gained, direction > 0.0f ? 1.0f : -1.0f, kind};
    }
    const unsigned long long score = m_score[player];
    if (gained >= 0) {
        const unsigned long long add = static_cast<unsigned long long>(gained);
        // Compares against the room left before adding, so the sum stops at ULLONG_MAX instead of
        // wrapping.
        m_score[player] = score > ULLONG_MAX - add ? ULLONG_MAX : score + add;
    } else {
        // Turns the loss into an unsigned amount: -500 gives 499 + 1 = 500. A loss larger than the
        // score leaves 0.
        const unsigned long long take = static_cast<unsigned long long>(-(gained + 1)) + 1;
        m_score[player] = score > take ? score - take : 0;
    }
    // The new roll starts from the number on screen, so points arriving in mid-roll don't make the
    // display jump.
    m_roll_start[player] = m_displayed[player];
    m_roll_time[player] = 0.0f;
}

void Arcade_Score::Change_Multiplier(JQZ_ORVO::u32 player, JQZ_ORVO::u32 reason)
{
    if (player >= 2)
        return;
    int value = static_cast<int>(m_multiplier[player]);
    if (reason <= 4)
        value += 1;
    else if (reason == 5)
        value -= 1;
    else if (reason == 6)
        value -= 10;
    const int old = static_cast<int>(m_multiplier[player]);
    // Comparing the clamped value with the old one keeps a change at the limit silent: at 10, one
    // more gives 11, held to 10, with no pulse or sound. From 4, reason 6 gives -6, held to 1.
    const int now = std::clamp(value, 1, 10);
    m_multiplier[player] = static_cast<JQZ_ORVO::u32>(now);
    if (now > old) {
        m_pulse[player] = 1.0f;
        Audio_Event::Play(Multiplier_Up_Event);
    } else if (now < old) {
        Audio_Event::Play(Multiplier_Down_Event);
    }
}

void Arcade_Score::Set_Multiplier_Bar(JQZ_ORVO::u32 player, float value)
{
    if (player < 2)
        m_multiplier_bar[player] = std::clamp(value, 0.0f, 1.0f);
}
