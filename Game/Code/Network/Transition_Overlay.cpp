// Transition_Overlay: effect timing; the movie that draws it joins with the Flash movies.
#include "Network/Transition_Overlay.h"

namespace {
// Keeps one countdown per effect: Start_Effect sets it, Update lowers it, and Is_Running looks for
// one still above zero. The newest overlay built is the one Get_Transition_Overlay returns.
Transition_Overlay* g_overlay = nullptr;
} // namespace

Transition_Overlay::Transition_Overlay() { g_overlay = this; }

Transition_Overlay::~Transition_Overlay()
{
    // An older overlay destroyed after a newer one was built must leave the newer one's pointer
    // alone.
    if (g_overlay == this)
        g_overlay = nullptr;
}

float Transition_Overlay::Start_Effect(int effect, bool, bool instant)
{
    if (effect < 0 || effect >= Effect_Count)
        return 0.0f;
    const float seconds = instant ? 0.0f : (effect == 4 ? 2.0f : 1.0f);
    m_left[effect] = seconds;
    return seconds;
}

void Transition_Overlay::Reset_All()
{
    for (float& left : m_left)
        left = 0.0f;
}

void Transition_Overlay::Update(float dt)
{
    // Stops at zero: 0.3 left with a dt of 0.5 gives 0, not -0.2.
    for (float& left : m_left)
        left = left > dt ? left - dt : 0.0f;
}

bool Transition_Overlay::Is_Running() const
{
    for (float left : m_left)
        if (left > 0.0f)
            return true;
    return false;
}

Transition_Overlay* Get_Transition_Overlay() { return g_overlay; }

void Create_Transition_Overlay(JQZ_ORVO::Owner_Ptr<Transition_Overlay>& out) { out.Reset(new Transition_Overlay); }
