// Arcade_Score: the clock runs while no cutscene holds the game.
#include "Menus/Arcade_Score.h"

#include <algorithm>
#include <climits>

void Arcade_Score::Update(float dt, bool cutscene_active)
{
    if (!cutscene_active)
        m_clock += dt;
}

void Arcade_Score::Reset()
{
    for (int i = 0; i < 2; ++i) {
        m_score[i] = 0;
        m_multiplier[i] = 1;
        m_multiplier_bar[i] = 0.0f;
    }
}

void Arcade_Score::Add_Score(JQZ_ORVO::u32 player, JQZ_ORVO::s32 points, JQZ_ORVO::s32, float, float, float,
                             bool apply_multiplier, bool)
{
    if (player >= 2)
        return;
    const long long multiplier = apply_multiplier ? static_cast<long long>(m_multiplier[player]) : 1;
    // Saturating sums: a script's points are untrusted.
    long long gained = 0;
    if (__builtin_mul_overflow(static_cast<long long>(points), multiplier, &gained))
        gained = points < 0 ? LLONG_MIN : LLONG_MAX;
    const unsigned long long score = m_score[player];
    if (gained >= 0) {
        const unsigned long long add = static_cast<unsigned long long>(gained);
        m_score[player] = score > ULLONG_MAX - add ? ULLONG_MAX : score + add;
    } else {
        const unsigned long long take = static_cast<unsigned long long>(-(gained + 1)) + 1;
        m_score[player] = score > take ? score - take : 0;
    }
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
    m_multiplier[player] = static_cast<JQZ_ORVO::u32>(std::clamp(value, 1, 10));
}

void Arcade_Score::Set_Multiplier_Bar(JQZ_ORVO::u32 player, float value)
{
    if (player < 2)
        m_multiplier_bar[player] = std::clamp(value, 0.0f, 1.0f);
}
