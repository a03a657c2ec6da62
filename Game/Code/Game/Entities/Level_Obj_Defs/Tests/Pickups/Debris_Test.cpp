// Debris: thrown pieces fall under the world's gravity onto the level and pass through each other.
#include "Bounded_Mesh.h"
#include "Particle_Fakes.h"

#include "Engine/Component_Id_Registry.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Particle_Fakes;
using JQZ_ORVO::AA_Box_2D;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Vec2;

namespace {

constexpr float Dt = 1.0f / 60.0f;

class Debris_Test : public ::testing::Test {
protected:
    Debris_Test()
        : m_system_id(Om::Get_Component_Id_Registry().New_Id()), m_graph(Om::Create_DG_System(m_system_id)),
          m_manager(Create_Physical_Particle_Manager(&m_collision, nullptr))
    {
        m_root = Om::Create_DG_Collection_T(m_system_id, Om::Get_Component_Id_Registry().New_Id());
        // The level: a floor whose top is y = 0.
        m_floor = m_collision.Create_Box_Body({-50.0f, -1.0f, 50.0f, 0.0f}, {0.0f, 0.0f}, 0);
    }
    ~Debris_Test() override
    {
        m_manager.Reset();
        m_meshes.clear();
        m_root.Reset();
    }
    /// A piece at (x, y) whose mesh spans 1 x 2.
    void Add_Piece(float x, float y)
    {
        const u32 id = Om::Get_Component_Id_Registry().New_Id();
        Owner_Ptr<Om::DG_Collection> node = Om::Create_DG_Collection_T(m_system_id, id);
        static_cast<Om::DG_Collection_T*>(node.Get())->Get_Transform().Set_World_Matrix(At(x, y));
        m_meshes.push_back(std::make_unique<Bounded_Mesh>(m_system_id, id, Om::AA_Box{{0, 0, 0}, {1, 2, 0}}));
        m_root->Add_Component(Owner_Ptr<Om::DG_Component>(node.Release()));
    }
    static Mtx44 At(float x, float y)
    {
        Mtx44 m = Mtx44::Identity();
        m.m[12] = x;
        m.m[13] = y;
        return m;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            m_collision.Step(Dt);
            m_manager->Update(Dt);
        }
    }
    Vec2 Where(u32 i) const { return m_manager->Get_Entry(i).m_rigid_body->Get_Body_Position(); }

    u32 m_system_id;
    Owner_Ptr<Om::DG_System> m_graph;
    Collision_Manager_Impl m_collision;
    Owner_Ptr<Physical_Particle_Manager> m_manager;
    Ref_Ptr<Collision_Body> m_floor;
    std::vector<std::unique_ptr<Bounded_Mesh>> m_meshes;
    Owner_Ptr<Om::DG_Collection> m_root;
};

TEST_F(Debris_Test, Pieces_Fall_Onto_The_Level_Through_Each_Other)
{
    // Two pieces in the same place, dropped without a push.
    Add_Piece(0.0f, 4.0f);
    Add_Piece(0.0f, 4.0f);
    Physics_Body_Set set({-5.0f, -5.0f, 5.0f, 5.0f}, m_root.Get());
    ASSERT_EQ(set.Get_Count(), 2u);
    m_manager->Break_Up(set, {0.0f, 0.0f, 0.0f, 0.0f, false}, 0, 5.0f);
    ASSERT_EQ(m_manager->Get_Entry_Count(), 2u);
    const float start_y = Where(0).y;
    for (u32 i = 0; i < 2; ++i) {
        const b2Fixture* fixture = m_manager->Get_Entry(i).m_rigid_body->Get_Physics_Body()->GetFixtureList();
        ASSERT_NE(fixture, nullptr);
        EXPECT_EQ(fixture->GetFilterData().categoryBits, Collision_Body::category_debris);
        EXPECT_EQ(fixture->GetFilterData().maskBits & Collision_Body::category_debris, 0);
    }

    // Half a second of the world's gravity (10 down): about 1.25 lower, still side by side.
    Run(30);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_NEAR(start_y - Where(i).y, 1.25f, 0.15f) << i;
        EXPECT_NEAR(Where(i).x, Where(1 - i).x, 1e-3f) << "overlapping pieces push nothing apart";
    }

    // Both end up resting on the floor, not in it and not on each other: a 0.6 x 1.2 piece lies
    // with its centre 0.3 to 0.6 above the floor; one stacked on another would lie 0.9 or higher.
    Run(120);
    for (u32 i = 0; i < 2; ++i) {
        const b2Body* body = m_manager->Get_Entry(i).m_rigid_body->Get_Physics_Body();
        EXPECT_GT(Where(i).y, 0.25f) << i;
        EXPECT_LT(Where(i).y, 0.7f) << i;
        EXPECT_NEAR(body->GetLinearVelocity().y, 0.0f, 0.05f) << i;
    }
}

} // namespace
