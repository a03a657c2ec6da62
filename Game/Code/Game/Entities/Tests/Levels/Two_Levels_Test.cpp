// Two levels side by side in one process: each context keeps its own entities, particles and counts.
#include "Pickup_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include <gtest/gtest.h>

#include <map>

using namespace JQZ_ORVO;
using Pickup_Test::Id;

namespace {

// Counts the one-shot effects fired into it, by effect id.
class Counting_Particles : public Particle_Manager {
public:
    void Spawn_One_Shot_Current(u32 effect_id, const Mtx44&, s32) override { ++one_shots[effect_id]; }
    std::map<u32, u32> one_shots;
};

class Two_Levels_Test : public Pickup_Test::Pickup_Fixture {
protected:
    void SetUp() override
    {
        Pickup_Fixture::SetUp();
        m_first.particles = &m_first_particles;
        m_second.particles = &m_second_particles;
        m_first.players = m_second.players = m_players.get();
    }
    Collectable_Obj& Place_In(Entity_Manager& level, s32 kind)
    {
        Entity_Base* entity = level.Create_Entity(Id("collectable"), {5.0f, 3.0f}, 0.0f, 0xFFFF);
        EXPECT_NE(entity, nullptr);
        auto& collectable = *static_cast<Collectable_Obj*>(entity);
        collectable.Set_Attribute(Id("item_type"), Lua_Attribute_Value::Number(static_cast<float>(kind)));
        return collectable;
    }

    Counting_Particles m_first_particles;
    Counting_Particles m_second_particles;
    Level_Services m_first;
    Level_Services m_second;
};

TEST_F(Two_Levels_Test, Each_Level_Keeps_Its_Entities_Particles_And_Counters)
{
    Entity_Manager first(m_first, &m_pickups);
    auto second = std::make_unique<Entity_Manager>(m_second, &m_pickups);
    Collectable_Obj& coin = Place_In(first, 0);
    Place_In(*second, 0);
    Place_In(*second, 0);
    Collectable_Obj& gem = Place_In(*second, 3);
    first.Initialize();
    second->Initialize();

    // Each entity was handed the level of the manager that made it.
    EXPECT_EQ(m_first.entities, &first);
    EXPECT_EQ(m_second.entities, second.get());
    EXPECT_EQ(coin.Get_Level(), &m_first);
    EXPECT_EQ(gem.Get_Level(), &m_second);
    EXPECT_EQ(first.Get_Entity(coin.Get_Obj_Id()), &coin);
    EXPECT_EQ(second->Get_Entities_Count(), 3u);

    // The counts were class-wide once: now the second level's placements leave the first's alone.
    EXPECT_EQ(m_first.stats.collectable_total[0], 1u);
    EXPECT_EQ(m_first.stats.collectable_sum, 1u);
    EXPECT_EQ(m_second.stats.collectable_total[0], 2u);
    EXPECT_EQ(m_second.stats.collectable_total[3], 1u);
    EXPECT_EQ(m_second.stats.collectable_sum, 3u);

    // An effect fired for an entity lands in its own level's particles only.
    Level_Obj_Support::Fire_Particle(coin.Get_Level(), 77, coin.Get_Position());
    Level_Obj_Support::Fire_Particle(gem.Get_Level(), 78, gem.Get_Position());
    EXPECT_EQ(m_first_particles.one_shots, (std::map<u32, u32>{{77, 1}}));
    EXPECT_EQ(m_second_particles.one_shots, (std::map<u32, u32>{{78, 1}}));

    // A new level in the second context restarts its counts; the first level goes on untouched.
    second.reset();
    EXPECT_EQ(m_second.entities, nullptr);
    second = std::make_unique<Entity_Manager>(m_second, &m_pickups);
    EXPECT_EQ(m_second.stats.collectable_sum, 0u);
    EXPECT_EQ(m_first.stats.collectable_sum, 1u);
    EXPECT_EQ(m_first.entities, &first);
    EXPECT_EQ(first.Get_Entity(coin.Get_Obj_Id()), &coin);
    second.reset();
}

} // namespace
