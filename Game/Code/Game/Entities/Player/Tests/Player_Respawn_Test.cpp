// Players who fall out of the level: put back at the spawn point, or at the last checkpoint once one
// activated; players on the level, high above it or dead stay where they are.
#include "Player_Test_Support.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Entity_Events.h"

#include <box2d/b2_polygon_shape.h>

using namespace JQZ_ORVO;
using namespace Player_Test;

namespace {

class Player_Respawn_Test : public Player_Fixture {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        m_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_services);
        m_services.players = m_players.get();
        // A ledge over a pit: level geometry from y = -10 up, through the manager as the level adds it.
        Add_Level_Box(-20.0f, -1.0f, 0.0f, 0.0f);
        Add_Level_Box(30.0f, -10.0f, 40.0f, -9.0f);
    }
    void Add_Level_Box(float min_x, float min_y, float max_x, float max_y)
    {
        b2PolygonShape shape;
        Set_Box_Shape(shape, {0.5f * (max_x - min_x), 0.5f * (max_y - min_y)},
                      {0.5f * (min_x + max_x), 0.5f * (min_y + max_y)});
        m_collision->Add_Level_Polygon(shape, 0);
    }
    /// Steps until every player lies deeper than depth below the origin or count steps passed.
    int Steps_Until_Below(float depth, int count)
    {
        for (int i = 1; i <= count; ++i) {
            Run(1);
            bool all = true;
            for (u32 p = 0; p < m_players->Get_Player_Count(); ++p)
                all = all && Player(p).Get_Position().y < depth;
            if (all)
                return i;
        }
        return -1;
    }

    Level_Services m_services;
};

TEST_F(Player_Respawn_Test, The_Level_Box_Encloses_Every_Level_Polygon)
{
    AA_Box_2D box{};
    ASSERT_TRUE(m_collision->Get_Level_Box(box));
    EXPECT_FLOAT_EQ(-20.0f, box.min_x);
    EXPECT_FLOAT_EQ(-10.0f, box.min_y);
    EXPECT_FLOAT_EQ(40.0f, box.max_x);
    EXPECT_FLOAT_EQ(0.0f, box.max_y);
}

TEST_F(Player_Respawn_Test, A_Player_Falling_Past_The_Level_Comes_Back_At_The_Spawn_Point_Once)
{
    // Dropped over the pit: it falls past y = -40 (30 below the lowest geometry) and is put back
    // on the ledge, where it lands and stays.
    Spawn({-10.0f, 1.0f});
    Player(0).Teleport({10.0f, 5.0f}, false);
    bool came_back = false;
    for (int i = 0; i < 600 && !came_back; ++i) {
        Run(1);
        ASSERT_GE(Player(0).Get_Position().y, -10.0f - Player_Manager::lost_depth - 2.0f) << "step " << i;
        came_back = Logged("fell out of the level") == 1;
    }
    ASSERT_TRUE(came_back);
    Run(120);
    EXPECT_NEAR(-10.0f, Player(0).Get_Position().x, 0.01f);
    EXPECT_NEAR(0.0f, Player(0).Get_Position().y, 0.1f) << "stands on the ledge again";
    EXPECT_EQ(1, Logged("fell out of the level"));
}

TEST_F(Player_Respawn_Test, Players_On_Or_Above_The_Level_Or_Dead_Stay_Where_They_Are)
{
    struct Case {
        const char* name;
        Vec2 at;
        bool dead;
        bool moved;
    };
    const float lost = -10.0f - Player_Manager::lost_depth;
    const Case cases[] = {
        {"just above the line", {10.0f, lost + 0.5f}, false, false},
        {"far above the level", {10.0f, 500.0f}, false, false},
        {"beyond the side, still high", {500.0f, 0.0f}, false, false},
        {"below the line", {10.0f, lost - 0.5f}, false, true},
        {"dead below the line", {10.0f, lost - 0.5f}, true, false},
    };
    for (const Case& c : cases) {
        Spawn({-10.0f, 1.0f});
        if (c.dead)
            Player(0).Kill(Default_Damage_Info());
        Player(0).Teleport(c.at, false);
        m_players->Update_From_Controllers(&m_idle, &m_idle, Step);
        const bool moved = Player(0).Get_Position().x < 0.0f;
        EXPECT_EQ(c.moved, moved) << c.name;
    }
}

TEST_F(Player_Respawn_Test, After_A_Checkpoint_Both_Co_Op_Players_Come_Back_There_Side_By_Side)
{
    Spawn({-10.0f, 1.0f}, true);
    // A checkpoint at x = -4 on the ledge activated (as Checkpoint_Def does).
    m_players->Set_Respawn_Pos({-4.0f, 0.0f});

    Player(0).Teleport({10.0f, 5.0f}, false);
    Player(1).Teleport({12.0f, 5.0f}, false);
    ASSERT_GT(Steps_Until_Below(-15.0f, 600), 0);
    Run(240);
    EXPECT_EQ(2, Logged("fell out of the level"));
    const float x0 = Player(0).Get_Position().x, x1 = Player(1).Get_Position().x;
    EXPECT_LT(x0, x1) << "player 0 left of player 1";
    EXPECT_NEAR(-4.0f, 0.5f * (x0 + x1), 0.01f) << "about the checkpoint";
    EXPECT_NEAR(0.0f, Player(0).Get_Position().y, 0.1f);
    EXPECT_NEAR(0.0f, Player(1).Get_Position().y, 0.1f);
}

} // namespace
