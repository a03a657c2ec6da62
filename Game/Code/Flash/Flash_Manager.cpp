// Flash_Manager: movie cache, overlay table, update and loading threads, and the call-out bridge.
#include "Flash/Flash_Manager.h"

#include "Core/Log.h"
#include "Flash/Flash_Debug_Page.h"
#include "Flash/Flash_Overlay.h"
#include "Flash/Movies/Game_Movies.h"
#include "Movie/Movie.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Render_Target.h"
#include "System/Game_Context.h"
#include "Video/Movie_Planes.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

using JQZ_ORVO::Ref_Ptr;

namespace {


constexpr const char* Movie_Folder = "ConvertedFlashAssets/";
constexpr unsigned Load_Flags = 0x80003;
// Differs from Load_Flags only in the bit 0x40; the overlay's loading thread passes this set,
// New_Overlay the other.
constexpr unsigned Threaded_Load_Flags = 0x80043;
constexpr int Default_Width = 1280, Default_Height = 720;

// pthread_setname_np refuses a longer name outright instead of shortening it, so the cut happens
// here: "Scaleform Update Thread" becomes "Scaleform Updat". The zeroed buffer supplies the
// terminator.
void Name_Thread(std::thread& thread, const char* name)
{
    // Thread names hold 15 characters.
    char short_name[16] = {};
    std::memcpy(short_name, name, std::min(std::strlen(name), sizeof short_name - 1));
    pthread_setname_np(thread.native_handle(), short_name);
}

Movie_Viewport Make_Viewport(int width, int height)
{
    Movie_Viewport viewport;
    viewport.buffer_width = viewport.width = width;
    viewport.buffer_height = viewport.height = height;
    return viewport;
}

/// A number argument of a call-out as a 32-bit value: truncated, and clamped so that a movie's
/// out-of-range number cannot reach an undefined conversion.
int To_S32(const Movie_Value* args, unsigned count, unsigned index)
{
    // A missing argument, one of another kind and NaN all give 0. NaN needs its own test because
    // it compares false with both bounds below and would reach the cast.
    if (index >= count || args[index].kind != Movie_Value::Number || std::isnan(args[index].number))
        return 0;
    // Truncation goes toward zero, so 3.9 gives 3 and -3.9 gives -3; 3000000000 ends at INT32_MAX.
    const double v = std::trunc(args[index].number);
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int(v);
}

class Flash_Log final : public Movie_Log {
public:
    void Log_Message(int type, const char* text) override
    {
        char line[1024];
        std::snprintf(line, sizeof line, "%s", text);
        // Only the low four bits choose the severity, so a type of 0x11 is logged as a warning
        // just like 1.
        switch (type & 0xF) {
        case 0: JQZ_LOG_ERROR("Scaleform GFx: %s", line); break;
        case 1: JQZ_LOG_WARNING("Scaleform GFx: %s", line); break;
        default: JQZ_LOG("Scaleform GFx: %s", line); break;
        }
    }
};

class Flash_Overlay_Impl;

class Flash_External_Interface final : public Movie_External_Interface {
public:
    void Call(Movie_View& view, const char* method, const Movie_Value* args, unsigned count) override;
};

// One movie on screen, held both by the manager's table and by its user. The view may be missing,
// because loading is pending or failed, so the methods that touch it test it first; visibility and
// size are remembered and applied when Create_View runs. The flags and the handler are atomic,
// while the view and the loading bookkeeping rely on the order of Start_Loading, Poll_Loading and
// Detach.
class Flash_Overlay_Impl final : public Flash_Overlay {
public:
    explicit Flash_Overlay_Impl(int layer) : m_layer(layer) {}
    ~Flash_Overlay_Impl() override
    {
        // The loading thread works on this object, and destroying a std::thread that is still
        // joinable ends the process.
        if (m_loading_thread.joinable())
            m_loading_thread.join();
    }

    void Create_View(const Movie_Definition& definition, int width, int height)
    {
        m_view = definition.Create_View();
        if (!m_view)
            return;
        // The view keeps its definition: the cache lets go of it only after the last view.
        m_definition = &definition;
        m_view->Set_Background_Alpha(0.0f);
        m_view->Set_Viewport(Make_Viewport(width, height));
        // Flash_External_Interface::Call casts this pointer back to Flash_Overlay_Impl, so it must
        // stay a pointer of exactly that type.
        m_view->Set_User_Data(this);
        // Set_Visible may have been called before there was a view to pause, so the stored state
        // is applied now.
        m_view->Set_Pause(!m_visible.load());
        m_view->Set_Play_State(Movie_Play_State::Playing);
    }

