// Tests of the particle system: curves, emission, ageing, forces, instances, vertices, damaged blocks.
#include "Particle_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Engine/Task_Bagger.h"
#include "Exceptions/Assertion.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace Particle_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u8;

namespace {

constexpr float Particle_Dt = 1.0f / 60.0f;

class Particle_System_Test : public Particle_Fixture {};

/// One particle per cycle of 100 s, born at the spawn offset, at rest.
Emitter_Desc Single_Particle(const Range& spawn)
{
    Emitter_Desc e;
    e.duration = 100.0f;
    // Rate 600 offers 100 births per update, so the first update gives the one particle allowed,
    // and the 100 s cycle keeps a second from following in these tests.
    e.max_per_cycle = 1;
    e.rate = Constant(600.0f);
    e.spawn = spawn;
    e.min_life = e.max_life = 50.0f;
    e.force_factor = 1.0f;
    return e;
}

TEST(Particle_Curve_Test, Values_And_Integrals_Follow_The_Keys)
{
    // Points (0, 1), (1, 3), (3, 3): a ramp then a plateau.
    const std::vector<Curve_Key> points = Keys_Of({{{0.0f, 1.0f}, {1.0f, 3.0f}, {3.0f, 3.0f}}});
    // Curves name their keys by stream references: the keys live in the arena, as a block's do.
    const std::vector<Curve_Key, JQZ_ORVO::Stream_Arena_Allocator<Curve_Key>> keys(points.begin(), points.end());
    Curve_Ref curve{}, empty{};
    curve.first.Set(keys.data());
    curve.end.Set(keys.data() + keys.size());
    empty.first.Set(keys.data());
    empty.end.Set(keys.data());
    // F(t) by hand: before 0 the first value; on the ramp t + t^2; then 2 + 3 (t - 1).
    auto F = [](float t) { return t < 0 ? t * 1.0f : t < 1 ? t + t * t : 2.0f + 3.0f * (t - 1.0f); };
    // On the ramp the value is 1 + 2x, so x = 0.5 gives 2. Outside the keys the nearest end value
    // holds: 1 at -1 and 3 at 9.
    struct Row {
        float x, value;
    } values[] = {{-1.0f, 1.0f}, {0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}, {2.5f, 3.0f}, {9.0f, 3.0f}};
    for (const Row& r : values)
        EXPECT_FLOAT_EQ(Curve_Value(curve, r.x), r.value) << "x " << r.x;
    // The ranges run inside the ramp, across a key and past the start. For -1 to 2 the integral is
    // F(2) - F(-1) = 5 - (-1) = 6; for the empty range 2 to 2 it is 0.
    const float ranges[][2] = {{0.0f, 1.0f}, {0.25f, 0.75f}, {-1.0f, 2.0f}, {0.5f, 3.0f}, {2.0f, 2.0f}};
    for (const auto& r : ranges)
        EXPECT_NEAR(Curve_Integral(curve, r[0], r[1]), F(r[1]) - F(r[0]), 1e-5f) << r[0] << ".." << r[1];
    EXPECT_EQ(Curve_Value(empty, 0.5f), 0.0f);
    EXPECT_EQ(Curve_Integral(empty, 0.0f, 1.0f), 0.0f);
}

TEST(Particle_Random_Test, Zero_Range_Draws_Nothing_And_Angles_Wrap)
{
    Particle_Random a{42}, b{42};
    // The lengths are both zero while the angles span a range, so it is the length that decides
    // that nothing is drawn. Generator b, with the same seed, is the witness: one draw taken from
    // a would put the two out of step.
    const Random_Range zero{0, 0, 10, 20, 30, 40};
    const Particle_Vec4 v = Random_Vector(zero, a);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(a.Next(), b.Next()); // no draw was taken
    // Length 2, pitch 0, yaw 90 degrees: along +x.
    const Particle_Vec4 x = Random_Vector({2, 2, 0, 0, 90, 90}, a);
    EXPECT_NEAR(x.x, 2.0f, 1e-4f);
    EXPECT_NEAR(x.y, 0.0f, 1e-6f);
    EXPECT_NEAR(x.z, 0.0f, 1e-4f);
    // The list has values outside one turn on both sides. 3.2 lies just past pi and wraps to about
    // -3.08; 100 loses 16 turns and gives about -0.53.
    for (float angle : {-10.0f, -3.0f, 0.5f, 3.2f, 100.0f}) {
        float s, c;
        Particle_Sin_Cos(angle, s, c);
        // The polynomials stop at degree 9 and 8: within 0.03 over [-pi, pi).
        EXPECT_NEAR(s, std::sin(angle), 3e-2f) << angle;
        EXPECT_NEAR(c, std::cos(angle), 3e-2f) << angle;
        const float w = Wrap_Angle(angle);
        EXPECT_GE(w, -3.1415927f);
        EXPECT_LT(w, 3.1415927f);
    }
}

TEST_F(Particle_System_Test, A_Constant_Rate_Emits_Its_Integral_Per_Cycle_At_Exact_Positions)
{
    // Rate 3 over a 2 s cycle: 60 particles per cycle, one every two updates; launched along +x at 2/s.
    Emitter_Desc e;
    e.duration = 2.0f;
    e.rate = Constant(3.0f);
    e.launch = {2, 2, 0, 0, 90, 90};
    e.min_life = e.max_life = 10.0f;
    e.max_particles = 200;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    Mtx44 at = Mtx44::Identity();
    at.m[12] = 5.0f;
    at.m[13] = -1.0f;
    instance->Set_Transform(at);
    // 120 updates are just the 2 s cycle, so the count is that of one cycle, with one particle of
    // slack where the cycle ends.
    Run(120);
    const std::vector<Particle> particles = Particles(effect);
    // The part of the rate integral past the cycle's end is not carried into the next cycle.
    ASSERT_GE(particles.size(), 59u);
    ASSERT_LE(particles.size(), 60u);
    // Launch velocity as the simulation computes it.
    Particle_Random unused{0};
    // Both ends of the ranges are equal, so the generator's state has no influence, and the
    // approximate sine gives the same x speed as in the simulation, which lets the loop compare it
    // exactly.
    const Particle_Vec4 v = Random_Vector({2, 2, 0, 0, 90, 90}, unused);
    // A particle that has lived m updates has moved m steps along x and aged m steps of its 10 s.
    std::set<long> ages;
    for (const Particle& p : particles) {
        EXPECT_EQ(p.y, -1.0f);
        EXPECT_EQ(p.instance_id, 199);
        EXPECT_EQ(p.vx, v.x);
        // The number of steps lived is read back from the position, then checked against the age.
        // With a speed of 2, x = 6 means m = 30 and an age of 30 / 600 = 0.05.
        const long m = std::lround((p.x - 5.0f) / (v.x * Particle_Dt));
        EXPECT_NEAR(p.x, 5.0f + static_cast<float>(m) * v.x * Particle_Dt, 1e-4f) << m;
        EXPECT_NEAR(p.age, static_cast<float>(m) * Particle_Dt / 10.0f, 1e-6f) << m;
        EXPECT_TRUE(ages.insert(m).second) << "two particles born in one update: " << m;
    }
    EXPECT_LE(*ages.begin(), 1);
    EXPECT_GE(*ages.rbegin(), 117);
}

TEST_F(Particle_System_Test, The_Same_Seed_Gives_The_Same_Particles_On_Workers_And_Inline)
{
    Emitter_Desc e;
    e.duration = 1.0f;
    e.rate = Constant(30.0f);
    e.spawn = {0.5f, 1.5f, -30, 30, 0, 360};
    e.launch = {1, 3, -80, 80, 0, 360};
    e.min_life = 0.3f;
    e.max_life = 0.9f;
    e.damping = 0.5f;
    e.max_particles = 1000;
    Load({e});
    auto run = [&](bool workers) {
        // The bagger is declared first so that it outlives the system and the two instance
        // handles, which are gone before it is destroyed. Without one the updates run inline.
        JQZ_ORVO::Owner_Ptr<Task_Bagger> bagger;
        if (workers)
            Create_Task_Bagger(bagger, 2);
        // Seeding comes before the effect is made, so that both runs draw the same numbers from
        // the start.
        Seed_Particle_Randoms(11);
        m_effects.clear();
        m_system.Reset();
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> a = effect.Create_Instance(0.0f);
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> b = effect.Create_Instance(0.25f);
        // 90 updates are 1.5 s: past the first 1 s cycle, the delay of the second instance and the
        // longest lifetime of 0.9 s, so births, deaths and a new cycle enter the comparison.
        Run(90);
        std::vector<Particle> out = Particles(effect);
        m_effects.clear();
        m_system.Reset();
        return out;
    };
    const std::vector<Particle> inline_run = run(false);
    const std::vector<Particle> worker_run = run(true);
    ASSERT_GT(inline_run.size(), 20u);
    ASSERT_EQ(inline_run.size(), worker_run.size());
    // The comparison is byte by byte, so a different order of the particles or the last bit of a
    // float fails it.
    EXPECT_EQ(std::memcmp(inline_run.data(), worker_run.data(), inline_run.size() * sizeof(Particle)), 0);
}

TEST_F(Particle_System_Test, Cycles_Limits_Delays_And_Maximum_Age)
{
    // A cycle count or limit of 0 means none is set. Rate 6 gives 60 births a second, so two
    // cycles of 1.5 s make 180 and stop before the 240 updates are over. With ten per cycle, 90
    // updates reach into a second cycle and give 20; with a delay of 0.5 s, the 60 updates after
    // it give 60.
    struct Row {
        const char* name;
        float duration;
        int cycles, limit;
        float rate, delay, max_age;
        int updates;
        size_t expected_live; // after the updates
    } rows[] = {
        // 60 per 1 s cycle, lifetime 10 s.
        {"endless", 1.0f, 0, 0, 6.0f, 0.0f, 1.0f, 60, 60},
        {"two cycles of 1.5 s stop at 3 s", 1.5f, 2, 0, 6.0f, 0.0f, 1.0f, 240, 180},
        {"ten per cycle", 1.0f, 0, 10, 600.0f, 0.0f, 1.0f, 90, 20},
        {"half a second of delay", 1.0f, 0, 0, 6.0f, 0.5f, 1.0f, 30, 0},
        {"delay passed", 1.0f, 0, 0, 6.0f, 0.5f, 1.0f, 90, 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Emitter_Desc e;
        e.duration = r.duration;
        e.cycles = r.cycles;
        e.max_per_cycle = r.limit;
        e.rate = Constant(r.rate);
        e.min_life = e.max_life = 10.0f;
        e.max_particles = 1000;
        Load({e});
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(r.delay);
        Run(r.updates);
        const size_t live = Particles(effect).size();
        EXPECT_NEAR(static_cast<double>(live), static_cast<double>(r.expected_live), 1.0);
        // Effects and system go before the block they read, and the block before its source and
        // stream; the next row then loads afresh.
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

TEST_F(Particle_System_Test, Maximum_Age_Kills_At_That_Fraction_Of_The_Lifetime_And_The_Instance_Finishes)
{
    Emitter_Desc e = Single_Particle({});
    e.min_life = e.max_life = 1.0f;
    e.force_factor = 0.0f;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    // The value is a fraction of the lifetime: 0.5 of 1 s is 30 steps of age. The particle is born
    // in the first update, so it has taken those 30 steps after 31 updates.
    instance->Set_Max_Age(0.5f);
    Run(2);
    EXPECT_EQ(Particles(effect).size(), 1u);
    Run(29); // 0.5 s of age: the particle dies
    EXPECT_EQ(Particles(effect).size(), 0u);
    instance->Stop();
    Run(3);
    EXPECT_TRUE(instance->Is_Finished());
    EXPECT_TRUE(effect.Instances().empty());
}

TEST_F(Particle_System_Test, Instance_Ids_Count_Down_Are_Reused_And_The_201st_Is_A_Dummy)
{
    Load({Single_Particle({})});
    Particle_Effect_Impl& effect = Make_Effect();
    std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>> held;
    for (int i = 0; i < 200; ++i)
        held.push_back(effect.Create_Instance(0.0f));
    EXPECT_EQ(static_cast<Particle_Effect_Instance_Impl*>(held[0].Get())->m_id, 199u);
    EXPECT_EQ(static_cast<Particle_Effect_Instance_Impl*>(held[1].Get())->m_id, 198u);
    // With ids 199 down to 0 in use, the effect still returns a handle and not null. What it holds
    // is of another class, so the static_cast used on the other handles must not be used on this
    // one.
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> extra = effect.Create_Instance(0.0f);
    EXPECT_TRUE(extra->Is_Finished());
    EXPECT_EQ(dynamic_cast<Particle_Effect_Instance_Impl*>(extra.Get()), nullptr);
    Run(2);
    // Kill and stop: finished at the next update, and its id is the next one handed out.
    held[5]->Kill_Particles();
    held[5]->Stop();
    EXPECT_FALSE(held[5]->Is_Finished());
    Run(1);
    EXPECT_TRUE(held[5]->Is_Finished());
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> again = effect.Create_Instance(0.0f);
    // The sixth instance had 199 - 5 = 194, and with the other 199 still held it is the single
    // free id.
    EXPECT_EQ(static_cast<Particle_Effect_Instance_Impl*>(again.Get())->m_id, 194u);
}

TEST_F(Particle_System_Test, Each_Force_Kind_Acts_On_A_Particle_At_A_Known_Place)
{
    // The particle is born at (2, 0, 0) at rest; the source sits at the instance's origin.
    Particle_Random draws{0};
    const Particle_Vec4 along_x = Random_Vector({1, 1, 0, 0, 90, 90}, draws);
    // Expected speed and place after one update. At strength 1 a force adds 1/60 to the speed.
    // Attraction points from (2, 0, 0) to the origin, so -x, and a negative strength turns it
    // round. The swirl axis at pitch 0 and yaw 0 is z, and turning about it moves a particle on
    // the x axis towards +y. The pull sets the position and leaves the speed alone.
    struct Row {
        const char* name;
        int kind;
        float strength;
        Range axis;
        float velocity[3];
        float position[3];
    } rows[] = {
        {"attract", Force_Attract, 1.0f, {}, {-Particle_Dt, 0, 0}, {2, 0, 0}},
        {"repel", Force_Attract, -1.0f, {}, {Particle_Dt, 0, 0}, {2, 0, 0}},
        {"swirl about z", Force_Swirl, 1.0f, {1, 1, 0, 0, 0, 0}, {0, Particle_Dt, 0}, {2, 0, 0}},
        {"pull onto the source", Force_Pull, 1.0f, {}, {0, 0, 0}, {0, 0, 0}},
        {"plane across x", Force_Plane, 1.0f, {1, 1, 0, 0, 90, 90}, {-Particle_Dt * along_x.x / std::fabs(along_x.x), 0, 0},
         {2, 0, 0}},
        {"unknown kind", 9, 1.0f, {}, {0, 0, 0}, {2, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Source_Desc s;
        s.kind = r.kind;
        s.strength = Constant(r.strength);
        s.axis = r.axis;
        Load({Single_Particle({2, 2, 0, 0, 90, 90})}, {s});
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
        // A single update both gives birth to the particle and applies the forces. The new speed
        // does not move it yet: that step would be 1/3600, about 2.8e-4, more than the 2e-4
        // allowed in x.
        Run(1);
        const std::vector<Particle> p = Particles(effect);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_NEAR(p[0].vx, r.velocity[0], 1e-5f);
        EXPECT_NEAR(p[0].vy, r.velocity[1], 1e-5f);
        EXPECT_NEAR(p[0].vz, r.velocity[2], 1e-5f);
        EXPECT_NEAR(p[0].x, r.position[0], 2e-4f);
        EXPECT_NEAR(p[0].y, r.position[1], 1e-5f);
        EXPECT_NEAR(p[0].z, r.position[2], 2e-4f);
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

TEST_F(Particle_System_Test, Sources_Die_With_Their_Lifetime_And_Kill_Sources_Spares_Other_Instances)
{
    Source_Desc s;
    s.min_life = s.max_life = 2.0f;
    s.limit = 4;
    Load({Single_Particle({})}, {s});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> a = effect.Create_Instance(0.0f);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> b = effect.Create_Instance(0.0f);
    ASSERT_EQ(effect.Sources()[0].size(), 2u);
    a->Kill_Sources();
    Run(1);
    ASSERT_EQ(effect.Sources()[0].size(), 1u);
    EXPECT_EQ(effect.Sources()[0][0].instance_id, 198);
    // The 2 s lifetime is 120 steps. After 120 updates in total the source has aged 119 of them
    // and still lives; the next two updates carry it past the end.
    Run(119); // age 119/120
    EXPECT_EQ(effect.Sources()[0].size(), 1u);
    Run(2);
    EXPECT_TRUE(effect.Sources()[0].empty());
}

TEST_F(Particle_System_Test, Only_The_First_Twenty_Sources_Act)
{
    // Sources that do nothing fill the places before one that attracts.
    for (const size_t place : {19u, 20u}) {
        SCOPED_TRACE(place);
        Source_Desc idle;
        idle.kind = 9;
        std::vector<Source_Desc> sources(place, idle);
        sources.push_back(Source_Desc{});
        Load({Single_Particle({2, 2, 0, 0, 90, 90})}, sources);
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
        Run(1);
        const std::vector<Particle> p = Particles(effect);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].vx, place < 20 ? -Particle_Dt : 0.0f);
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

TEST_F(Particle_System_Test, A_Finished_Instance_Leaves_Its_Sources_Flying_In_World_Space)
{
    Source_Desc s;
    s.position = {1, 1, 0, 0, 90, 90}; // one unit along the instance's x
    Emitter_Desc e = Single_Particle({});
    e.min_life = e.max_life = 0.02f;
    Load({e}, {s});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    instance->Set_Transform(JQZ_ORVO::Mtx44_Rot_Z(1.5707964f) * JQZ_ORVO::Mtx44_Translation({5, 0, 0}));
    // While its instance lives, a source keeps its position in the instance's space. The copy is
    // taken before the updates, because the stored position is turned into a world one when the
    // instance finishes.
    const Particle_Vec4 local = effect.Sources()[0][0].position;
    instance->Stop();
    Run(4);
    ASSERT_TRUE(instance->Is_Finished());
    ASSERT_EQ(effect.Sources()[0].size(), 1u);
    const Force_Source& source = effect.Sources()[0][0];
    EXPECT_EQ(source.instance_id, -1);
    // Turned a quarter about z, then moved to (5, 0, 0), as the instance's matrix says.
    const Mtx44 t = JQZ_ORVO::Mtx44_Rot_Z(1.5707964f) * JQZ_ORVO::Mtx44_Translation({5, 0, 0});
    // A vector times a matrix applies the factors of t from left to right. The local offset of one
    // unit along x is turned first, so the source ends one unit away from (5, 0, 0).
    const JQZ_ORVO::Vec3 expected = JQZ_ORVO::Vec3{local.x, local.y, local.z} * t;
    EXPECT_NEAR(source.position.x, expected.x, 1e-4f);
    EXPECT_NEAR(source.position.y, expected.y, 1e-4f);
    EXPECT_NEAR(source.position.z, expected.z, 1e-4f);
    // It keeps flying (at rest here) while a new instance moves elsewhere.
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> next = effect.Create_Instance(0.0f);
    // If the old source took the transform of the new instance, it would land near (-9, 0, 0). The
    // loop looks it up by id -1 and not by index, so the order in the list does not matter.
    next->Set_Transform(JQZ_ORVO::Mtx44_Translation({-9, 0, 0}));
    Run(1);
    ASSERT_EQ(effect.Sources()[0].size(), 2u);
    for (const Force_Source& s2 : effect.Sources()[0]) {
        if (s2.instance_id == -1) {
            EXPECT_NEAR(s2.position.x, expected.x, 1e-4f);
            EXPECT_NEAR(s2.position.y, expected.y, 1e-4f);
        }
    }
}

TEST_F(Particle_System_Test, A_Limit_Of_One_Replaces_The_Previous_Instances_Source)
{
    Source_Desc s;
    s.limit = 1;
    Load({Single_Particle({})}, {s});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> a = effect.Create_Instance(0.0f);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> b = effect.Create_Instance(0.0f);
    // The limit counts sources of the whole effect, not of one instance. The second instance
    // pushes out the source of the first when it is created, with no update in between.
    ASSERT_EQ(effect.Sources()[0].size(), 1u);
    EXPECT_EQ(effect.Sources()[0][0].instance_id, 198);
}

TEST_F(Particle_System_Test, Point_Vertices_Of_A_Frame_Match_The_Simulated_Particles)
{
    // Colours are packed as alpha, red, green, blue. Red is halved before it is stored and alpha
    // is not: 100 becomes 50 = 0x32, and 255 stays 0xFF. Clamping comes after: 600 halves to 300
    // and is cut to 0xFF, and an alpha of -20 becomes 0. A negative size is stored as 0.
    struct Row {
        const char* name;
        float size, red, alpha;
        float expected_size;
        JQZ_ORVO::u32 expected_colour;
    } rows[] = {
        {"plain", 4.0f, 100.0f, 255.0f, 4.0f, 0xFF327F7Fu},
        {"clamped channels", 4.0f, 600.0f, -20.0f, 4.0f, 0x00FF7F7Fu},
        {"negative size", -3.0f, 100.0f, 255.0f, 0.0f, 0xFF327F7Fu},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Emitter_Desc e;
        e.rate = Constant(60.0f);
        e.launch = {1, 2, -45, 45, 0, 360};
        e.size = Constant(r.size);
        e.red = Constant(r.red);
        e.alpha = Constant(r.alpha);
        e.min_life = e.max_life = 5.0f;
        Load({e});
        Particle_Effect_Impl& effect = Make_Effect();
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
        Run(10);
        const std::vector<Particle> simulated = Particles(effect);
        ASSERT_GT(simulated.size(), 5u);
        Run(1); // uploads what the simulation above wrote
        const Common_Render_Data_DX9& common = Get_Common_Render_Data(*m_system);
        // The particles were copied before the extra update, whose own births and moves are not in
        // the buffer yet.
        ASSERT_EQ(common.Previous_Count(), simulated.size());
        const u8* v = common.Upload_Buffer();
        for (size_t i = 0; i < simulated.size(); ++i, v += Particle_Vertex_Bytes) {
            float position[3], size;
            JQZ_ORVO::u32 colour;
            std::memcpy(position, v, 12);
            std::memcpy(&size, v + 12, 4);
            std::memcpy(&colour, v + 16, 4);
            EXPECT_EQ(position[0], simulated[i].x) << i;
            EXPECT_EQ(position[1], simulated[i].y) << i;
            EXPECT_EQ(position[2], simulated[i].z) << i;
            EXPECT_EQ(size, r.expected_size) << i;
            EXPECT_EQ(colour, r.expected_colour) << std::hex << colour;
        }
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

TEST_F(Particle_System_Test, Emitters_Past_The_Vertex_Space_Draw_Nothing_And_Say_So)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture capture(9);
    Emitter_Desc e;
    e.duration = 100.0f;
    e.max_per_cycle = 600;
    e.rate = Constant(6000.0f);
    e.max_particles = 600;
    e.min_life = e.max_life = 50.0f;
    Load({e, e});
    Particle_Effect_Impl& effect = Make_Effect(1000);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    Run(2);
    EXPECT_EQ(Particles(effect, 0).size(), 600u);
    EXPECT_EQ(Particles(effect, 1).size(), 600u); // its particles live on
    // The first emitter fits into 1000 vertices. The second would bring the total to 1200 and is
    // left out whole, not cut to the 400 places that remain.
    EXPECT_EQ(Get_Common_Render_Data(*m_system).Previous_Count(), 600u);
    EXPECT_TRUE(capture->Contains("OUT OF PARTICLE DX9 BUFFER (600+600 > 1000)"));
    EXPECT_TRUE(capture->Contains("Too many particle vertices: 1 emitters starting from 199 tried to add 600 particles to buffer!"));
}

TEST_F(Particle_System_Test, A_Paused_System_Keeps_Its_Particles_And_Vertices)
{
    Emitter_Desc e;
    e.rate = Constant(60.0f);
    e.launch = {1, 1, 0, 0, 0, 0};
    e.min_life = e.max_life = 5.0f;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    Run(10);
    const std::vector<Particle> before = Particles(effect);
    const Common_Render_Data_DX9& common = Get_Common_Render_Data(*m_system);
    const std::vector<u8> vertices(common.Upload_Buffer(), common.Upload_Buffer() + common.Previous_Count() * 40);
    m_system->Set_Paused(true);
    Run(30);
    const std::vector<Particle> after = Particles(effect);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(Particle)), 0);
    EXPECT_EQ(std::vector<u8>(common.Upload_Buffer(), common.Upload_Buffer() + common.Previous_Count() * 40), vertices);
    m_system->Set_Paused(false);
    Run(1);
    EXPECT_NE(Particles(effect)[0].z, before[0].z);
}

TEST_F(Particle_System_Test, Damaged_Effect_Blocks_Give_No_Effect_And_A_Log_Line)
{
    const std::string good = Effect_Writer().Text({Single_Particle({})}, {Source_Desc{}});
    // A row damages one spot of the good block: the first place where the text "from" stands
    // becomes "to". The line "s32 0 1 100", for example, ends in the size of the particle buffer,
    // and 0 there asks for none.
    struct Row {
        const char* name;
        const char* from;
        const char* to;
    } rows[] = {
        {"emitters outside the block", "  pointer emitters_end\n", "  u32 0x7ffffff0\n"},
        {"emitter range not whole records", "  pointer emitters_end\n", "  pointer 100\n"},
        {"templates outside the block", "  pointer templates\n", "  u32 16\n"},
        {"a curve outside the block", "  pointer c0_end\n", "  u32 0xfffffff0\n"},
        {"a curve of half a key", "  pointer c0_end\n", "  pointer 28\n"},
        {"no particle buffer", "  s32 0 1 100\n", "  s32 0 1 0\n"},
        {"atlas of three columns", "  u32 1 1\n", "  u32 3 1\n"},
        {"unknown render type", "  u32 2 0 0 0\n", "  u32 7 0 0 0\n"},
        {"mesh emitter without a mesh", "  u32 2 0 0 0\n", "  u32 1 0 0 0\n"},
        {"particles that never age", "  f32 50 50 1\n", "  f32 0 0 1\n"},
        {"material that is no material", "  u32 2 0 0 0\n", "  u32 2\n  pointer 0\n  u32 0 0\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string text = good;
        const size_t at = text.find(r.from);
        // If the writer's text changes and the words are no longer found, the row fails here
        // instead of testing an undamaged block.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(r.from), r.to);
        // The capture lives for one row, so a refusal logged for an earlier one cannot satisfy the
        // check.
        JQZ_Core_Dec_2005::Scoped_Log_Capture capture(9);
        Load(text);
        Particle_Effect_Impl& effect = Make_Effect();
        EXPECT_FALSE(effect.Is_Loaded());
        JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
        EXPECT_TRUE(instance->Is_Finished());
        Run(3);
        EXPECT_TRUE(capture->Contains("Particle effect block refused"));
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
    Load(good);
    EXPECT_TRUE(Make_Effect().Is_Loaded());
}

TEST_F(Particle_System_Test, An_Emitter_List_Outside_The_Block_Is_Refused_Even_When_Empty)
{
    // Arena memory that is no part of the block: room for two emitter records, aligned.
    JQZ_ORVO::Stream_Bytes other(2 * sizeof(Emitter_Record));
    const JQZ_ORVO::Stream_Ref elsewhere = JQZ_ORVO::Stream_Ref_Of(other.data());
    const std::string ref = std::to_string(elsewhere);
    // The memory has to outlive the loop, since the damaged headers refer to it. A reference is a
    // plain number here, so adding the record size gives the end of a list with one record.
    const std::string one_record_on = std::to_string(elsewhere + sizeof(Emitter_Record));
    // A list with equal begin and end holds nothing to read, yet it is refused like the others
    // when it does not point into the block.
    struct Row {
        const char* name;
        std::string words; ///< the header's emitter begin and end
    } rows[] = {
        {"whole records in other arena memory", "  u32 " + ref + " " + one_record_on + "\n"},
        {"an empty list in other arena memory", "  u32 " + ref + " " + ref + "\n"},
        {"an empty list past any arena memory", "  u32 0xfffffff0 0xfffffff0\n"},
        {"a list from the block to null", "  pointer emitters\n  u32 0\n"},
    };
    const std::string good = Effect_Writer().Text({Single_Particle({})}, {});
    const std::string header_words = "  pointer emitters\n  pointer emitters_end\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string text = good;
        const size_t at = text.find(header_words);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, header_words.size(), r.words);
        JQZ_Core_Dec_2005::Scoped_Log_Capture capture(9);
        Load(text);
        Particle_Effect_Impl& effect = Make_Effect();
        EXPECT_FALSE(effect.Is_Loaded());
        EXPECT_TRUE(effect.Runtimes().empty());
        EXPECT_TRUE(capture->Contains("Particle effect block refused: the emitter records lie outside the block"));
        m_effects.clear();
        m_system.Reset();
        m_block.Reset();
        m_source.reset();
        m_stream.Reset();
    }
}

TEST_F(Particle_System_Test, Buffers_Past_5000_Are_Clamped_With_A_Warning)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture capture(9);
    Emitter_Desc e = Single_Particle({});
    e.max_particles = 6000;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    // Too large a buffer is not treated as damage: the effect loads and gets 5000 places, while a
    // size of 0 is refused.
    ASSERT_TRUE(effect.Is_Loaded());
    const Emitter_Runtime& runtime = *effect.Runtimes()[0];
    EXPECT_EQ(runtime.m_particles_end - runtime.m_particles, 5000);
    EXPECT_TRUE(capture->Contains("Clamping max particles to 5000 (engine max value) from 6000 for emitter <unknown>. "));
}

TEST_F(Particle_System_Test, A_Live_System_Keeps_Its_Allocator_And_A_Small_Heap_Is_Reported)
{
    Load({Single_Particle({})});
    // 64 bytes of heap are enough to create an effect and an instance; the shortage shows at the
    // first update, which is where the simulation needs the heap.
    Particle_Effect_Impl& effect = Make_Effect(1000, 64); // room for no work packet
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    try {
        // A system that already has an effect refuses another allocator, and the assertion is
        // thrown as an exception. Reaching the next line means that none came.
        m_system->Set_Particle_Allocator(Create_Basic_Particle_Allocator());
        ADD_FAILURE() << "no assertion";
    } catch (const JQZ_ORVO::Assertion& a) {
        EXPECT_NE(std::string(a.Get_Message()).find("Cannot change the particle allocator in a live particle system!"),
                  std::string::npos);
    }
    try {
        Run(1);
        ADD_FAILURE() << "no assertion";
    } catch (const JQZ_ORVO::Assertion& a) {
        EXPECT_NE(std::string(a.Get_Message()).find("PARTICLE SIMULATION_PARAM HEAP BUFFER TOO SMALL"),
                  std::string::npos);
    }
}

} // namespace
