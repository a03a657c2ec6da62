// The transition overlay over the "transitions" movie, both run by the Flash manager's threads:
// durations, what the movie is called with, its reports, and when the movie hides.
#include "Flash/Flash_Manager.h"
#include "Flash/Movies/Transitions_Movie.h"
#include "Movie/Movie.h"
#include "Movie/scripted/Scripted_Movie.h"
#include "Flash/Transition_Overlay.h"

#include <gtest/gtest.h>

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
