// The focus beam striking a target: it ends on the target, the hit burst sits there facing along the
// beam, the edge burst goes out at the end instead of running on past it, the active effect stays at
// the start turned back along the beam, and the loop is heard.
#include "Player_Audio_Fixture.h"

#include "../Combat/Combat_Test_Support.h"

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Entity.h"
#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/World/Particle_Manager.h"
#include "System/Audio/Audio_Event.h"
#include "System/Input/Controller.h"

#include "K_Olva/Mtx44.h"

#include <box2d/b2_body.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <memory>
#include <vector>

using namespace JQZ_ORVO;
using namespace Audio_Test;

namespace {

constexpr float Beam_Strike_Step = 1.0f / 60.0f;
// What the hit pass reports as damaged without an enemy definition: a boss's node.
constexpr s32 Beam_Strike_Node_Type = 45;

/// A held effect that keeps its last strength, place and up axis.
struct Beam_Strike_Instance : JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance {
    void Set_Transform(const Mtx44& m) override
    {
        at = {m.m[12], m.m[13]};
        up = {m.m[4], m.m[5]};
    }
    void Set_Velocities(const JQZ_Ombrelite_Jul_2007::Particle_Vec4&, const JQZ_Ombrelite_Jul_2007::Particle_Vec4&) override {}
    void Attach(const JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform>&, const Mtx44&) override {}
    void Set_Transform_With_Velocity(const Mtx44& m, float) override { Set_Transform(m); }
    void Set_Rate(float r) override { rate = r; }
    void Set_Max_Age(float) override {}
    void Reset_Velocity() override {}
    bool Is_Emission_Done() const override { return false; }
    bool Is_Finished() const override { return false; }
    void Kill_Particles() override {}
    void Kill_Sources() override {}
    void Stop() override {}
    float rate = -1.0f;
    Vec2 at{0.0f, 0.0f};
    Vec2 up{0.0f, 0.0f};
};

/// One-shots by resource, held effects by effect id (each a recording instance).
struct Beam_Strike_Particles : Particle_Manager {
    struct Shot {
        u32 resource;
        Vec2 at;
        Vec2 up;
    };
    void Spawn_One_Shot_By_Resource_Current(u32 resource, const Mtx44& t, s32) override
    {
        shots.push_back({resource, {t.m[12], t.m[13]}, {t.m[4], t.m[5]}});
    }
    void Spawn_Attached_Current(Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, u32, s32) override
    {
        Ref_Ptr<Beam_Strike_Instance> instance(new Beam_Strike_Instance);
        out = instance;
    }
    std::vector<Shot> shots;
};

class Beam_Strike_Test : public Player_Audio_Fixture {
protected:
    void SetUp() override
    {
        Player_Audio_Fixture::SetUp();
        // The barrages' beams loop the flow cannon's sound: a project of its own beside the game's.
        Audio_Event::Reset_Event_Table();
        Load("beams.fev", "event fx_flow_cannon_loop group=world category=sfx/gameplay sound=tone.ogg loop=1 mode=3d "
                          "max_playbacks=4\n");
        Audio_Event::Init_Event_Table();
        // A floor under the player, so that the beam's start stays put.
        b2BodyDef body;
        body.type = b2_staticBody;
        b2PolygonShape floor;
        floor.SetAsBox(50.0f, 0.5f, {0.0f, -0.5f}, 0.0f);
        m_collision->Get_World()->CreateBody(&body)->CreateFixture(&floor, 1.0f);
        m_defs = std::make_unique<Combat_Test::Code_Defs>();
        Ref_Ptr<Barrage_Def> def(new Barrage_Def());
        def->m_id = Combat_Test::Id("Player_Beam_Attack");
        def->m_bullet_type = Bullet_Type::beam_player;
        def->m_flow_align = Flow_Align::UNDEFINED;
        def->m_num_bullets = 1;
        def->m_move_speed = 60.0f;
        def->m_lifetime = 30.0f;
        def->m_start_dir = Barrage_Def::dir_original;
        m_defs->defs[def->m_id] = def;
        m_services.particles = &m_particles;
        m_bullets = std::make_unique<Bullet_Manager>(m_collision.Get());
        m_bullets->Set_Players(m_players.get());
        m_bullets->Set_Level(&m_services);
    }
    void TearDown() override
    {
        m_target.reset();
        m_bullets.reset();
        m_defs.reset();
        Player_Audio_Fixture::TearDown();
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            m_events.Dispatch(Beam_Strike_Step);
            m_collision->Step(Beam_Strike_Step);
            m_collision->Report_Overlaps();
            m_players->Update_From_Controllers(&m_idle, &m_idle, Beam_Strike_Step);
            m_bullets->Update(Beam_Strike_Step);
        }
    }
    /// The player standing on the floor, facing right: where its beam will start.
    Vec2 Settle()
    {
        Player_Actor& p = *m_players->Get_Player(0);
        Run(30);
        p.Set_Facing_Dir(1);
        return p.Get_Center_Pos();
    }
    /// The beam the player fires, once it has run for a second.
    const Bullet_Entity* Fire()
    {
        Player_Actor& p = *m_players->Get_Player(0);
        p.Get_States().Set_Next_State(Player_States::State_Special_Beam_Attack);
        for (int i = 0; i < 600 && !p.Get_Beam().Is_Firing(); ++i)
            Run(1);
        EXPECT_TRUE(p.Get_Beam().Is_Firing());
        Run(60);
        const auto& beam = static_cast<const Player_Beam_Attack_Impl&>(p.Get_Beam());
        const Barrage_Inst* barrage = m_bullets->Find_Barrage(beam.Get_Barrage_Id());
        return barrage != nullptr && barrage->Get_Bullet_Count() > 0 ? barrage->Get_Bullet(0).m_entity : nullptr;
    }
    u32 Shots_Of(s32 resource) const
    {
        u32 n = 0;
        for (const Beam_Strike_Particles::Shot& s : m_particles.shots)
            n += s.resource == static_cast<u32>(resource) ? 1u : 0u;
        return n;
    }

