// The Flash manager over scripted movies: loading (at once and on the loading thread), the update
// thread's hand-shake, drawing by layer, calls in and out, and overlays leaving the table.
#include "Flash/Flash_Manager.h"
#include "Flash/Flash_Overlay.h"
#include "Movie/Movie.h"
#include "Movie/scripted/Scripted_Movie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using JQZ_ORVO::Ref_Ptr;

namespace {

/// Records the call-outs it receives and the thread they came on.
struct Recording_Handler : Flash_Callback_Handler {
    // Runs on whichever thread the movie calls out from, the main thread or the update thread,
    // hence the lock. The call is flattened to text such as "done 7 -3", so a test can compare
    // name and arguments at once.
    void On_Flash_Call(const char* method, int a, int b) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::string(method) + " " + std::to_string(a) + " " + std::to_string(b));
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<std::string> calls;
    // Filled together with calls under the same lock, so threads[i] is the thread that calls[i]
    // came on.
    std::vector<std::thread::id> threads;
};

class Flash_Manager_Test : public ::testing::Test {
protected:
    void SetUp() override { Create_Flash_Manager(m_manager); }

    /// Registers name as a scripted movie with steps; every view made is kept in m_views.
    void Register(const char* name, std::vector<Scripted_Movie_Step> steps = {})
    {
        // steps is captured by value because the loader runs this function after Register has
        // returned, once for each view it makes. Every view therefore starts with the full script.
        m_manager->Get_Movie_Loader().Register_Movie(name, [this, steps] {
            auto* movie = new Scripted_Movie(steps);
            m_views.push_back(movie);
            return movie;
        });
    }
    void Step(float dt = 1.0f / 60.0f)
    {
        // One whole hand-shake with the update thread. The tests read the movies' counters
        // straight afterwards, so they rely on the pass being finished when End_Update returns.
        m_manager->Begin_Update(dt);
        m_manager->End_Update();
    }
    /// Polls a threaded overlay until its view is made; the time-out only guards a hang.
    static bool Wait_Loaded(Flash_Overlay& overlay)
    {
        // Poll_Loading returns true while the load is still going on. The steady clock keeps the
        // limit unaffected by changes to the system time.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (overlay.Poll_Loading())
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            else
                std::this_thread::yield();
        return true;
    }

    JQZ_ORVO::Owner_Ptr<Flash_Manager> m_manager;
    // Plain pointers in order of creation, which own nothing: an entry dangles once its overlay
    // has left the table and the movie is destroyed.
    std::vector<Scripted_Movie*> m_views;
};

} // namespace

TEST_F(Flash_Manager_Test, Handshake_Advances_Displays_Invokes_And_Calls_Back)
{
    // The last field of a step sets when its answer is sent: false during the invoke itself, true
    // when the movie next advances. That is why "tick" arrives only after the Step that follows
    // its invoke.
    Register("menu", {{"_root.go(1, 2.5, \"x\")", "done", 7, -3, false}, {"_root.later()", "tick", 4, 5, true}});
    Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("menu", 1, false);
    ASSERT_TRUE(overlay);
    ASSERT_EQ(1u, m_views.size());
    Recording_Handler handler;
    overlay->Set_Callback_Handler(&handler);

    Step();
    Step();
    EXPECT_EQ(2, m_views[0]->Advances());

    // The overlay was made on layer 1, so only this call draws it. Rendering layer 0 must leave
    // the count at 1.
    m_manager->Render_Layer(1);
    m_manager->Render_Layer(0);
    EXPECT_EQ(1, m_views[0]->Displays());

    // A call-out answering an invoke arrives on the main thread, during the invoke.
    overlay->Invoke("_root.go", "%d, %f, %s", 1, 2.5, "x");
    ASSERT_EQ(1u, handler.calls.size());
    EXPECT_EQ("done 7 -3", handler.calls[0]);
    EXPECT_EQ(std::this_thread::get_id(), handler.threads[0]);

    // One made while the movie advances arrives on the update thread.
    overlay->Invoke("_root.later", "");
    EXPECT_EQ(1u, handler.calls.size());
    Step();
    ASSERT_EQ(2u, handler.calls.size());
    EXPECT_EQ("tick 4 5", handler.calls[1]);
    EXPECT_NE(std::this_thread::get_id(), handler.threads[1]);
    EXPECT_EQ(0, m_views[0]->Unexpected_Calls());
    // handler is declared after overlay and so is destroyed first. Detaching it here keeps the
    // overlay from holding a pointer to a dead object.
    overlay->Set_Callback_Handler(nullptr);
}

