// Enemies on a path: which move modes and behaviours follow it, the way back along it, the return
// to the spawn position on screen, and the view radius the path gives.
#include "World_Fixture.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Actors/Obj_Mover.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Two kinds that differ only in their move mode, both 2 units a second, both with a small view.
const char k_Path_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "floater", move_mode = MOVE_MODE_PATTERN, move_speed = 2, vis_radius = 1,
                         scale = Vec3(2, 3, 1), __main_actor_def__ = main })
    ACTOR_Register_Def({ actor_type = "walker", move_mode = MOVE_MODE_NORMAL, move_speed = 2, vis_radius = 1,
                         __main_actor_def__ = main })
)";

class Actor_Enemy_Path_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Path_Definitions);
    }

    // In a fresh level, a generator at (1, 1) with the straight path (1, 1) -> (7, 1) releases one
    // enemy of kind; the enemy is spawned, initialized and on screen.
    Actor_Enemy* Spawn_On_Path(const char* kind)
    {
        Dispatch();
        m_entities.reset();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
        auto* generator = dynamic_cast<Entity_Generator*>(
            m_entities->Create_Entity(Id("entity_generator"), Vec2{1, 1}, 0.0f, 0xFFFFu));
        EXPECT_NE(generator, nullptr);
        if (generator == nullptr)
            return nullptr;
        Set_Name(generator, "entity_id", kind);
        Set_Number(generator, "spawn_interval", 0);
        Set_Flag(generator, "check_overlap", false);
        for (const Vec2& at : {Vec2{1, 1}, Vec2{7, 1}})
            generator->Get_Mover().Add_Point(at, 1.0f, -1)->interpolation = Interpolation_Linear;
        m_entities->Initialize();
        for (int i = 0; i < 3 && generator->Get_Active_Entities().Is_Empty(); ++i)
            generator->Update(0.1f);
        EXPECT_EQ(generator->Get_Active_Entities().Size(), 1u);
        if (generator->Get_Active_Entities().Is_Empty())
            return nullptr;
        Dispatch();
        auto* enemy = dynamic_cast<Actor_Enemy*>(m_entities->Get_Entity(generator->Get_Active_Entities()[0]));
        if (enemy != nullptr)
            enemy->Screen_Activate();
        return enemy;
    }
};

TEST_F(Actor_Enemy_Path_Test, Only_A_Pattern_Enemy_Following_Its_Path_Moves_Along_It)
{
    struct Case {
        const char* kind;
        s32 behavior;
        float x_after_one_second;
    };
    const Case cases[] = {
        {"floater", behavior_move_path, 3.0f}, // 2 units a second from (1, 1)
        {"floater", behavior_idle, 1.0f},
        {"floater", behavior_patrol, 1.0f},
        {"walker", behavior_move_path, 1.0f}, // its surface mover moves it, not the path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " behaviour " << c.behavior);
        Actor_Enemy* enemy = Spawn_On_Path(c.kind);
        ASSERT_NE(enemy, nullptr);
        enemy->Set_Behavior(c.behavior);
        for (int i = 0; i < 4; ++i)
            enemy->Update(0.25f);
        EXPECT_NEAR(enemy->Get_Position().x, c.x_after_one_second, 1e-4f);
        EXPECT_NEAR(enemy->Get_Position().y, 1.0f, 1e-4f);
    }
}

TEST_F(Actor_Enemy_Path_Test, A_Floater_Goes_Back_And_Forth_Between_Its_Path_Ends)
{
    Actor_Enemy* enemy = Spawn_On_Path("floater");
    ASSERT_NE(enemy, nullptr);
    enemy->Set_Behavior(behavior_move_path);
    // Five seconds at 2 units a second cover the 6-unit path there and two thirds of the way back.
    float previous = enemy->Get_Position().x, lowest = previous, highest = previous;
    bool turned = false;
    for (int i = 0; i < 300; ++i) {
        enemy->Update(1.0f / 60);
        const float x = enemy->Get_Position().x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        turned = turned || x < previous;
        if (!turned) {
            EXPECT_GE(x, previous) << "step " << i;
        }
        previous = x;
    }
    EXPECT_TRUE(turned);
    EXPECT_NEAR(highest, 7.0f, 1e-3f) << "the far end reached";
    EXPECT_GE(lowest, 1.0f - 1e-3f);
    EXPECT_LT(previous, 4.0f) << "well on the way back";
}

TEST_F(Actor_Enemy_Path_Test, Coming_Back_On_Screen_Starts_Again_From_The_Spawn_Position_And_The_Path_Start)
{
    Actor_Enemy* enemy = Spawn_On_Path("floater");
    ASSERT_NE(enemy, nullptr);
    enemy->Set_Behavior(behavior_move_path);
    for (int i = 0; i < 60; ++i)
        enemy->Update(1.0f / 30);
    ASSERT_GT(enemy->Get_Position().x, 4.0f);
    enemy->Screen_Deactivate();
    enemy->Screen_Activate();
    EXPECT_EQ(enemy->Get_Position().x, 1.0f);
    EXPECT_EQ(enemy->Get_Position().y, 1.0f);
    enemy->Update(0.5f);
    EXPECT_NEAR(enemy->Get_Position().x, 2.0f, 1e-4f) << "the path runs from its first point again";
}

TEST_F(Actor_Enemy_Path_Test, The_Definition_Gives_Scale_And_The_Path_Widens_A_Floaters_View)
{
    Actor_Enemy* floater = Spawn_On_Path("floater");
    ASSERT_NE(floater, nullptr);
    EXPECT_EQ(floater->Get_Scale().x, 2.0f);
    EXPECT_EQ(floater->Get_Scale().y, 3.0f);
    // vis_radius is scaled by x; the path's larger extent (6 across) is added.
    EXPECT_FLOAT_EQ(floater->Get_View_Radius(), 2.0f + 6.0f);
    Actor_Enemy* walker = Spawn_On_Path("walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_FLOAT_EQ(walker->Get_View_Radius(), 1.0f);
}

} // namespace
