// The focus beam striking a target: it ends on the target, the hit burst sits there facing along the
// beam, the edge burst goes out at the end instead of running on past it, the active effect stays at
// the start turned back along the beam, and the loop is heard.
#include "Player_Audio_Fixture.h"

#include "../Combat/Combat_Test_Support.h"
#include "Attached_Test_Support.h"

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Entity.h"
#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/World/Particle_Manager.h"
#include "System/Audio/Audio_Event.h"
#include "System/Game_Resources.h"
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

// The fixture adds a bullet manager, a floor, one beam definition built in code and a recording
// particle manager to the audio fixture's player. A test calls Settle first, to bring the player
// to rest facing right, and then Fire, which returns the beam's bullet entity after a second of
// firing. One test puts a target in the way and the other leaves the path free. Both then compare
// the beam's length and the recorded effects with where the beam should end.
constexpr float Beam_Strike_Step = 1.0f / 60.0f;
// What the hit pass reports as damaged without an enemy definition: a boss's node.
constexpr s32 Beam_Strike_Node_Type = 45;

class Beam_Strike_Test : public Player_Audio_Fixture {
protected:
    void SetUp() override
    {
        Player_Audio_Fixture::SetUp();
        // The barrages' beams loop the flow cannon's sound: a project of its own beside the game's.
        Audio_Event::Reset_Event_Table();
        // The event table is reset before this project is loaded and built again after it, so that
        // the table takes in the new event.
        Load("beams.fev", "event fx_flow_cannon_loop group=world category=sfx/gameplay sound=tone.ogg loop=1 mode=3d "
                          "max_playbacks=4\n");
        Audio_Event::Init_Event_Table();
        // A floor under the player, so that the beam's start stays put.
        b2BodyDef body;
        body.type = b2_staticBody;
        b2PolygonShape floor;
        // SetAsBox takes half extents: 0.5 around a centre at y = -0.5 puts the top of the floor
        // at y = 0, the height at which the fixture spawns the player.
        floor.SetAsBox(50.0f, 0.5f, {0.0f, -0.5f}, 0.0f);
        m_collision->Get_World()->CreateBody(&body)->CreateFixture(&floor, 1.0f);
        m_defs = std::make_unique<Combat_Test::Code_Defs>();
        Ref_Ptr<Barrage_Def> def(new Barrage_Def());
        // The id is the hash of the name, and Code_Defs looks definitions up by that hash, so a
        // changed name here would leave the beam without its definition.
        def->m_id = Combat_Test::Id("Player_Beam_Attack");
        def->m_bullet_type = Bullet_Type::beam_player;
        def->m_flow_align = Flow_Align::UNDEFINED;
        def->m_num_bullets = 1;
        // At 60 units a second and 60 steps a second the beam grows by one unit a step, so a
        // target 6 away is reached in about six steps.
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
        // The target and the bullets must go before the base fixture resets the collision manager:
        // the target's destructor releases a collision box, and the bullet manager was built on a
        // raw pointer to that manager.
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
            // Players update before bullets, so the bullets' update follows the player's own in
            // the same step.
            m_players->Update_From_Controllers(&m_idle, &m_idle, Beam_Strike_Step);
            m_bullets->Update(Beam_Strike_Step);
        }
    }
    /// The player standing on the floor, facing right: where its beam will start.
    Vec2 Settle()
    {
        Player_Actor& p = *m_players->Get_Player(0);
        Run(30);
        // The controller is idle, so the aim is zero and the beam takes its direction from the
        // facing: 1 fires it to the right.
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
        // Sixty more steps give the beam time to grow to its end and its effects time to settle
        // before anything is measured.
        Run(60);
        // The barrage id is read through the implementation class. The cast is unchecked and holds
        // only while Get_Beam returns that class.
        const auto& beam = static_cast<const Player_Beam_Attack_Impl&>(p.Get_Beam());
        const Barrage_Inst* barrage = m_bullets->Find_Barrage(beam.Get_Barrage_Id());
        // The result is null when the barrage has gone or holds no bullet, so callers assert on it
        // before reading the beam.
        return barrage != nullptr && barrage->Get_Bullet_Count() > 0 ? barrage->Get_Bullet(0).m_entity : nullptr;
    }
    /// The one-shots of game resource resource, in the order spawned.
    std::vector<Attached_Test::Recording_Particles::Spawn> Shots_Of(s32 resource) const
    {
        std::vector<Attached_Test::Recording_Particles::Spawn> shots;
        for (const auto& shot : m_particles.m_one_shots)
            if (shot.id == Get_Game_Resource(static_cast<u32>(resource)))
                shots.push_back(shot);
        return shots;
    }
    static const Attached_Test::Recording_Instance* Held(const Bullet_Effects::Effect_Ref& effect)
    {
        // The unchecked cast relies on the effect having been made by m_particles.
        return static_cast<const Attached_Test::Recording_Instance*>(effect.Get());
    }

    Null_Controller m_idle;
    Attached_Test::Recording_Particles m_particles;
    // The bullets' level is separate from the players' m_player_level; here only its particles are
    // set.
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
    // The target was placed 6 to the right of the player's centre, and the expected length runs to
    // that position.
    EXPECT_NEAR(beam->m_beam_length, 6.0f, 0.05f) << "the beam ends on the target";

    const auto hits = Shots_Of(info.m_hit_player_effect);
    ASSERT_GE(hits.size(), 1u);
    // The latest burst is the one checked, as a beam held on a target can leave several. In these
    // matrices elements 12 and 13 are the position, and 4 and 5 the x and y of the direction
    // faced.
    const JQZ_ORVO::Mtx44& hit = hits.back().transform;
    EXPECT_NEAR(hit.m[12], start.x + 6.0f, 0.05f) << "the hit burst sits at the beam's end";
    EXPECT_NEAR(hit.m[13], start.y, 0.05f);
    EXPECT_NEAR(hit.m[4], 1.0f, 1e-4f) << "facing along the beam";

    const Attached_Test::Recording_Instance* edge = Held(beam->m_beam_edge_effect);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->m_rate, 0.0f) << "the edge burst goes out on a strike";
    // With growth of one unit a step, an edge still running ahead would sit near start.x + 7, far
    // outside the tolerance.
    EXPECT_NEAR(edge->m_transform.m[12], start.x + 6.0f, 0.05f) << "at the end, not a step of growth past the target";

    const Attached_Test::Recording_Instance* active = Held(beam->m_beam_active_effect);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->m_rate, 1.0f);
    EXPECT_NEAR(active->m_transform.m[12], start.x, 1e-4f) << "the active effect sits at the start";
    EXPECT_NEAR(active->m_transform.m[13], start.y, 1e-4f);
    EXPECT_NEAR(active->m_transform.m[4], -1.0f, 1e-4f) << "turned back along the beam";

    EXPECT_TRUE(beam->m_beam_loop.Is_Playing());
    EXPECT_FLOAT_EQ(beam->m_beam_loop.Get_Volume(), 1.0f) << "the loop is heard once the beam runs";
}

TEST_F(Beam_Strike_Test, A_Beam_That_Strikes_Nothing_Keeps_Its_Edge_Ahead_Of_Its_End)
{
    const Bullet_Info& info = Bullet_Type::Get_Cached_Info(Bullet_Type::beam_player, Flow_Align::UNDEFINED);
    // The returned position is not needed, but the call is: the edge check below adds the length
    // to x, which holds only for a beam fired to the right.
    Settle();
    const Bullet_Entity* beam = Fire();
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(Shots_Of(info.m_hit_player_effect).empty());
    EXPECT_NEAR(beam->m_beam_length, info.m_beam_max_length, 1e-3f);
    const Attached_Test::Recording_Instance* edge = Held(beam->m_beam_edge_effect);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->m_rate, 1.0f);
    // The lead is one step of growth: a speed of 60 over 60 steps a second gives 1 unit.
    const float lead = beam->m_data->m_move_speed / 60.0f;
    EXPECT_NEAR(edge->m_transform.m[12], beam->m_data->m_position.x + info.m_beam_max_length + lead, 0.05f)
        << "a free beam's edge leads its end by a step of growth";
}
