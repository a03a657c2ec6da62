// Sparse_Renderer: the game's renderer drawing only every Nth frame, for long runs under test.
//
// TESSERY_DRAW_EVERY=N (1 or more): frames 0, N, 2N ... are drawn and presented, the others skip
// the renderer altogether. The steps run as before (they never wait on a picture), so gameplay is
// the same; the display's frame hook, and with it the frame capture, sees only the drawn frames.
#pragma once

#include "Base/Types.h"
#include "Render/Game_Renderer.h"

/// The single-threaded renderer that draws one frame in every.
class Sparse_Renderer : public JQZ_Ombrelite_Jul_2007::Game_Renderer_Impl_ST {
public:
    Sparse_Renderer(const JQZ_Ombrelite_Jul_2007::Render_Slot_Settings* slots, JQZ_ORVO::u32 every)
        : Game_Renderer_Impl_ST(slots), m_every(every > 0 ? every : 1)
    {
    }

    void Render() override;

    /// Frames drawn so far.
    JQZ_ORVO::u32 Get_Drawn_Count() const { return m_drawn; }

private:
    JQZ_ORVO::u32 m_every;
    JQZ_ORVO::u32 m_frame = 0;
    JQZ_ORVO::u32 m_drawn = 0;
};

/// With TESSERY_DRAW_EVERY set to a count above 1, create_renderer makes a Sparse_Renderer; a value
/// that is no such count logs an error line and draws every frame.
void Install_Draw_Every_If_Asked(JQZ_Ombrelite_Jul_2007::Game_Renderer_Factory& create_renderer);