    /// Loads on the overlay's own thread; a definition the cache already holds is handed over
    /// as it is, so the thread never loads from an empty path.
    void Start_Loading(Movie_Loader& loader, const std::string& path, Ref_Ptr<Movie_Definition> cached, int width,
                       int height)
    {
        // Assigning to a std::thread that is still joinable would terminate the process, so an
        // earlier load is finished first.
        if (m_loading_thread.joinable())
            m_loading_thread.join();
        m_view_pending = true;
        m_width = width;
        m_height = height;
        // Set before the thread starts: set afterwards, it could overwrite the thread's false and
        // Poll_Loading would answer true forever. Relaxed order is enough because starting a
        // thread already makes earlier writes visible to it.
        m_loading.store(true, std::memory_order_relaxed);
        m_loader = &loader;
        m_path = path;
        m_loaded = cached;
        m_loading_thread = std::thread([this] { Run_Loading_Thread(); });
        Name_Thread(m_loading_thread, "Scaleform Movie Loading Thread");
    }

    void Invoke_Args(const char* path, const char* format, va_list args) override
    {
        if (!m_view)
            return;
        std::string result;
        m_view->Invoke(path, &result, format, args);
    }
    void Set_Background_Alpha(float alpha) override
    {
        if (m_view)
            m_view->Set_Background_Alpha(alpha);
    }
    void Set_Visible(bool visible) override
    {
        if (m_visible.load() == visible)
            return;
        m_visible.store(visible);
        if (m_view)
            m_view->Set_Pause(!visible);
    }
    // Affects drawing only: the update thread tests Is_Visible alone, so a movie with its display
    // disabled keeps advancing.
    void Set_Display_Enabled(bool enabled) override { m_display_enabled.store(enabled); }
    bool Is_Display_Enabled() const override { return m_display_enabled.load(); }
    bool Is_Stopped() const override { return m_view && m_view->Get_Play_State() == Movie_Play_State::Stopped; }
    void Stop() override
    {
        if (m_view)
            m_view->Set_Play_State(Movie_Play_State::Stopped);
    }
    void Set_Callback_Handler(Flash_Callback_Handler* handler) override { m_handler.store(handler); }
    Flash_Callback_Handler* Get_Callback_Handler() const { return m_handler.load(); }
    // Completes a threaded load on the caller's thread: true while the thread works, and on the
    // first call after that it joins, makes the view and answers false. False therefore means
    // there is nothing left to wait for, not that a view exists, since a failed load ends the same
    // way.
    bool Poll_Loading() override
    {
        if (!m_view_pending)
            return false;
        // Pairs with the release store in Run_Loading_Thread, so m_loaded is read only after the
        // thread has finished writing it.
        if (m_loading.load(std::memory_order_acquire))
            return true;
        m_loading_thread.join();
        if (m_loaded)
            Create_View(*m_loaded, m_width, m_height);
        // Gives up the loading reference; from here m_definition alone keeps the movie from being
        // dropped by the cache, and if no view was made nothing here holds it.
        m_loaded.Reset();
        m_view_pending = false;
        return false;
    }
    void Set_Viewport(int width, int height) override
    {
        // Kept even without a view, so that a size change during loading reaches the view
        // Poll_Loading makes.
        m_width = width;
        m_height = height;
        if (m_view)
            m_view->Set_Viewport(Make_Viewport(width, height));
    }

    /// The manager is going: the loading thread ends and nothing keeps pointing at its loader,
    /// log or call-out bridge.
    void Detach()
    {
        if (m_loading_thread.joinable())
            m_loading_thread.join();
        m_loading.store(false);
        m_loaded.Reset();
        m_view_pending = false;
        m_loader = nullptr;
        if (m_view)
            m_view->Bind(nullptr, nullptr);
    }

    bool Is_Visible() const { return m_visible.load(); }
    int Get_Layer() const { return m_layer; }
    Movie_View* Get_View() const { return m_view.Get(); }

private:
    void Run_Loading_Thread()
    {
        // New_Overlay has already looked in the cache and tried its own load, so the loader is
        // called here only when that produced no definition.
        if (!m_loaded)
            m_loaded = m_loader->Create_Definition(m_path.c_str(), Threaded_Load_Flags);
        // The definition is in place before the flag says so.
        m_loading.store(false, std::memory_order_release);
    }

