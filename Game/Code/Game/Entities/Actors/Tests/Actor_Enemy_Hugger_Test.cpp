// Enemies crawling along surfaces: moving along the surface switches to the hugging mode, the
// crawler follows a floor and climbs a wall, its body turning to stand on the surface.
#include "World_Fixture.h"

#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Enemy_Movers.h"
#include "Game/Entities/Actors/Actor_Enemy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// A crawler that walks by default, 2 units a second.
const char k_Hugger_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "crawler", move_mode = MOVE_MODE_NORMAL, move_speed = 2,
                         __main_actor_def__ = main })
)";

// Puts a single crawler into a level of one floor and one wall, then steps it with Update and
// checks position, rotation and m_hug_state. Tests that need surfaces call Create_Level before
// Crawler_At; Set_Behavior then switches the mode and makes the mover that the updates drive.
class Actor_Enemy_Hugger_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Hugger_Definitions);
    }
    void TearDown() override
    {
        // The enemies go before the world they crawl in.
        World_Fixture::TearDown();
        // The services hold a plain pointer, so it is cleared before the manager goes; the bodies
        // are released before the manager that created them.
        m_level_services.collision = nullptr;
        m_level.clear();
        m_collision.Reset();
    }

    // Boxes are given as left, bottom, right, top. The floor covers x from -10 to 10, and the wall
    // covers x from 2 to 3 and y from 0 to 10, so they meet in an inner corner at (2, 0).
    void Create_Level()
    {
        Create_Collision_Manager(m_collision);
        m_level_services.collision = m_collision.Get();
        // A floor with its top at 0 and a wall rising from it at x = 2.
        m_level.push_back(m_collision->Create_Box_Body({-10.0f, -1.0f, 10.0f, 0.0f}, {0.0f, 0.0f}, 0));
        m_level.push_back(m_collision->Create_Box_Body({2.0f, 0.0f, 3.0f, 10.0f}, {0.0f, 0.0f}, 0));
    }

    // A crawler alone in a fresh level's entities.
    Actor_Enemy* Crawler_At(const Vec2& position)
    {
        Dispatch();
        // The previous manager is destroyed by this assignment, so a crawler returned by an
        // earlier call must not be used any more.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
        auto* crawler = dynamic_cast<Actor_Enemy*>(Place("crawler"));
        EXPECT_NE(crawler, nullptr);
        if (crawler != nullptr) {
            // Placed before Initialize, so that initialization already finds the crawler at its
            // starting point.
            crawler->Set_Position(position);
            m_entities->Initialize();
        }
        return crawler;
    }

    Owner_Ptr<Collision_Manager> m_collision;
    // Holds references to the level's bodies for as long as the test runs.
    std::vector<Ref_Ptr<Collision_Body>> m_level;
};

TEST_F(Actor_Enemy_Hugger_Test, Moving_Along_Surfaces_Switches_To_The_Hugging_Mode_At_The_Enemy)
{
    Create_Level();
    Actor_Enemy* crawler = Crawler_At({1.0f, 0.0f});
    ASSERT_NE(crawler, nullptr);
    EXPECT_EQ(crawler->Get_Move_Mode(), move_mode_normal);
    EXPECT_EQ(crawler->Get_Surface_Mover(), nullptr) << "made only when needed";
    crawler->Set_Behavior(behavior_move_surface);
    EXPECT_EQ(crawler->Get_Move_Mode(), move_mode_hugger);
    Enemy_Mover_Hug_Surface* mover = crawler->Get_Surface_Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->m_location, (Vec2{1.0f, 0.0f}));
    // At rotation 0 down is (0, -1); the -0.0f compares equal to 0.
    EXPECT_EQ(mover->m_down, (Vec2{-0.0f, -1.0f})) << "the body's down";
}

TEST_F(Actor_Enemy_Hugger_Test, A_Crawler_Hangs_From_A_Ceiling_When_Its_Body_Is_Upside_Down)
{
    Create_Level();
    Actor_Enemy* crawler = Crawler_At({0.0f, 0.0f});
    ASSERT_NE(crawler, nullptr);
    // Half a turn takes down from (0, -1) to (0, 1). The checks need a tolerance because the sine
    // of a float pi is not exactly 0. No update runs, so only the mover's starting direction is
    // tested.
    crawler->Set_Rotation(b2_pi);
    crawler->Set_Behavior(behavior_move_surface);
    const Enemy_Mover_Hug_Surface* mover = crawler->Get_Surface_Mover();
    ASSERT_NE(mover, nullptr);
    EXPECT_NEAR(mover->m_down.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mover->m_down.y, 1.0f, 1e-6f);
}

