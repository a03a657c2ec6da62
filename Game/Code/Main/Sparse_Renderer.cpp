// Sparse_Renderer: drawing one frame in N.
#include "Main/Sparse_Renderer.h"

#include "Core/Log.h"
#include "Game/Game_Manager.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"

#include <cstdlib>

using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// The factory's signature has no place for the count, so it is passed through this variable, which
// must be set before the factory runs.
u32 g_draw_every = 1;

void Create_Sparse_Renderer(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots)
{
    out.Reset(new Sparse_Renderer(slots, g_draw_every));
}

} // namespace

bool Draw_Cadence::Next(bool stepping, u32 step)
{
    bool draw = false;
    if (stepping && (!m_stepped || step != m_step)) {
        // Compares blocks of N steps, so a jump over the boundary still draws: with N = 10, going
        // from step 9 to 12 changes the block from 0 to 1.
        draw = !m_stepped || step / m_every != m_step / m_every;
        // Starting at 1 counts this frame as the first of the idle run: with N = 10 nine idle
        // frames are skipped and the tenth is drawn.
        m_idle = 1;
    } else {
        draw = m_idle % m_every == 0;
        ++m_idle;
    }
    m_stepped = stepping;
    m_step = step;
    return draw;
}

void Sparse_Renderer::Render()
{
    const Game_Manager* game = Game_Manager::Get();
    const Step_Hash_Exchange* steps = game != nullptr ? game->Get_Step_Hash_Exchange() : nullptr;
    // steps is non-null only when game is, so game needs no test of its own.
    const bool stepping = steps != nullptr && game->Is_In_Gameplay();
    if (!m_cadence.Next(stepping, stepping ? steps->Get_Step() : 0))
        return;
    ++m_drawn;
    Game_Renderer_Impl_ST::Render();
}

void Install_Draw_Every_If_Asked(Game_Renderer_Factory& create_renderer)
{
    const char* every = std::getenv("TESSERY_DRAW_EVERY");
    if (every == nullptr || *every == '\0')
        return;
    char* end = nullptr;
    const long count = std::strtol(every, &end, 10);
    // Trailing text such as "10x" is refused, and an overflowing number fails the upper limit.
    if (*end != '\0' || count < 1 || count > 100000) {
        JQZ_LOG_ERROR("TESSERY_DRAW_EVERY must be a count of frames from 1 to 100000, not '%s'; every frame is drawn",
                      every);
        return;
    }
    if (count == 1)
        return;
    g_draw_every = u32(count);
    create_renderer = Create_Sparse_Renderer;
    JQZ_LOG("Drawing one frame in %ld", count);
}