    std::thread m_loading_thread;
    std::atomic<bool> m_loading{false};
    Ref_Ptr<Movie_Definition> m_loaded;
    bool m_view_pending = false;
    Movie_Loader* m_loader = nullptr;
    std::string m_path;
    Ref_Ptr<Movie_View> m_view;
    Ref_Ptr<const Movie_Definition> m_definition;
    std::atomic<bool> m_visible{true};
    std::atomic<bool> m_display_enabled{true};
    int m_layer;
    int m_width = Default_Width, m_height = Default_Height;
    std::atomic<Flash_Callback_Handler*> m_handler{nullptr};
};

void Flash_External_Interface::Call(Movie_View& view, const char* method, const Movie_Value* args, unsigned count)
{
    auto* overlay = static_cast<Flash_Overlay_Impl*>(view.Get_User_Data());
    if (!overlay)
        return;
    // The pointer is read once, so the test and the call see the same handler even if it is
    // replaced in between.
    if (Flash_Callback_Handler* handler = overlay->Get_Callback_Handler())
        handler->On_Flash_Call(method ? method : "", To_S32(args, count, 0), To_S32(args, count, 1));
}

// Runs a two-semaphore handshake: Begin_Update stores the step time and releases m_go, the update
// thread advances the visible movies and releases m_done, and End_Update waits for it. No lock
// guards the table; between those two calls the update thread may shrink and reorder it. An
// overlay lives in the table until the table's reference is the last one, and a definition lives
// in the cache by the same rule.
class Flash_Manager_Impl final : public Flash_Manager {
public:
    Flash_Manager_Impl() : m_context(&Current_Game_Context())
    {
        m_context->m_flash_manager = this;
        Movie_Memory::Init();
        m_loader.Set_Log(&m_log);
        m_loader.Set_External_Interface(&m_external);
        Register_Game_Movies(m_loader);
        m_renderer = new Movie_Renderer;
        // A pass can drop at most Max_Overlays entries and End_Update empties the list, so
        // push_back never reallocates on the update thread.
        m_released.reserve(Max_Overlays);
        // Started in the constructor body because the table, cache and count are declared after
        // m_thread and must be initialised before the thread runs.
        m_thread = std::thread([this] { Run_Update_Thread(); });
        Name_Thread(m_thread, "Scaleform Update Thread");
    }

    ~Flash_Manager_Impl() override
    {
        // The flag is set before the release, so the woken thread finds it and returns. The join
        // must come before the table is touched, as a pass may still be running.
        m_stop.store(true);
        m_go.release();
        m_done.release();
        m_thread.join();
        m_released.clear();
        for (unsigned i = m_count; i-- > 0;) {
            // Users may hold overlays longer than the manager lives, so each is cut off from the
            // loader, log and bridge that are about to be destroyed.
            m_table[i].overlay->Detach();
            m_table[i] = {};
        }
        m_count = 0;
        m_cache.clear();
        m_renderer.Reset();
        Movie_Memory::Shutdown();
        // Clears the registration only if it is still this manager's, so that a manager registered
        // later in the same context stays reachable.
        if (m_context->m_flash_manager == this)
            m_context->m_flash_manager = nullptr;
    }

    // Null comes back only when the table is full. A movie that fails to load still takes a slot
    // and gives an overlay without a view, and the failure is not cached, so the next request for
    // that name tries again. The name "hud" would load "ConvertedFlashAssets/hud.gfx".
    Ref_Ptr<Flash_Overlay> New_Overlay(const char* name, int layer, bool threaded) override
    {
        if (m_count >= Max_Overlays) {
            JQZ_LOG_ERROR("Flash_Manager: no room for movie '%s', %u overlays in use.", name, m_count);
            return {};
        }
        const std::string key = name ? name : "";
        const std::string path = std::string(Movie_Folder) + key + ".gfx";
        Ref_Ptr<Movie_Definition> definition;
        auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            JQZ_LOG("Flash_Manager: Loading flash movie '%s'.", key.c_str());
            definition = m_loader.Create_Definition(path.c_str(), Load_Flags);
            if (definition)
                m_cache[key] = definition;
        } else {
            definition = it->second;
        }
        JQZ_LOG("Flash_Manager: movie def initialized");
        Ref_Ptr<Flash_Overlay_Impl> overlay(new Flash_Overlay_Impl(layer));
        if (threaded)
            overlay->Start_Loading(m_loader, path, definition, m_width, m_height);
        else if (definition)
            overlay->Create_View(*definition, m_width, m_height);
        // The table's reference is the one the update pass compares against: when the caller lets
        // go, the count falls to 1 and the slot is freed.
        m_table[m_count++] = {overlay, key};
        JQZ_LOG("Flash_Manager::New_Overlay: end");
        return Ref_Ptr<Flash_Overlay>(overlay.Get());
    }

    void Begin_Update(float dt) override
    {
        // A count of 1 means only the cache still holds the definition. At most one is released
        // per step, and the loop must stop there because erase invalidates the iterator.
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
            if (it->second->Ref_Count() == 1) {
                JQZ_LOG("Releasing Flash resource '%s'.", it->first.c_str());
                m_cache.erase(it);
                break;
            }
        // A second call before End_Update is ignored along with its dt, which keeps the semaphores
        // at one release per step.
        if (m_update_pending)
            return;
        m_step_time.store(dt);
        m_update_pending = true;
        m_go.release();
    }