TEST_F(Flash_Manager_Test, Call_Out_Arguments_Become_32_Bit_Values)
{
    Register("menu");
    Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("menu", 1, false);
    Recording_Handler handler;
    overlay->Set_Callback_Handler(&handler);
    Movie_Value number, text;
    number.number = 12.9;
    text.kind = Movie_Value::Text;
    text.text = "7";
    Movie_Value huge, below;
    // Values outside the int range must end at its limits. Converting such a double straight to
    // int is undefined in C++, so the clamp has to come before the conversion.
    huge.number = 1e12;
    below.number = -1e12;
    m_views[0]->Send("a", {});
    m_views[0]->Send("b", {number});
    m_views[0]->Send("c", {text, number});
    m_views[0]->Send("d", {huge, below});
    // A missing argument becomes 0, a fraction is cut off (12.9 gives 12), and text counts as 0
    // even when it spells a number such as "7".
    const std::vector<std::string> want = {"a 0 0", "b 12 0", "c 0 12", "d 2147483647 -2147483648"};
    EXPECT_EQ(want, handler.calls);
    overlay->Set_Callback_Handler(nullptr);
}

TEST_F(Flash_Manager_Test, Hidden_And_Disabled_Overlays_And_The_Hud_Layer)
{
    Register("hud");
    Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("hud", 0, false);
    // Hiding stops both halves, advancing and drawing. Disabling the display, tried next, stops
    // only the drawing, so the movie's time runs on.
    overlay->Set_Visible(false);
    Step();
    m_manager->Render_Layer(0);
    EXPECT_EQ(0, m_views[0]->Advances());
    EXPECT_EQ(0, m_views[0]->Displays());

    overlay->Set_Visible(true);
    overlay->Set_Display_Enabled(false);
    Step();
    m_manager->Render_Layer(0);
    EXPECT_EQ(1, m_views[0]->Advances());
    EXPECT_EQ(0, m_views[0]->Displays());

    overlay->Set_Display_Enabled(true);
    // Toggle_Hud_Layer returns the new state: false once layer 0 is hidden, true when it is shown
    // again.
    EXPECT_FALSE(m_manager->Toggle_Hud_Layer());
    m_manager->Render_Layer(0);
    EXPECT_EQ(0, m_views[0]->Displays());
    EXPECT_TRUE(m_manager->Toggle_Hud_Layer());
    m_manager->Render_Layer(0);
    EXPECT_EQ(1, m_views[0]->Displays());
}

TEST_F(Flash_Manager_Test, Dropped_Overlays_Leave_The_Table_And_Definitions_The_Cache_One_Per_Step)
{
    Register("a");
    Register("b");
    Ref_Ptr<Flash_Overlay> a1 = m_manager->New_Overlay("a", 1, false);
    Ref_Ptr<Flash_Overlay> a2 = m_manager->New_Overlay("a", 1, false);
    Ref_Ptr<Flash_Overlay> b = m_manager->New_Overlay("b", 1, false);
    // Both overlays of "a" share one cached definition but have a view each, hence two definitions
    // and three views.
    EXPECT_EQ(2u, m_manager->Get_Cached_Movie_Count());
    EXPECT_EQ(3u, m_views.size());

    a1.Reset();
    a2.Reset();
    b.Reset();
    // Resetting the callers' references removes nothing by itself, as the table is cleared during
    // an update. The first Step drops all three overlays together, the second leaves one
    // definition and the third none.
    EXPECT_EQ(3u, m_manager->Get_Overlay_Count());
    Step();
    EXPECT_EQ(0u, m_manager->Get_Overlay_Count());
    Step();
    EXPECT_EQ(1u, m_manager->Get_Cached_Movie_Count());
    Step();
    EXPECT_EQ(0u, m_manager->Get_Cached_Movie_Count());
}

