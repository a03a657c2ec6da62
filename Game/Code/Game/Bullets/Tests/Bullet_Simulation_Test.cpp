// The bullet step in a level: walls hit and left, timed changes and their limit, deaths with their
// events and effects, expiry, the shield's pull, beams cut by walls, and the definition angles.
#include "Bullet_Test_Support.h"

#include "Game/Bullets/Gameplay/Bullet_Absorber.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include "K_Olva/Mtx44.h"

#include <cmath>
#include <vector>

using namespace JQZ_ORVO;
using namespace Bullet_Test;

namespace {

// Definitions for the tests below. A definition with base_barrage starts from the named one and
// overrides single fields. Units differ: start_dir and ang_vel are given in degrees, with 90
// pointing east along x, while target_dir in the events table is compared directly with the
// bullet's angle in radians.
const char k_Simulation_Defs[] = R"(
    -- A second wave far off keeps each of these barrages (and its bullets' state) for a test's length.
    BARRAGE_DEF_add{ name = "east", bullet_type = BULLET_SMALL, num_bullets = 1, start_dir = 90, move_speed = 10,
                     lifetime = 5, repeats = 2, repeats_delay = 30 }
    BARRAGE_DEF_add{ name = "short", bullet_type = BULLET_BIG, alignment = ALIGN_LIGHT, num_bullets = 1,
                     move_speed = 1, lifetime = 0.5, repeats = 2, repeats_delay = 30 }
    BARRAGE_DEF_add{ name = "still", bullet_type = BULLET_SMALL, num_bullets = 1, move_speed = 0, lifetime = 0 }
    BARRAGE_DEF_add{ name = "held", base_barrage = "still", repeats = 2, repeats_delay = 30 }
    BARRAGE_DEF_add{ name = "relative", bullet_type = BULLET_SMALL, num_bullets = 1, start_dir = 30,
                     dir_is_relative = true, repeats = 2, repeats_delay = 0.1, lifetime = 5 }
    BARRAGE_DEF_add{ name = "absolute", base_barrage = "relative", dir_is_relative = false }
    BARRAGE_DEF_add{ name = "spin", bullet_type = BULLET_SMALL, num_bullets = 3, ang_vel = 30, ang_vel_inc = 10,
                     lifetime = 5 }
    BARRAGE_DEF_add{ name = "spin_more", base_barrage = "spin", num_bullets = 4 }
    BARRAGE_DEF_add{ name = "spread", bullet_type = BULLET_SMALL, num_bullets = 5, ang_vel = 30,
                     ang_vel_inc = ANG_VEL_SPREAD, lifetime = 5 }
    BARRAGE_DEF_add{ name = "spread_more", base_barrage = "spread", move_speed = 2 }
    BARRAGE_DEF_add{ name = "turning", bullet_type = BULLET_SMALL, num_bullets = 1, move_speed = 6, lifetime = 5,
                     events_table = {
                         { event_type = BUL_EVENT_CHANGE_DIR, when_t = 0.5, seconds = 0.5, target_dir = 1.5 },
                         { event_type = BUL_EVENT_CHANGE_SPEED, when_t = 0.5, seconds = 0.5, speed = 2 },
                     } }
    BARRAGE_DEF_add{ name = "busy", bullet_type = BULLET_SMALL, num_bullets = 1, move_speed = 1, lifetime = 5,
                     events_table = {
                         { event_type = BUL_EVENT_CHANGE_DIR, when_t = 0.1, seconds = 1, target_dir = 1 },
                         { event_type = BUL_EVENT_CHANGE_DIR, when_t = 0.1, seconds = 1, target_ang_vel = 1 },
                         { event_type = BUL_EVENT_CHANGE_SPEED, when_t = 0.1, seconds = 1, speed = 3, vel_x = 1 },
                         { event_type = BUL_EVENT_CHANGE_DIR, when_t = 0.1, seconds = 1, target_dir = 2 },
                     } }
    BARRAGE_DEF_add{ name = "pop", bullet_type = BULLET_SMALL, num_bullets = 1, start_dir = 90, move_speed = 10,
                     lifetime = 0.3,
                     events_table = {
                         { event_type = BUL_EVENT_SPAWN_BARRAGE, when_t = ON_DEATH, base_barrage = "still" },
                     } }
    BARRAGE_DEF_add{ name = "wall_beam", bullet_type = BEAM_BASIC, num_bullets = 1, start_dir = 90, move_speed = 60,
                     lifetime = 5 }
    BARRAGE_DEF_add{ name = "tail_beam", bullet_type = BEAM_DRAGON_TAIL, num_bullets = 1, start_dir = 90,
                     move_speed = 60, lifetime = 5, repeats = 2, repeats_delay = 30 }
    BARRAGE_DEF_add{ name = "head_beam", base_barrage = "tail_beam", bullet_type = BEAM_DRAGON_HEAD }
    BARRAGE_DEF_add{ name = "basic_beam", base_barrage = "tail_beam", bullet_type = BEAM_BASIC }
    BARRAGE_DEF_add{ name = "blink_beam", bullet_type = BEAM_BASIC, num_bullets = 1, move_speed = 60, lifetime = 0 }
    BARRAGE_DEF_add{ name = "falling", base_barrage = "east", move_speed = 1, gravity_y = -2 }
    BARRAGE_DEF_add{ name = "drifting", base_barrage = "east", move_speed = 1, gravity_x = 3, gravity_y = 1 }
)";

/// The one-shot effects spawned: resource and place.
struct Recorded_Particles : Particle_Manager {
    // One recorded effect, reduced to what the tests check: which resource, where it was placed
    // and which way its up axis points.
    struct Shot {
        u32 resource;
        Vec2 at;
        Vec2 up;
    };
    // Keeps plain values taken out of the matrix: elements 12 and 13 are the translation, 4 and 5
    // the up axis in the plane.
    void Spawn_One_Shot_By_Resource_Current(u32 resource, const Mtx44& t, s32) override
    {
        shots.push_back({resource, {t.m[12], t.m[13]}, {t.m[4], t.m[5]}});
    }
    // Attached effects are not recorded. The output reference is emptied, so the caller holds no
    // effect instance, and Count covers one-shot effects alone.
    void Spawn_Attached_Current(Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, u32, s32) override
    {
        out.Reset();
    }
    u32 Count(u32 resource) const
    {
        u32 n = 0;
        for (const Shot& s : shots)
            n += s.resource == resource ? 1u : 0u;
        return n;
    }
    std::vector<Shot> shots;
};

// A shield that is active at all times, sits at the origin unless moved and separates two counts:
// total grows when bullets are caught, absorbed when one of them arrives.
class Simulation_Absorber : public Bullet_Absorber {
public:
    bool Is_Active() const override { return true; }
    Vec2 Get_Position() const override { return position; }
    float Get_Radius() const override { return radius; }
    void Add_To_Total(u32 count) override { total += count; }
    void Absorb_One() override { ++absorbed; }
    Vec2 position{0.0f, 0.0f};
    float radius = 0.0f;
    u32 total = 0;
    u32 absorbed = 0;
};

/// A breakable of the level (entity type 20) that keeps the damage it is sent.
class Breakable : public Entity_Base {
public:
    // The entity stands at (4, 0), the same place the test gives its collision box.
    Breakable() : Entity_Base(77u, {4.0f, 0.0f}, 0.0f, 0u) { m_obj_type = 20; }
    // The damage is stored and not applied, so the breakable withstands any number of hits and the
    // test can count them.
    void Post_Damage(const Damage_Info& info) override { hits.push_back(info); }
    std::vector<Damage_Info> hits;
};

// Adds a level to the base fixture: a collision manager for walls and breakables, and services
// whose particle manager records the effects. Most tests replace the bullet manager once per case,
// so bullets from one case cannot disturb the next.
class Bullet_Simulation_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Load_Defs(k_Simulation_Defs);
        m_services.particles = &m_particles;
        // The base fixture's manager is replaced by one that works on this fixture's collision
        // manager. The particle recorder is already entered in the services when the level is set,
        // so effects end up in m_particles.
        m_bullets = std::make_unique<Bullet_Manager>(&m_collision);
        m_bullets->Set_Level(&m_services);
    }
    void TearDown() override
    {
        // The base tears down first, while the walls still exist, and the wall bodies are released
        // after it.
        Fixture::TearDown();
        m_walls.clear();
    }
    // A wall from (min_x, min_y) to (max_x, max_y).
    void Wall(float min_x, float min_y, float max_x, float max_y)
    {
        // The wall's reference is kept in m_walls, and clearing that vector is how the tests
        // remove their walls between cases.
        m_walls.push_back(m_collision.Create_Box_Body({min_x, min_y, max_x, max_y}, {0.0f, 0.0f}, 0));
    }
    const Bullet_Frequent_Data& Data(const Barrage_Inst& barrage, u32 i = 0) const { return *barrage.Get_Bullet(i).m_data; }

    // Declared ahead of m_walls, so the bodies are destroyed before the manager that created them.
    // The bullet manager is a member of the base class and is given pointers to both m_collision
    // and m_services, so those two must not go away while it is in use.
    Collision_Manager_Impl m_collision;
    Recorded_Particles m_particles;
    Level_Services m_services;
    std::vector<Ref_Ptr<Collision_Body>> m_walls;
};