TEST_F(Actor_Enemy_Hugger_Test, On_A_Floor_It_Crawls_Its_Move_Direction_Upright)
{
    Create_Level();
    struct Case {
        float move_dir;
        float x_after_half_a_second;
    };
    // Only the sign of the direction counts: 0.5 covers the full 2 * 0.5 = 1 unit, just as -1 does
    // the other way, and 0 stays put.
    for (const Case& c : {Case{-1.0f, -1.0f}, Case{0.5f, 1.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.move_dir);
        Actor_Enemy* crawler = Crawler_At({0.0f, 0.0f});
        ASSERT_NE(crawler, nullptr);
        crawler->m_move_dir = c.move_dir;
        crawler->Set_Behavior(behavior_move_surface);
        for (int i = 0; i < 5; ++i)
            crawler->Update(0.1f);
        EXPECT_NEAR(crawler->Get_Position().x, c.x_after_half_a_second, 1e-4f);
        EXPECT_NEAR(crawler->Get_Position().y, 0.0f, 1e-4f);
        EXPECT_EQ(crawler->Get_Rotation(), 0.0f);
        // 0 means the crawler is on a surface; off any surface the value is 1.
        EXPECT_EQ(crawler->m_hug_state, 0);
    }
}

TEST_F(Actor_Enemy_Hugger_Test, A_Crawler_Faces_Left_But_Crawls_Right_Until_Told_Otherwise)
{
    Create_Level();
    Actor_Enemy* crawler = Crawler_At({0.0f, 0.0f});
    ASSERT_NE(crawler, nullptr);
    // Facing and crawling direction are separate values: it faces -1 but m_move_dir starts at 1,
    // so a quarter second takes it to x = 2 * 0.25 = 0.5.
    EXPECT_EQ(crawler->Get_Facing_Dir(), -1);
    EXPECT_EQ(crawler->m_move_dir, 1.0f);
    crawler->Set_Behavior(behavior_move_surface);
    crawler->Update(0.25f);
    EXPECT_NEAR(crawler->Get_Position().x, 0.5f, 1e-4f);
}

TEST_F(Actor_Enemy_Hugger_Test, Climbing_A_Wall_On_The_Right_Turns_Its_Up_To_The_Left)
{
    Create_Level();
    Actor_Enemy* crawler = Crawler_At({1.5f, 0.0f});
    ASSERT_NE(crawler, nullptr);
    crawler->m_move_dir = 1.0f;
    crawler->Set_Behavior(behavior_move_surface);
    float previous = crawler->Get_Rotation();
    // Forty steps of 0.05 seconds at 2 units a second make 4 units of travel: 0.5 along the floor
    // to the wall at x = 2, the rest upward.
    for (int i = 0; i < 40; ++i) {
        crawler->Update(0.05f);
        ASSERT_EQ(crawler->m_hug_state, 0) << "step " << i;
        // The turning check starts at the wall, with a small tolerance for float error in x.
        if (crawler->Get_Position().x >= 2.0f - 1e-4f) {
            EXPECT_LE(crawler->Get_Rotation(), previous) << "turning one way only, step " << i;
        }
        previous = crawler->Get_Rotation();
    }
    EXPECT_NEAR(crawler->Get_Position().x, 2.0f, 1e-4f);
    EXPECT_GT(crawler->Get_Position().y, 1.0f) << "well up the wall";
    // Up points left: a quarter turn anticlockwise, nearly reached at a tenth a frame.
    EXPECT_LT(std::sin(crawler->Get_Rotation()), -0.95f);
    // The wall is reached after about 5 steps. If each of the other 35 closes a tenth of the
    // remaining angle, about 0.9^35 = 0.025 of the quarter turn is left, roughly 0.04 radians,
    // within the 0.1 allowed.
    EXPECT_NEAR(crawler->Get_Rotation(), -0.5f * b2_pi, 0.1f);
    EXPECT_GE(crawler->Get_Rotation(), -0.5f * b2_pi) << "it does not overshoot";
}

TEST_F(Actor_Enemy_Hugger_Test, Off_Any_Surface_It_Reports_Being_In_Air)
{
    Create_Level();
    // Five units above the floor and two from the wall, so there is no surface to hold on to. The
    // update leaves the position exactly as it was: the crawler does not fall in this mode.
    Actor_Enemy* crawler = Crawler_At({0.0f, 5.0f});
    ASSERT_NE(crawler, nullptr);
    crawler->Set_Behavior(behavior_move_surface);
    crawler->Update(0.1f);
    EXPECT_EQ(crawler->m_hug_state, 1);
    EXPECT_EQ(crawler->Get_Position(), (Vec2{0.0f, 5.0f}));
}

TEST_F(Actor_Enemy_Hugger_Test, Without_A_Collision_Manager_Nothing_Moves)
{
    // Create_Level is left out on purpose. The mode still switches to hugging, but no mover is
    // made, so code using Get_Surface_Mover must expect null even in that mode.
    Actor_Enemy* crawler = Crawler_At({1.0f, 0.0f});
    ASSERT_NE(crawler, nullptr);
    crawler->Set_Behavior(behavior_move_surface);
    EXPECT_EQ(crawler->Get_Move_Mode(), move_mode_hugger);
    crawler->Update(0.1f);
    EXPECT_EQ(crawler->Get_Position(), (Vec2{1.0f, 0.0f}));
    EXPECT_EQ(crawler->Get_Surface_Mover(), nullptr);
}

} // namespace
