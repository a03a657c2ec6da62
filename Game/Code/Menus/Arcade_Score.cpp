// Arcade_Score: the clock runs while no cutscene holds the game.
#include "Menus/Arcade_Score.h"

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
    }
}