// Bullets flying east at 10 units per second from x = 0 against walls placed about them.
TEST_F(Bullet_Simulation_Test, Walls_Stop_Bullets_Only_Once_They_Have_Been_Outside)
{
    const Bullet_Info& info = Bullet_Type::Get_Cached_Info(Bullet_Type::small, 0);
    // At 10 units per second the times follow from the distances: the wall at x = 3 is met after
    // 0.3 s and the one at x = 5 after 0.5 s. A bullet that starts inside a wall is not stopped by
    // it, but once it has been outside, the next wall counts.
    const struct Case {
        const char* what;
        float wall_min_x, wall_max_x;
        float wall_2_min_x;   // a second wall further east (0: none)
        float dies_after;     // seconds, about; 0: still flying after 1 s
    } cases[] = {
        {"a wall ahead stops it as it enters", 3.0f, 4.0f, 0.0f, 0.3f},
        {"spawned inside a wall it flies out and on", -1.0f, 1.0f, 0.0f, 0.0f},
        {"spawned inside a wall it dies in the next", -1.0f, 1.0f, 5.0f, 0.5f},
    };
    for (const Case& c : cases) {
        m_walls.clear();
        m_particles.shots.clear();
        m_bullets = std::make_unique<Bullet_Manager>(&m_collision);
        m_bullets->Set_Level(&m_services);
        Wall(c.wall_min_x, -1.0f, c.wall_max_x, 1.0f);
        if (c.wall_2_min_x != 0.0f)
            Wall(c.wall_2_min_x, -1.0f, c.wall_2_min_x + 1.0f, 1.0f);
        const Barrage_Inst* barrage = Fire("east");
        ASSERT_NE(barrage, nullptr) << c.what;
        float died = 0.0f;
        Vec2 last{};
        // Steps one at a time so that the position before the fatal step is known. Counting from 1
        // keeps 0 free to mean that the bullet survived: a death in the very first step is
        // recorded as one step and not as 0. The barrage can still be read after the death, since
        // its second wave is 30 s away.
        for (u32 i = 1; i <= 60 && died == 0.0f; ++i) {
            last = Data(*barrage).m_position;
            Run(1);
            if (!Data(*barrage).Is_Alive())
                died = static_cast<float>(i) * Step;
        }
        if (c.dies_after == 0.0f) {
            EXPECT_EQ(died, 0.0f) << c.what;
            EXPECT_EQ(m_particles.Count(static_cast<u32>(info.m_hit_level_effect)), 0u) << c.what;
            continue;
        }
        // Two steps of tolerance are about 0.033 s, or a third of a unit of flight.
        EXPECT_NEAR(died, c.dies_after, 2.0f * Step) << c.what;
        EXPECT_EQ(Data(*barrage).Get_Kill_Type(), Bullet_Status::hit_level) << c.what;
        // The hit-level effect half way along the last move, facing back along the flight.
        ASSERT_EQ(m_particles.Count(static_cast<u32>(info.m_hit_level_effect)), 1u) << c.what;
        const Recorded_Particles::Shot& hit = m_particles.shots.back();
        // One step covers 10 / 60 = 0.167 units, so the effect is expected 0.083 beyond the last
        // position before the hit.
        EXPECT_NEAR(hit.at.x, last.x + 0.5f * 10.0f * Step, 1e-4f) << c.what;
        EXPECT_NEAR(hit.up.x, -1.0f, 1e-5f) << c.what;
        // A bullet stopped by a wall shows the hit effect in place of its death effect, not both.
        EXPECT_EQ(m_particles.Count(static_cast<u32>(info.m_death_effect)), 0u) << c.what;
    }
}