    Null_Controller m_idle;
    Beam_Strike_Particles m_particles;
    Level_Services m_services;
    std::unique_ptr<Combat_Test::Code_Defs> m_defs;
    std::unique_ptr<Bullet_Manager> m_bullets;
    std::unique_ptr<Combat_Test::Target> m_target;
};

} // namespace

TEST_F(Beam_Strike_Test, A_Beam_That_Strikes_Ends_There_And_Its_Edge_Goes_Out)
{
    const Bullet_Info& info = Bullet_Type::Get_Cached_Info(Bullet_Type::beam_player, Flow_Align::UNDEFINED);
    const Vec2 origin = Settle();
    m_target = std::make_unique<Combat_Test::Target>(40u, Vec2{origin.x + 6.0f, origin.y}, 0.6f, 0.6f);
    m_target->Set_Type(Beam_Strike_Node_Type);
    const Bullet_Entity* beam = Fire();
    ASSERT_NE(beam, nullptr);
    ASSERT_FALSE(m_target->hits.empty()) << "the beam struck the target";
    const Vec2 start = beam->m_data->m_position;
    ASSERT_NEAR(beam->m_data->m_dir_vec.x, 1.0f, 1e-4f) << "fired to the right";
    EXPECT_NEAR(beam->m_beam_length, 6.0f, 0.05f) << "the beam ends on the target";

    ASSERT_GE(Shots_Of(info.m_hit_player_effect), 1u);
    const auto hit = m_particles.shots.back();
    EXPECT_EQ(hit.resource, static_cast<u32>(info.m_hit_player_effect));
    EXPECT_NEAR(hit.at.x, start.x + 6.0f, 0.05f) << "the hit burst sits at the beam's end";
    EXPECT_NEAR(hit.at.y, start.y, 0.05f);
    EXPECT_NEAR(hit.up.x, 1.0f, 1e-4f) << "facing along the beam";

    const auto* edge = static_cast<const Beam_Strike_Instance*>(beam->m_beam_edge_effect.Get());
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->rate, 0.0f) << "the edge burst goes out on a strike";
    EXPECT_NEAR(edge->at.x, start.x + 6.0f, 0.05f) << "at the end, not a step of growth past the target";

    const auto* active = static_cast<const Beam_Strike_Instance*>(beam->m_beam_active_effect.Get());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->rate, 1.0f);
    EXPECT_NEAR(active->at.x, start.x, 1e-4f) << "the active effect sits at the start";
    EXPECT_NEAR(active->at.y, start.y, 1e-4f);
    EXPECT_NEAR(active->up.x, -1.0f, 1e-4f) << "turned back along the beam";

    EXPECT_TRUE(beam->m_beam_loop.Is_Playing());
    EXPECT_FLOAT_EQ(beam->m_beam_loop.Get_Volume(), 1.0f) << "the loop is heard once the beam runs";
}

TEST_F(Beam_Strike_Test, A_Beam_That_Strikes_Nothing_Keeps_Its_Edge_Ahead_Of_Its_End)
{
    const Bullet_Info& info = Bullet_Type::Get_Cached_Info(Bullet_Type::beam_player, Flow_Align::UNDEFINED);
    Settle();
    const Bullet_Entity* beam = Fire();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(Shots_Of(info.m_hit_player_effect), 0u);
    EXPECT_NEAR(beam->m_beam_length, info.m_beam_max_length, 1e-3f);
    const auto* edge = static_cast<const Beam_Strike_Instance*>(beam->m_beam_edge_effect.Get());
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->rate, 1.0f);
    const float lead = beam->m_data->m_move_speed / 60.0f;
    EXPECT_NEAR(edge->at.x, beam->m_data->m_position.x + info.m_beam_max_length + lead, 0.05f)
        << "a free beam's edge leads its end by a step of growth";
}
