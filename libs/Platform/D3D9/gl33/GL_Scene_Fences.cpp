// Holds on llvmpipe's scene fences (see the header).
#include "D3D9/gl33/GL_Scene_Fences.h"

#include "Core/Log.h"

#include <cerrno>
#include <cstdlib>

namespace JQZ_D3D9 {

bool GL_Scene_Fences::Needed(const std::string& renderer, const char* lp_num_threads)
{
    if (renderer.rfind("llvmpipe", 0) != 0) {
        return false;
    }
    if (!lp_num_threads) {
        return true;
    }
    // Mesa reads the setting with strtol and keeps its default where no digit is found.
    char* end = nullptr;
    errno = 0;
    const long threads = std::strtol(lp_num_threads, &end, 0);
    return end == lp_num_threads || errno != 0 || threads != 0;
}

void GL_Scene_Fences::Before_Scene_End()
{
    if (m_enabled && m_scene_open) {
        Hold();
    }
}

void GL_Scene_Fences::After_Scene_End()
{
    if (m_enabled) {
        Hold();
    }
}

void GL_Scene_Fences::Hold()
{
    // A fence sync ends the scene being built (if any) and references the newest scene's fence;
    // a second one made at once references the same fence.
    const GLsync hold = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    const GLsync asked = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_scene_open = false;
    if (!hold || !asked) {
        glDeleteSync(hold);
        glDeleteSync(asked);
        return;
    }
    m_held.push_back({hold, asked});
    Release_Behind_Newest_Done();
    if (m_held.size() > Most_Held) {
        // Seen only when the rasterizer threads fall far behind the drawing (or a driver's syncs
        // never read as done); said once, as every frame from here on could say it again.
        if (!m_wait_logged) {
            m_wait_logged = true;
            JQZ_LOG("OpenGL: %zu scene fences held and none seen done: the device waits for the newest scene, "
                    "so that the holds stay few (the rasterizer threads are far behind the drawing); said once",
                    m_held.size());
        }
        while (glClientWaitSync(m_held.back().asked, 0, 1000000000) == GL_TIMEOUT_EXPIRED) {
        }
        Release_Behind_Newest_Done();
    }
}

void GL_Scene_Fences::Release_Behind_Newest_Done()
{
    for (std::size_t i = m_held.size(); i-- > 1;) {
        GLint status = GL_UNSIGNALED;
        glGetSynciv(m_held[i].asked, GL_SYNC_STATUS, 1, nullptr, &status);
        if (status != GL_SIGNALED) {
            continue;
        }
        // Every scene before the one seen done has been signalled by every thread, unlock included.
        for (std::size_t k = 0; k < i; ++k) {
            glDeleteSync(m_held[k].asked);
            glDeleteSync(m_held[k].hold);
        }
        m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(i));
        return;
    }
}

void GL_Scene_Fences::Release_All()
{
    if (m_held.empty()) {
        return;
    }
    // Once the newest scene is seen done, every older fence may go; the newest one is also held by
    // the driver itself until a later scene replaces it.
    glFinish();
    for (const Held_Fence& held : m_held) {
        glDeleteSync(held.asked);
        glDeleteSync(held.hold);
    }
    m_held.clear();
    m_scene_open = false;
}

} // namespace JQZ_D3D9