TEST_F(Bullet_Simulation_Test, Lifetimes_End_Bullets_With_Their_Death_Effect_Except_Lifetime_Zero)
{
    // The alignment index 1 has to match ALIGN_LIGHT in the "short" definition, or the counts
    // would look for the effect of another variant.
    const Bullet_Info& big = Bullet_Type::Get_Cached_Info(Bullet_Type::big, 1);
    const Barrage_Inst* brief = Fire("short");
    const Barrage_Inst* forever = Fire("still", 0.0f, {20.0f, 0.0f});
    // A lifetime of 0.5 s is 30 steps. The checks are made after 29 and after 31 steps, so
    // rounding in the summed step times cannot decide the result.
    Run(29);
    EXPECT_TRUE(Data(*brief).Is_Alive());
    EXPECT_EQ(m_particles.Count(static_cast<u32>(big.m_death_effect)), 0u);
    Run(2);
    EXPECT_EQ(Data(*brief).Get_Kill_Type(), Bullet_Status::killed) << "past 0.5 s";
    ASSERT_EQ(m_particles.Count(static_cast<u32>(big.m_death_effect)), 1u);
    EXPECT_NEAR(m_particles.shots.back().at.y, Data(*brief).m_position.y, 1e-5f);
    Run(600);
    EXPECT_TRUE(Data(*forever).Is_Alive()) << "lifetime 0 never expires";
    EXPECT_EQ(Bullets().Get_Step_Render_Count(), 0u) << "nor is it drawn once it has moved";
}

