// Sparse_Renderer: the game's renderer drawing only every Nth frame, for long runs under test.
//
// TESSERY_DRAW_EVERY=N (1 or more): one frame in N is drawn and presented, the others skip the
// renderer altogether. The steps run as before (they never wait on a picture), so gameplay is the
// same; the display's frame hook, and with it the frame capture, sees only the drawn frames.
#pragma once

#include "Base/Types.h"
#include "Render/Game_Renderer.h"

/// Which frames a sparse renderer draws. While gameplay steps advance, the first frame of every N
/// steps counted from the session's first step: a run's pictures then show the same steps however
/// many frames its loading took, so a capture taken after a step is the same picture in every run.
/// In the menus, while loading or in a pause (no step advancing), one frame in N.
class Draw_Cadence {
public:
    explicit Draw_Cadence(JQZ_ORVO::u32 every) : m_every(every > 0 ? every : 1) {}

    /// Whether this frame is drawn; step: the session's gameplay steps so far, read only while
    /// stepping (gameplay running).
    bool Next(bool stepping, JQZ_ORVO::u32 step);

private:
    JQZ_ORVO::u32 m_every;
    bool m_stepped = false;       // the last frame was in gameplay
    JQZ_ORVO::u32 m_step = 0;     // the last frame's step
    JQZ_ORVO::u32 m_idle = 0;     // frames since steps last advanced (or since the start)
};

/// The single-threaded renderer that draws one frame in every.
class Sparse_Renderer : public JQZ_Ombrelite_Jul_2007::Game_Renderer_Impl_ST {
public:
    Sparse_Renderer(const JQZ_Ombrelite_Jul_2007::Render_Slot_Settings* slots, JQZ_ORVO::u32 every)
        : Game_Renderer_Impl_ST(slots), m_cadence(every)
    {
    }

    void Render() override;

    /// Frames drawn so far.
    JQZ_ORVO::u32 Get_Drawn_Count() const { return m_drawn; }

private:
    Draw_Cadence m_cadence;
    JQZ_ORVO::u32 m_drawn = 0;
};

/// With TESSERY_DRAW_EVERY set to a count above 1, create_renderer makes a Sparse_Renderer; a value
/// that is no such count logs an error line and draws every frame.
void Install_Draw_Every_If_Asked(JQZ_Ombrelite_Jul_2007::Game_Renderer_Factory& create_renderer);
