// The tractor beam carrying players: the wait, the flight toward the centre, the landing point
// chosen only inside the capture radius, the curved approach and the landing; and the release
// when the beam is switched off.
#include "Player_Test_Support.h"

#include "Game/Entities/Bosses/Tractor_Beam.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"

#include <cmath>
#include <vector>

using namespace JQZ_ORVO;

namespace {

class Tractor_Beam_Test : public Player_Test::Player_Fixture {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        m_level_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        m_beam.Set_Level(&m_level_services);
        m_beam.m_centre = {0.0f, 6.0f};
        m_beam.m_radius = 3.0f;
        m_beam.Set_Active(true);
    }
    void TearDown() override
    {
        m_beam.Set_Active(false);
        Player_Fixture::TearDown();
    }

    // Frames until the beam lets the player go (at most limit), recording the ball's path.
    int Carry(u32 player, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            m_beam.Update(Player_Test::Step, m_landing.data(), static_cast<u32>(m_landing.size()));
            if (!m_beam.Is_Active(player))
                return frame;
            m_path.push_back(m_beam.Get_Record(player).ball);
            m_chosen.push_back(m_beam.Get_Record(player).platform);
        }
        return -1;
    }

    Level_Services m_level_services;
    Tractor_Beam m_beam;
    std::vector<Vec2> m_landing = {{4.0f, 3.0f}, {-2.0f, 8.0f}, {5.0f, 9.0f}};
    std::vector<Vec2> m_path;
    std::vector<s32> m_chosen;
};

TEST_F(Tractor_Beam_Test, A_Captured_Player_Waits_Flies_To_The_Centre_Then_Curves_Down_Onto_The_Nearest_Point)
{
    Player_Actor& player = Spawn({-12.0f, 0.0f});
    const Vec2 start = player.Get_Position();
    m_beam.Capture(0, 0.25f);
    ASSERT_GT(Carry(0, 600), 0) << "the player lands";

    // It hangs where it was while it waits.
    EXPECT_EQ(m_path.front().x, start.x);
    EXPECT_EQ(m_path[10].x, start.x);
    // Outside the radius it flies straight at the centre without a point.
    const Vec2 aim = {0.0f - start.x, 6.0f - start.y};
    for (size_t i = 0; i < m_path.size() && m_chosen[i] < 0; ++i) {
        const float cross = (m_path[i].x - start.x) * aim.y - (m_path[i].y - start.y) * aim.x;
        EXPECT_NEAR(cross, 0.0f, 1e-3f) << "frame " << i;
    }
    // The point is chosen once inside the radius: the nearest to the ball there.
    size_t first = 0;
    while (first < m_chosen.size() && m_chosen[first] < 0)
        ++first;
    ASSERT_LT(first, m_chosen.size());
    const Vec2 there = m_path[first];
    EXPECT_LT(std::hypot(there.x, there.y - 6.0f), 3.0f + 10.0f * Player_Test::Step);
    EXPECT_EQ(m_chosen[first], 1) << "(-2, 8) is the nearest of the three from the left";
    for (size_t i = first; i < m_chosen.size(); ++i)
        EXPECT_EQ(m_chosen[i], 1);

    // It lands above the point, solid and blinking.
    const Vec2 end = m_path.back();
    EXPECT_LT(std::fabs(end.x + 2.0f), 1.0f);
    EXPECT_GT(end.y, 7.0f);
    EXPECT_FALSE(player.Is_Ethereal());
    EXPECT_EQ(player.Get_Blink_Kind(), Player_Actor::blink_invincible);
    EXPECT_EQ(Logged("Tractor beam selected platform 1 for player 0."), 1);
    EXPECT_EQ(Logged("Player 0 tractor beam finished."), 1);
}

TEST_F(Tractor_Beam_Test, A_Player_Below_Its_Point_Keeps_Flying_Until_It_Is_Above)
{
    m_landing = {{0.0f, 6.5f}};
    Spawn({0.0f, 0.0f});
    m_beam.m_centre = {0.0f, 5.0f};
    m_beam.Capture(0, 0.0f);
    ASSERT_GT(Carry(0, 600), 0);
    // Close enough below the point, it was still carried.
    int close_below = 0;
    for (const Vec2& p : m_path)
        close_below += p.y <= 6.7f && p.y > 5.7f ? 1 : 0;
    EXPECT_GT(close_below, 0);
    EXPECT_GT(m_beam.Get_Record(0).ball.y, 6.7f) << "it lands only from above";
}

TEST_F(Tractor_Beam_Test, Switching_The_Beam_Off_Drops_A_Carried_Player_At_Once_Without_A_Blink)
{
    Player_Actor& player = Spawn({-12.0f, 0.0f});
    m_beam.Capture(0, 0.0f);
    m_beam.Capture(0, 5.0f); // a held player is not captured again
    for (int i = 0; i < 10; ++i)
        m_beam.Update(Player_Test::Step, m_landing.data(), static_cast<u32>(m_landing.size()));
    ASSERT_TRUE(m_beam.Is_Active(0u));
    EXPECT_TRUE(player.Is_Ethereal());
    EXPECT_NE(player.Get_Position().x, -12.0f) << "no five-second wait";
    m_beam.Set_Active(false);
    EXPECT_FALSE(m_beam.Is_Active(0u));
    EXPECT_EQ(m_beam.Get_Record(0).platform, -1);
    EXPECT_FALSE(player.Is_Ethereal());
    EXPECT_EQ(player.Get_Blink_Kind(), Player_Actor::blink_none);
}

TEST_F(Tractor_Beam_Test, Without_Landing_Points_A_Player_Flies_Past_The_Centre_And_Never_Lands)
{
    m_landing.clear();
    Spawn({-12.0f, 6.0f});
    m_beam.Capture(0, 0.0f);
    EXPECT_EQ(Carry(0, 240), -1);
    EXPECT_GT(m_path.back().x, 20.0f) << "straight on along its first direction";
    EXPECT_NEAR(m_path.back().y, 6.0f, 1e-3f);
}

} // namespace
