// Holds on the fences of Mesa llvmpipe's scenes, so that the driver never frees one while its
// rasterizer threads are still signalling it (docs/llvmpipe-fence-race.md).
#pragma once

#include "D3D9/gl33/GL_Functions.h"

#include <cstddef>
#include <deque>
#include <string>

namespace JQZ_D3D9 {

/// llvmpipe (Mesa 22.3 and later, as far as is known) frees a drawn scene's fence after a test of
/// its counter made without the fence's lock, while the last rasterizer thread may still be between
/// its count++ and its unlock: the late unlock then writes into freed memory. A fence is freed when
/// its last reference goes; a GL sync object is one. So every scene the device ends is ended here (a
/// fence sync flushes it) with a sync held on its fence, and a hold is let go only once a later
/// scene is seen done: each rasterizer thread signals the scenes in order, so by then every thread
/// is past the unlock of the older fence. (A scene llvmpipe ends by itself inside a draw cannot be
/// held: docs/llvmpipe-fence-race.md.) The syncs are only asked, not waited on, but past Most_Held
/// (Mesa drops a sync's reference once it is seen signalled, so each fence has a second sync for
/// the asking).
/// The calls that end a scene (a change of targets, a copy, a read, a texture upload, the swap) call
/// Before_Scene_End, and those that may end scenes inside themselves (copies, reads, the swap) call
/// After_Scene_End; draws and clears call Scene_Drawn.
class GL_Scene_Fences {
public:
    GL_Scene_Fences() = default;
    GL_Scene_Fences(const GL_Scene_Fences&) = delete;
    GL_Scene_Fences& operator=(const GL_Scene_Fences&) = delete;
    ~GL_Scene_Fences() = default;

    /// Whether a renderer needs the holds: llvmpipe with rasterizer threads. lp_num_threads is the
    /// LP_NUM_THREADS setting (null when unset); 0 makes llvmpipe draw on the calling thread.
    static bool Needed(const std::string& renderer, const char* lp_num_threads);

    void Enable(bool on) { m_enabled = on; }
    bool Enabled() const { return m_enabled; }

    /// A draw or a clear went into the scene being built.
    void Scene_Drawn() { m_scene_open = m_enabled; }
    /// Before a call that would end the scene being built: ends it here, holding its fence.
    void Before_Scene_End();
    /// After a call that may have ended scenes within itself: holds the newest fence.
    void After_Scene_End();
    /// Lets every hold go once the newest scene is done (the device's or the context's end).
    void Release_All();
    /// Holds kept now.
    std::size_t Held() const { return m_held.size(); }
    /// The most holds kept between calls: llvmpipe keeps at most 64 scenes in flight, so past this
    /// many the newest scene is waited for (logged once), and the list stays short even should the
    /// asking never see one done.
    static constexpr std::size_t Most_Held = 64;

private:
    struct Held_Fence {
        GLsync hold;
        GLsync asked;
    };
    void Hold();
    void Release_Behind_Newest_Done();

    std::deque<Held_Fence> m_held;
    bool m_enabled = false;
    bool m_scene_open = false;
    bool m_wait_logged = false;
};

} // namespace JQZ_D3D9
