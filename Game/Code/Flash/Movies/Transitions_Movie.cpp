// Transitions_Movie: runs of the six overlays and the quad that shows them.
#include "Flash/Movies/Transitions_Movie.h"

#include "Core/MiniMD5.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Scenery/Screen_Quad.h"

#include <algorithm>
#include <cstring>

namespace {
/// The transitions' movie layer is drawn right after the first menu layer (the HUD's) and under
/// the others: a transition covers the game and its HUD, while the loading overlay and the menus
/// show over it.
constexpr int Transition_View = 6;
/// Above the HUD's quads and texts in that layer.
constexpr JQZ_ORVO::u32 Transition_Render_Slot = 16;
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
    // Accepted only without arguments, and it changes nothing: covers and runs stay as they are.
    if (std::strcmp(path, "_root.initialize") == 0)
        return count == 0;
    if (std::strcmp(path, "_root.initiateOverlay") != 0 || !Args_Match(args, count, "nnn"))
        return false;
    const double index_value = args[0].number;
    // Tested before the cast and in negated form, so NaN is refused along with -0.5 and 6; a
    // fraction such as 5.9 passes and becomes 5.
    if (!(index_value >= 0.0 && index_value < Overlay_Count))
        return false;
    const int index = int(index_value);
    // Only the sign counts, so zero uncovers just like +1.
    const float direction = args[1].number < 0.0 ? -1.0f : 1.0f;
    m_direction[index] = direction;
    // An instant change jumps to the end and reports only that end state, without Running first.
    if (args[2].number != 0.0) {
        m_running[index] = false;
        m_cover[index] = direction < 0.0f ? 1.0f : 0.0f;
        Report(index, direction < 0.0f ? Covered : Clear);
    } else {
        // The cover is kept, so a run turned round at 0.3 goes back from there and needs only 0.3
        // of the full time.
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
        // Direction -1 adds cover: overlay 4 gains 0.25 in 0.5 s. The clamp lands exactly on 0 or
        // 1, which the end test relies on.
        m_cover[i] = std::clamp(m_cover[i] - m_direction[i] * step, 0.0f, 1.0f);
        const bool done = m_direction[i] < 0.0f ? m_cover[i] >= 1.0f : m_cover[i] <= 0.0f;
        if (done) {
            // Cleared before the report, so a run started from within that call would not be
            // switched off here.
            m_running[i] = false;
            Report(i, m_direction[i] < 0.0f ? Covered : Clear);
        }
    }
}

// Except for the fade, the rectangles are the same at every cover and only the fill grows; Present
// relies on this.
int Transitions_Movie::Panels(int index, float cover, Panel out[Max_Panels])
{
    cover = std::clamp(cover, 0.0f, 1.0f);
    if (!(cover > 0.0f))
        return 0;
    // Panels span the 16:9 picture a little past its edges.
    const float w = 16.0f / 9.0f + 0.001f, h = 1.001f;
    switch (index) {
    case 0:
        out[0] = {-w, h, w, -h, cover, 1.0f};
        return 1;
    case 2:
    case 5:
        out[0] = {-w, h, 0.0f, -h, cover, 1.0f};
        out[1] = {w, h, 0.0f, -h, cover, 1.0f};
        return 2;
    case 3:
        out[0] = {w, h, -w, -h, cover, 1.0f};
        return 1;
    case 4: {
        // Bands closing from alternate sides.
        const int bands = Max_Panels;
        for (int i = 0; i < bands; ++i) {
            // Neighbouring bands share an edge: band 0 runs from 1.001 down to 0.75075, where band
            // 1 begins.
            const float top = h - 2.0f * h * float(i) / float(bands);
            const float bottom = h - 2.0f * h * float(i + 1) / float(bands);
            const float from = i % 2 == 0 ? -w : w;
            out[i] = {from, top, -from, bottom, cover, 1.0f};
        }
        return bands;
    }
    default:
        out[0] = {-w, h, w, -h, 1.0f, cover};
        return 1;
    }
}

int Transitions_Movie::Get_Shown_Panels(int index, const Panel*& out) const
{
    // A bad index leaves out untouched, so check the count before reading it.
    if (index < 0 || index >= Overlay_Count)
        return 0;
    out = m_shown[index];
    return m_shown_count[index];
}

void Transitions_Movie::Present(bool shown)
{
    const JQZ_ORVO::u32 black = JQZ_Core_Dec_2005::Generate_MiniMD5("BLACK");
    for (int i = 0; i < Overlay_Count; ++i) {
        Panel panels[Max_Panels];
        const int count = shown ? Panels(i, m_cover[i], panels) : 0;
        for (int p = 0; p < Max_Panels; ++p) {
            auto& quad = m_quads[i][p];
            const bool on = p < count;
            // Made when first needed; afterwards only alpha and fill change, never the corners.
            if (!quad && on) {
                const float c0[2] = {panels[p].x0, panels[p].y0}, c1[2] = {panels[p].x1, panels[p].y1};
                Create_Menu_Layer_Quad(quad, Transition_View, black, c0, c1, 0.0f, Transition_Render_Slot);
            }
            // If creation left no quad, the next Present with this panel on tries again.
            if (!quad)
                continue;
            quad->Set_Alpha(on ? panels[p].alpha : 0.0f);
            if (on)
                quad->Set_Fill(panels[p].fill);
        }
        m_shown_count[i] = count;
        // Entries past the count keep older panels, so only the count tells which are valid.
        std::copy(panels, panels + count, m_shown[i]);
    }
}