TEST_F(Flash_Manager_Test, A_Dropped_Overlay_Ends_On_The_Main_Thread)
{
    struct Tracked : Scripted_Movie {
        explicit Tracked(std::thread::id* where) : Scripted_Movie({}), where(where) {}
        ~Tracked() override { *where = std::this_thread::get_id(); }
        std::thread::id* where;
    };
    // A default thread id matches no running thread, so the final check also fails if the movie
    // was never destroyed.
    std::thread::id ended_on;
    m_manager->Get_Movie_Loader().Register_Movie("t", [&ended_on] { return new Tracked(&ended_on); });
    Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("t", 1, false);
    overlay.Reset();
    Step();
    EXPECT_EQ(std::this_thread::get_id(), ended_on);
}

TEST_F(Flash_Manager_Test, A_Seventeenth_Overlay_Is_Refused)
{
    Register("m");
    std::vector<Ref_Ptr<Flash_Overlay>> held;
    for (unsigned i = 0; i < Flash_Manager::Max_Overlays; ++i) {
        // The references must be kept: an overlay nobody else holds would be dropped from the
        // table at an update and free its place.
        held.push_back(m_manager->New_Overlay("m", 1, false));
        ASSERT_TRUE(held.back());
    }
    EXPECT_FALSE(m_manager->New_Overlay("m", 1, false));
    EXPECT_EQ(Flash_Manager::Max_Overlays, m_manager->Get_Overlay_Count());
}

TEST_F(Flash_Manager_Test, Threaded_Loads_Make_The_View_Once_Polled)
{
    Register("cine", {{"_root.play()", "", 0, 0, false}});
    struct Case {
        const char* what;
        bool cached_first;
    };
    // The uncached case has to run first, since it leaves the definition of "cine" behind. In the
    // second case, first holds an overlay of the same movie while the threaded load runs.
    for (const Case& c : {Case{"not cached", false}, Case{"cached", true}}) {
        SCOPED_TRACE(c.what);
        Ref_Ptr<Flash_Overlay> first;
        if (c.cached_first)
            first = m_manager->New_Overlay("cine", 1, false);
        // Taken after first is made, so its view is already counted and the load under test must
        // add exactly one.
        const size_t views_before = m_views.size();
        Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("cine", 1, true);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(views_before, m_views.size()) << "the view waits for the poll";
        ASSERT_TRUE(Wait_Loaded(*overlay));
        // A cached movie's threaded load uses the cached definition: the view exists and plays.
        ASSERT_EQ(views_before + 1, m_views.size());
        overlay->Invoke("_root.play", "");
        EXPECT_EQ(0, m_views.back()->Unexpected_Calls());
        Step();
        EXPECT_EQ(1, m_views.back()->Advances());
        EXPECT_FALSE(overlay->Poll_Loading());
    }
}

TEST_F(Flash_Manager_Test, A_Movie_That_Is_Not_Registered_Has_No_View_And_Ignores_Calls)
{
    Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("missing", 1, false);
    // An unknown name still yields an overlay, unlike a full table, which yields an empty
    // reference. Callers can therefore use it without checking whether the movie exists.
    ASSERT_TRUE(overlay);
    overlay->Invoke("_root.anything", "%d", 1);
    Step();
    m_manager->Render_Layer(1);
    EXPECT_EQ(0u, m_manager->Get_Cached_Movie_Count());
    Ref_Ptr<Flash_Overlay> threaded = m_manager->New_Overlay("missing", 1, true);
    ASSERT_TRUE(Wait_Loaded(*threaded));
    threaded->Stop();
    // With no view there is no play state to change, so Stop leaves this false. The next test
    // shows the same call taking effect on a real movie.
    EXPECT_FALSE(threaded->Is_Stopped());
}

TEST_F(Flash_Manager_Test, Stop_Sets_The_Play_State)
{
    Register("m");
    Ref_Ptr<Flash_Overlay> overlay = m_manager->New_Overlay("m", 1, false);
    EXPECT_FALSE(overlay->Is_Stopped());
    overlay->Stop();
    EXPECT_TRUE(overlay->Is_Stopped());
}

TEST_F(Flash_Manager_Test, Shutting_Down_Mid_Game_Releases_Everything)
{
    Register("m");
    // Loaded on the thread and never polled by the test, so the manager shuts down with this
    // overlay's load not collected.
    Ref_Ptr<Flash_Overlay> kept = m_manager->New_Overlay("m", 1, true);
    Step();
    m_manager.Reset();
    EXPECT_EQ(nullptr, Get_Flash_Manager());
    // The caller's reference outlives the manager and still answers.
    kept->Invoke("_root.x", "");
    kept.Reset();
}