// The shell carries an ON_DEATH event that spawns "still". Expiry and a wall both fire it, leaving
// one barrage after the shell's own is gone, while the kill type "removed" ends the bullet without
// its event and leaves none. The 40 steps, 0.67 s, are well past the shell's lifetime of 0.3 s.
TEST_F(Bullet_Simulation_Test, On_Death_Events_Follow_Expiry_And_Walls_But_Not_A_Silent_Removal)
{
    const struct Case {
        const char* what;
        bool wall;
        bool remove;
        u32 barrages_after;
    } cases[] = {
        {"expired", false, false, 1},
        {"hit a wall", true, false, 1},
        {"removed", false, true, 0},
    };
    for (const Case& c : cases) {
        m_walls.clear();
        m_bullets = std::make_unique<Bullet_Manager>(&m_collision);
        m_bullets->Set_Level(&m_services);
        if (c.wall)
            Wall(1.0f, -1.0f, 2.0f, 1.0f);
        const u32 id = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("pop"), 0, true, nullptr, 4);
        // Marked before the first step, so neither expiry nor flight can have fired the event
        // beforehand.
        if (c.remove)
            Bullets().Find_Barrage(id)->Mark_For_Death(Bullet_Status::removed, true);
        Run(40);
        EXPECT_EQ(Bullets().Find_Barrage(id), nullptr) << c.what;
        ASSERT_EQ(Bullets().Get_Barrage_Count(), c.barrages_after) << c.what;
        if (c.barrages_after > 0) {
            const Barrage_Inst& spawned = Bullets().Get_Barrage(0);
            EXPECT_EQ(spawned.Get_Def()->m_num_bullets, 1u) << c.what;
            // The spawned bullet does not move, so its position still tells where the shell ended:
            // near x = 1 at the wall, or near 10 * 0.3 = 3 on expiry. The limit of 1.5 tells the
            // two apart.
            EXPECT_LT(Data(spawned).m_position.x, c.wall ? 1.5f : 3.5f) << c.what << ": where the shell died";
        }
    }
}

