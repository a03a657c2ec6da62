// The transition overlay over the "transitions" movie, both run by the Flash manager's threads:
// durations, what the movie is called with, its reports, and when the movie hides.
#include "Flash/Flash_Manager.h"
#include "Flash/Movies/Transitions_Movie.h"
#include "Movie/Movie.h"
#include "Movie/scripted/Scripted_Movie.h"
#include "Flash/Transition_Overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

class Transition_Overlay_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Create_Flash_Manager(m_manager);
        m_manager->Get_Movie_Loader().Register_Movie("transitions", [this] {
            m_movie = new Transitions_Movie;
            return m_movie;
        });
        Create_Transition_Overlay(m_overlay);
        ASSERT_NE(nullptr, m_movie);
    }
    void TearDown() override
    {
        m_overlay.Reset();
        m_manager.Reset();
    }
    /// One logic step as the game runs it: the Flash pass, then the overlay's update.
    void Step(float dt)
    {
        m_manager->Begin_Update(dt);
        m_manager->End_Update();
        m_overlay->Update(dt);
    }

    JQZ_ORVO::Owner_Ptr<Flash_Manager> m_manager;
    JQZ_ORVO::Owner_Ptr<Transition_Overlay> m_overlay;
    Transitions_Movie* m_movie = nullptr;
};

} // namespace

TEST_F(Transition_Overlay_Test, Durations)
{
    struct Row {
        int effect;
        bool reverse, instant;
        float seconds;
    };
    for (const Row& r : {Row{4, false, false, 2.0f}, Row{4, false, true, 0.0f}, Row{2, true, false, 1.0f},
                         Row{0, true, true, 0.0f}}) {
        SCOPED_TRACE(r.effect);
        EXPECT_EQ(r.seconds, m_overlay->Start_Effect(r.effect, r.reverse, r.instant));
    }
}

TEST_F(Transition_Overlay_Test, A_Reversed_Run_Covers_The_Picture_And_Keeps_The_Movie_Shown)
{
    m_overlay->Start_Effect(0, true, false);
    EXPECT_TRUE(m_overlay->Is_Running());
    // 1 s at 1/60 s per step, and a few more.
    for (int i = 0; i < 70; ++i)
        Step(1.0f / 60.0f);
    EXPECT_EQ(1.0f, m_movie->Get_Cover(0));
    EXPECT_TRUE(m_overlay->Is_Running()) << "a covered picture stays covered";

    // Forwards uncovers it; the movie reports 0 once it is done.
    EXPECT_EQ(1.0f, m_overlay->Start_Effect(0, false, false));
    Step(0.5f);
    EXPECT_TRUE(m_overlay->Is_Running());
    EXPECT_NEAR(0.5f, m_movie->Get_Cover(0), 1e-5f);
    Step(0.5f);
    EXPECT_FALSE(m_overlay->Is_Running());
    EXPECT_EQ(0.0f, m_movie->Get_Cover(0));
    m_overlay->Start_Effect(4, true, true);
    EXPECT_EQ(1.0f, m_movie->Get_Cover(4));
}

TEST_F(Transition_Overlay_Test, Reset_All_Clears_Every_Effect_At_Once)
{
    m_overlay->Start_Effect(1, true, true);
    m_overlay->Start_Effect(3, true, false);
    Step(0.25f);
    EXPECT_TRUE(m_overlay->Is_Running());
    m_overlay->Reset_All();
    Step(0.0f);
    EXPECT_FALSE(m_overlay->Is_Running());
    for (int i = 0; i < Transition_Overlay::Effect_Count; ++i)
        EXPECT_EQ(0.0f, m_movie->Get_Cover(i)) << i;
}

TEST(Transition_Overlay_Calls_Test, Reports_Keep_The_Movie_Until_All_Are_Zero)
{
    JQZ_ORVO::Owner_Ptr<Flash_Manager> manager;
    Create_Flash_Manager(manager);
    Scripted_Movie* movie = nullptr;
    manager->Get_Movie_Loader().Register_Movie("transitions", [&movie] {
        movie = new Scripted_Movie({{"_root.initialize()", "", 0, 0, false},
                                    {"_root.initiateOverlay(2, -1, 0)", "overlayStatus", 3, 1, true},
                                    {"_root.initiateOverlay(5, 1, 1)", "overlayStatus", 9, 1, false}});
        return movie;
    });
    JQZ_ORVO::Owner_Ptr<Transition_Overlay> overlay;
    Create_Transition_Overlay(overlay);
    ASSERT_NE(nullptr, movie);
    overlay->Start_Effect(2, true, false);
    manager->Begin_Update(0.1f);
    manager->End_Update();
    EXPECT_TRUE(overlay->Is_Running());
    // A report for an index outside 0 to 5 is ignored.
    overlay->Start_Effect(5, false, true);
    overlay->On_Flash_Call("overlayStatus", 3, 0);
    EXPECT_FALSE(overlay->Is_Running());
    EXPECT_EQ(0u, movie->Steps_Left());
    EXPECT_EQ(0, movie->Unexpected_Calls());
    overlay.Reset();
    manager.Reset();
}

// Half way through covering, each overlay's own shape: where the picture is black, and how much
// of it; at the end of the run all of it.
TEST_F(Transition_Overlay_Test, Each_Overlay_Covers_The_Picture_In_Its_Own_Shape)
{
    // The alpha of black over a point of the picture.
    auto black_at = [this](int index, float x, float y) {
        const Transitions_Movie::Panel* panels = nullptr;
        const int count = m_movie->Get_Shown_Panels(index, panels);
        float alpha = 0.0f;
        for (int i = 0; i < count; ++i) {
            const Transitions_Movie::Panel& p = panels[i];
            const float end = p.x0 + p.fill * (p.x1 - p.x0);
            if (x >= std::min(p.x0, end) && x <= std::max(p.x0, end) && y <= std::max(p.y0, p.y1) &&
                y >= std::min(p.y0, p.y1))
                alpha = std::max(alpha, p.alpha);
        }
        return alpha;
    };
    const float edge = 1.7f;
    // Heights inside the top band and the second band of the blinds.
    const float top = 0.9f, second = 0.6f;
    struct Row {
        int index;
        float left, middle, right; // black just short of half way at the top's left, just right of
                                   // the middle, and right
        float second_right;        // and at the right of the second band
    } rows[] = {
        {0, 1.0f, 0.0f, 0.0f, 0.0f}, {1, 0.49f, 0.49f, 0.49f, 0.49f}, {2, 1.0f, 0.0f, 1.0f, 1.0f},
        {3, 0.0f, 1.0f, 1.0f, 1.0f}, {4, 1.0f, 0.0f, 0.0f, 1.0f},     {5, 1.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        m_overlay->Start_Effect(r.index, true, false);
        const float run = Transitions_Movie::Run_Seconds(r.index);
        Step(run * 0.49f);
        EXPECT_NEAR(r.left, black_at(r.index, -edge, top), 0.02f);
        EXPECT_NEAR(r.middle, black_at(r.index, 0.1f, top), 0.02f);
        EXPECT_NEAR(r.right, black_at(r.index, edge, top), 0.02f);
        EXPECT_NEAR(r.second_right, black_at(r.index, edge, second), 0.02f);
        Step(run);
        for (float x : {-edge, -0.5f, 0.0f, 0.9f, edge})
            for (float yy : {0.99f, 0.3f, -0.6f, -0.99f})
                EXPECT_EQ(1.0f, black_at(r.index, x, yy)) << x << ", " << yy;
        m_overlay->Reset_All();
        Step(0.0f);
    }
}
