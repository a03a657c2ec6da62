// A world holding the chaos boss: spawning it, stepping it with its nodes, and reaching its fight.
#pragma once

#include "World_Fixture.h"

#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Core/Entity_Manager.h"

#include <gtest/gtest.h>

class Chaos_Fight_Fixture : public Actor_Test::World_Fixture {
protected:
    static constexpr float Step = 1.0f / 60.0f;

    Boss_Chaos& Spawn_Boss()
    {
        auto* boss = dynamic_cast<Boss_Chaos*>(m_entities->Create_Entity(Actor_Test::Id("chaos"), {0, 120}, 0.0f, 0xFFFFu));
        EXPECT_NE(boss, nullptr);
        m_entities->Initialize();
        boss->Screen_Activate();
        return *boss;
    }
    // Steps the boss and its living nodes (with the boss's graphics step, where the pulse lives).
    void Run(Boss_Chaos& boss, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            boss.Update(Step);
            boss.Update_Graphics(Step);
            for (JQZ_ORVO::u32 n = 0; n < boss.Get_Node_Count(); ++n)
                if (Entity_Base* node = m_entities->Get_Entity(boss.Get_Node(n).node_id))
                    if (node->Is_Alive())
                        node->Update(Step);
            Dispatch();
        }
    }
    // Reaches the fight: the boss is met, the introduction runs, phase 0's nodes appear.
    void Start_Fight(Boss_Chaos& boss)
    {
        Invoke("boss_reached", 1);
        Run(boss, 60 * 8);
        ASSERT_EQ(boss.Get_Phase(), 0);
        ASSERT_GT(boss.Get_Node_Count(), 0u);
    }
};
