// Transitions_Movie: runs of the six overlays and the quad that shows them.
#include "Flash/Movies/Transitions_Movie.h"

#include "Core/MiniMD5.h"
#include "Menu/Menu_Layers.h"
#include "Scenery/Screen_Quad.h"

#include <algorithm>
#include <cstring>

namespace {
/// The top menu layer: a transition covers the menus as well.
constexpr int Transition_View = 10;
} // namespace

Transitions_Movie::~Transitions_Movie() = default;

void Transitions_Movie::Report(int index, State state)
{
    Movie_Value args[2];
    args[0].number = index;
    args[1].number = state;
    Call_External("overlayStatus", args, 2);
}

bool Transitions_Movie::On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string*)
{
    if (std::strcmp(path, "_root.initialize") == 0)
        return count == 0;
    if (std::strcmp(path, "_root.initiateOverlay") != 0 || !Args_Match(args, count, "nnn"))
        return false;
    const double index_value = args[0].number;
    if (!(index_value >= 0.0 && index_value < Overlay_Count))
        return false;
    const int index = int(index_value);
    const float direction = args[1].number < 0.0 ? -1.0f : 1.0f;
    m_direction[index] = direction;
    if (args[2].number != 0.0) {
        m_running[index] = false;
        m_cover[index] = direction < 0.0f ? 1.0f : 0.0f;
        Report(index, direction < 0.0f ? Covered : Clear);
    } else {
        m_running[index] = true;
        Report(index, Running);
    }
    return true;
}

void Transitions_Movie::On_Advance(float dt)
{
    for (int i = 0; i < Overlay_Count; ++i) {
        if (!m_running[i])
            continue;
        const float step = std::max(dt, 0.0f) / Run_Seconds(i);
        m_cover[i] = std::clamp(m_cover[i] - m_direction[i] * step, 0.0f, 1.0f);
        const bool done = m_direction[i] < 0.0f ? m_cover[i] >= 1.0f : m_cover[i] <= 0.0f;
        if (done) {
            m_running[i] = false;
            Report(i, m_direction[i] < 0.0f ? Covered : Clear);
        }
    }
}

void Transitions_Movie::Present(bool shown)
{
    float cover = 0.0f;
    for (float c : m_cover)
        cover = std::max(cover, c);
    if (!m_quad && shown && cover > 0.0f)
        Create_Menu_Layer_Full_Screen_Quad(m_quad, Transition_View, JQZ_Core_Dec_2005::Generate_MiniMD5("BLACK"), 0.0f,
                                           Menu_Quad_Render_Slot + 2);
    if (m_quad)
        m_quad->Set_Alpha(shown ? cover : 0.0f);
}