// A bullet's gravity is kept apart from what every step reads; the bullets that have one still fall.
TEST_F(Bullet_Simulation_Test, Gravity_Bends_The_Flight_Of_The_Bullets_That_Have_One)
{
    const struct Case {
        const char* name;
        Vec2 velocity;  // start, units per second (fired east)
        Vec2 gravity;   // units per second squared
    } cases[] = {
        {"east", {10.0f, 0.0f}, {0.0f, 0.0f}},
        {"falling", {1.0f, 0.0f}, {0.0f, -2.0f}},
        {"drifting", {1.0f, 0.0f}, {3.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        // No level is set on this manager, as the case needs neither walls nor effects.
        m_bullets = std::make_unique<Bullet_Manager>(&m_collision);
        const Barrage_Inst* barrage = Fire(c.name);
        ASSERT_NE(barrage, nullptr) << c.name;
        Run(60);
        const Bullet_Frequent_Data& d = Data(*barrage);
        ASSERT_TRUE(d.Is_Alive()) << c.name;
        // One second: the extra velocity is the gravity's, the place about v t + g t^2 / 2.
        EXPECT_NEAR(d.m_extra_vel.x, c.gravity.x, 1e-4f) << c.name;
        EXPECT_NEAR(d.m_extra_vel.y, c.gravity.y, 1e-4f) << c.name;
        // Adding up velocity step by step differs from the exact formula by about g * Step / 2,
        // which is 0.025 for the largest gravity of 3, hence the tolerance of 0.05. For "drifting"
        // the expected place is (1 + 1.5, 0.5).
        EXPECT_NEAR(d.m_position.x, c.velocity.x + 0.5f * c.gravity.x, 0.05f) << c.name;
        EXPECT_NEAR(d.m_position.y, c.velocity.y + 0.5f * c.gravity.y, 0.05f) << c.name;
    }
}

// The turn goes from 0 to 1.5 radians and the braking from 6 to 2, both between 0.5 s and 1 s.
// After 45 steps they are half way, at 0.75 and 4. The tolerances leave about two steps of slack,
// since one step changes the angle by 0.05 and the speed by 0.13.
TEST_F(Bullet_Simulation_Test, Timed_Changes_Run_Over_Their_Seconds)
{
    const Barrage_Inst* barrage = Fire("turning");
    Run(30);  // 0.5 s: the events arrive
    Run(15);  // half way through the turn and the braking
    EXPECT_NEAR(Data(*barrage).m_angle, 0.75f, 0.1f);
    EXPECT_NEAR(Data(*barrage).m_move_speed, 4.0f, 0.3f);
    // The turn, the braking and the (unchanged) extra velocity.
    EXPECT_EQ(barrage->Get_Bullet(0).m_entity->Get_Modifier_Count(), 3u);
    // 65 steps, 1.08 s, are past the end of both changes. The targets must then be met without a
    // remainder, the modifier slots be free again and the flag be cleared.
    Run(20);
    EXPECT_FLOAT_EQ(Data(*barrage).m_angle, 1.5f);
    EXPECT_FLOAT_EQ(Data(*barrage).m_move_speed, 2.0f);
    EXPECT_EQ(barrage->Get_Bullet(0).m_entity->Get_Modifier_Count(), 0u);
    EXPECT_FALSE(Data(*barrage).Has(Bullet_Frequent_Data::has_modifiers));
}

// The limit is four modifiers per bullet, and the events do not cost the same: the two direction
// changes take one each, while a speed change takes two, one for the speed and one for the extra
// velocity. That makes 1 + 1 + 2 = 4, so the last direction change is the one refused. Ten steps
// reach past 0.1 s, and as each change lasts a second, none has given its slot back.
TEST_F(Bullet_Simulation_Test, A_Fifth_Change_At_Once_Is_Refused_With_A_Warning)
{
    const Barrage_Inst* barrage = Fire("busy");
    Run(10);
    EXPECT_EQ(barrage->Get_Bullet(0).m_entity->Get_Modifier_Count(), 4u);
    EXPECT_TRUE(Logged("Bullet doesn't have enough space for modifiers, failing."));
    EXPECT_EQ(m_log->Count("Bullet doesn't have enough space for modifiers"), 1);
}

TEST_F(Bullet_Simulation_Test, A_Caught_Bullet_Reaches_The_Shield_And_Is_Absorbed_Once)
{
    // "held" is used in place of "still" because its pending second wave keeps the barrage, so the
    // kill type can be read after its one bullet is absorbed.
    const Barrage_Inst* barrage = Fire("held", 0.0f, {4.0f, 0.0f});
    Run(1);
    Simulation_Absorber shield;
    shield.radius = 5.0f;
    Bullets().Set_Counter_Target(&shield);
    ASSERT_EQ(shield.total, 1u);
    u32 steps = 0;
    // The cap of 120 steps ends the loop if the bullet is never absorbed, and the kill type check
    // then reports it.
    while (Data(*barrage).Is_Alive() && steps < 120) {
        Run(1);
        ++steps;
    }
    EXPECT_EQ(Data(*barrage).Get_Kill_Type(), Bullet_Status::absorbed_shield);
    // The bound is 0.5 + 0.2 + 0.033 = 0.733 s, or 44 steps, where 4 is the bullet's distance from
    // the shield's centre.
    EXPECT_LE(static_cast<float>(steps) * Step, 0.5f + 4.0f / 20.0f + 2.0f * Step);
    EXPECT_EQ(shield.absorbed, 1u);
    // Cleared because the shield is local to this test and the manager is still alive afterwards.
    Bullets().Set_Counter_Target(nullptr);
}

TEST_F(Bullet_Simulation_Test, A_Beam_Stops_At_A_Wall_And_Is_Drawn_Only_To_It)
{
    const Bullet_Info& info = Bullet_Type::Get_Cached_Info(Bullet_Type::beam_basic, 0);
    Wall(5.0f, -3.0f, 6.0f, 3.0f);
    const Barrage_Inst* barrage = Fire("wall_beam");
    const Bullet_Entity& beam = *barrage->Get_Bullet(0).m_entity;
    // The beam grows by 60 / 60 = 1 unit a step, so four steps end short of the wall at x = 5.
    // Four more would make it 8 long, which shows that the wall limits it.
    Run(4);
    EXPECT_NEAR(beam.m_beam_length, 4.0f, 1e-3f) << "grows at 60 per second";
    EXPECT_EQ(m_particles.Count(static_cast<u32>(info.m_hit_level_effect)), 0u);
    Run(4);
    EXPECT_NEAR(beam.m_beam_length, 5.0f, 1e-3f);
    // The index is signed and is cast to unsigned below, so a negative value has to stop the test
    // here.
    ASSERT_GE(beam.m_beam_gfx, 0);
    const Beam_Entry& drawn = Bullets().Get_Gfx().Get_Beam(static_cast<u32>(beam.m_beam_gfx));
    EXPECT_NEAR(drawn.m_end.x, 5.0f, 1e-3f) << "the drawing ends at the wall, not a step of growth past it";
    EXPECT_NEAR(drawn.m_start.x, 0.0f, 1e-5f);
    ASSERT_GE(m_particles.Count(static_cast<u32>(info.m_hit_level_effect)), 1u);
    EXPECT_NEAR(m_particles.shots.back().at.x, 5.0f, 1e-3f);
    EXPECT_NEAR(m_particles.shots.back().up.x, -1.0f, 1e-5f) << "facing the wall's normal";
}

TEST_F(Bullet_Simulation_Test, Enemy_Beams_That_Break_Objects_Damage_The_Breakables_They_Cross)
{
    // The beam gains one unit a step towards the box around x = 4, so the first four of the 20
    // steps bring no hit and the other 16 bring one each. The head beam dies with its first hit,
    // and the basic beam passes over breakables without damaging them.
    const struct Case {
        const char* name;
        u32 hits;       // in the 20 steps
        bool beam_dies; // the dragon's head beam ends at the first breakable it meets
    } cases[] = {
        {"tail_beam", 16, false},
        {"head_beam", 1, true},
        {"basic_beam", 0, false},
    };
    for (const Case& c : cases) {
        Breakable breakable;
        Ref_Ptr<Collision_Object> box = m_collision.Create_Object(group_breakable, &breakable);
        box->Set_Box_Size(1.0f, 1.0f);
        box->Set_Transform({4.0f, 0.0f}, 0.0f);
        box->Enable();
        m_bullets = std::make_unique<Bullet_Manager>(&m_collision);
        m_bullets->Set_Level(&m_services);
        const Barrage_Inst* barrage = Fire(c.name);
        for (int i = 0; i < 20; ++i) {
            // Overlaps are reported before the bullet step, so each report sees the beam as the
            // previous step left it.
            m_collision.Report_Overlaps();
            Run(1);
        }
        EXPECT_EQ(breakable.hits.size(), c.hits) << c.name;
        if (!breakable.hits.empty()) {
            const Damage_Info& hit = breakable.hits.front();
            EXPECT_FLOAT_EQ(hit.m_damage, 1.0f) << c.name;
            EXPECT_EQ(hit.m_reserved_id, -1) << c.name;
            EXPECT_EQ(hit.m_damage_type, 8u) << c.name;
            // The impulse points along the beam, which is fired east, so all of it lies on x.
            EXPECT_NEAR(hit.m_attack_impulse.x, 20.0f, 1e-4f) << c.name;
            EXPECT_NEAR(hit.m_attack_impulse.y, 0.0f, 1e-4f) << c.name;
        }
        // Hitting a breakable ends the head beam with the same kill type as hitting a player. Its
        // barrage remains readable thanks to the second wave.
        EXPECT_EQ(Data(*barrage).Get_Kill_Type(), c.beam_dies ? Bullet_Status::hit_player : Bullet_Status::alive) << c.name;
        // The order matters: the bullet manager goes first, then the box is switched off and loses
        // its pointer to the breakable, which is a local of this loop pass. The last report lets
        // the collision manager work once without the box before the next case begins.
        m_bullets.reset();
        box->Disable();
        box->Set_Owner(nullptr);
        box.Reset();
        m_collision.Report_Overlaps();
    }
}

// Lifetime 0 means the opposite of what it means for plain bullets: those never expire, but a beam
// lasts only until the first step. Its drawing entry exists as soon as it is spawned, which is why
// the count is checked before Run.
TEST_F(Bullet_Simulation_Test, A_Beam_Of_Lifetime_Zero_Ends_At_Its_First_Step)
{
    const u32 id = Bullets().Spawn_Barrage({0.0f, 0.0f}, 0.0f, Id("blink_beam"), 0, true, nullptr, 4);
    const Barrage_Inst* barrage = Bullets().Find_Barrage(id);
    ASSERT_NE(barrage, nullptr);
    EXPECT_EQ(Bullets().Get_Gfx().Get_Beam_Count(), 1u);
    Run(1);
    EXPECT_EQ(Bullets().Find_Barrage(id), nullptr) << "no live beam is left";
}

TEST_F(Bullet_Simulation_Test, Start_Directions_And_Angular_Velocities_Are_In_Radians)
{
    const struct Case {
        const char* name;
        float fired;                    // degrees
        std::vector<float> directions;  // degrees, every wave
        std::vector<float> ang_vels;    // degrees per second, every bullet of the first wave
    } cases[] = {
        {"relative", 90.0f, {120.0f, 120.0f}, {0.0f}},
        {"absolute", 90.0f, {30.0f, 30.0f}, {0.0f}},
        {"spin", 0.0f, {0.0f}, {30.0f, 40.0f, 50.0f}},
        {"spin_more", 0.0f, {0.0f}, {30.0f, 40.0f, 50.0f, 60.0f}},
        {"spread", 0.0f, {0.0f}, {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f}},
        {"spread_more", 0.0f, {0.0f}, {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f}},
    };
    for (const Case& c : cases) {
        m_bullets = std::make_unique<Bullet_Manager>(&m_collision);
        Fire(c.name, c.fired, {0.0f, 50.0f});
        const Barrage_Inst& first = Bullets().Get_Barrage(0);
        ASSERT_EQ(first.Get_Bullet_Count(), c.ang_vels.size()) << c.name;
        for (u32 i = 0; i < c.ang_vels.size(); ++i)
            EXPECT_NEAR(Degrees(first.Get_Bullet(i).m_data->m_ang_vel), c.ang_vels[i], 1e-3f) << c.name << " " << i;
        EXPECT_NEAR(Degrees(first.Get_Initial_Dir()), c.directions[0], 1e-3f) << c.name;
        if (c.directions.size() > 1) {
            // Seven steps, 0.117 s, pass the repeat delay of 0.1 s. The second wave must also fly
            // at 120; adding the relative start_dir again would give 150.
            Run(7);  // the repeat wave
            ASSERT_EQ(Bullets().Get_Barrage_Count(), 2u) << c.name;
            EXPECT_NEAR(Degrees(Bullets().Get_Barrage(1).Get_Initial_Dir()), c.directions[1], 1e-3f)
                << c.name << ": the repeat keeps the direction it is given";
        }
    }
}

} // namespace