    void End_Update() override
    {
        // Without a step in flight nobody would release m_done, and the acquire below would block
        // forever.
        if (!m_update_pending)
            return;
        m_done.acquire();
        m_update_pending = false;
        // Overlays dropped by the update pass end here, on the main thread.
        m_released.clear();
        // Every view is told, hidden ones with false.
        for (unsigned i = 0; i < m_count; ++i)
            if (Movie_View* view = m_table[i].overlay->Get_View())
                view->Present(Is_Shown(*m_table[i].overlay));
    }

    void Render_Layer(int layer) override
    {
        if (layer == 0 && !m_hud_layer)
            return;
        // Movies of one layer draw in table order, which is not fixed: with A, B, C in the table,
        // dropping A moves C to the front.
        for (unsigned i = 0; i < m_count; ++i) {
            Flash_Overlay_Impl& overlay = *m_table[i].overlay;
            if (overlay.Get_Layer() == layer && overlay.Is_Visible() && overlay.Is_Display_Enabled() && overlay.Get_View())
                overlay.Get_View()->Display();
        }
    }

    JQZ_Ombrelite_Jul_2007::Debug_Console_Page* Get_Debug_Page() override { return m_debug_page.Get(); }

    bool Toggle_Hud_Layer() override
    {
        m_hud_layer = !m_hud_layer;
        return m_hud_layer;
    }

    void Set_Viewports(int width, int height) override
    {
        m_width = width;
        m_height = height;
        for (unsigned i = 0; i < m_count; ++i)
            m_table[i].overlay->Set_Viewport(width, height);
    }

    void On_Device_Lost() override { m_renderer->Release_Device(); }
    void On_Device_Reset() override { m_renderer->Bind(this); }
    Movie_Loader& Get_Movie_Loader() override { return m_loader; }
    unsigned Get_Overlay_Count() const override { return m_count; }
    unsigned Get_Cached_Movie_Count() const override { return unsigned(m_cache.size()); }

private:
    Game_Context* m_context; // where this manager registered at construction

    struct Entry {
        Ref_Ptr<Flash_Overlay_Impl> overlay;
        std::string name;
    };

    // Combines the same conditions as Render_Layer; a change to one has to be made in the other,
    // or Present is told something different from what is drawn.
    bool Is_Shown(const Flash_Overlay_Impl& overlay) const
    {
        return overlay.Is_Visible() && overlay.Is_Display_Enabled() && (overlay.Get_Layer() != 0 || m_hud_layer);
    }

    void Run_Update_Thread()
    {
        for (;;) {
            m_go.acquire();
            if (m_stop.load())
                return;
            const float dt = m_step_time.load();
            for (unsigned i = 0; i < m_count;) {
                Entry& entry = m_table[i];
                if (entry.overlay->Ref_Count() <= 1) {
                    m_released.push_back(std::move(entry.overlay));
                    // The last entry fills the gap and i stays put, so the moved entry is examined
                    // next instead of being skipped.
                    entry = std::move(m_table[--m_count]);
                    continue;
                }
                if (entry.overlay->Is_Visible() && entry.overlay->Get_View())
                    entry.overlay->Get_View()->Advance(dt, 0);
                ++i;
            }
            m_done.release();
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<float> m_step_time{0.0f};
    std::counting_semaphore<> m_go{0}, m_done{0};
    std::thread m_thread;
    std::map<std::string, Ref_Ptr<Movie_Definition>> m_cache;
    Entry m_table[Max_Overlays];
    unsigned m_count = 0;
    std::vector<Ref_Ptr<Flash_Overlay_Impl>> m_released;
    Ref_Ptr<Movie_Renderer> m_renderer;
    bool m_hud_layer = true;
    bool m_update_pending = false;
    int m_width = Default_Width, m_height = Default_Height;
    // The loader points at m_log and m_external; declared after them, it is destroyed first.
    Flash_Log m_log;
    Flash_External_Interface m_external;
    Movie_Loader m_loader;
    Ref_Ptr<Flash_Debug_Page> m_debug_page{new Flash_Debug_Page};
};

} // namespace

Flash_Manager* Get_Flash_Manager() { return Current_Game_Context().m_flash_manager; }

void Create_Flash_Manager(JQZ_ORVO::Owner_Ptr<Flash_Manager>& out) { out.Reset(new Flash_Manager_Impl); }

void Create_Video_Plane_Targets(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Render_Target> (&out)[3])
{
    // Without a device the three pointers in out are left as they were.
    if (!JQZ_Ombrelite_Jul_2007::g_D3D9ResourceCollector) {
        JQZ_LOG_WARNING("Create_Video_Plane_Targets: no render device, no video planes");
        return;
    }
    JQZ_Ombrelite_Jul_2007::Create_Movie_Plane_Targets(out);
}
