// The effects level objects hold: the guide trail's orb and marker, the launch pad's glow, the
// spikes' warning dust, the energy ball's two effects, a platform's path dots and powered glow, and
// a moving object's move particle; each made once, moved with its object and turned up and down.
// The bursts that play once turn with what fires them: the spikes' along their strike, a turret's
// muzzle flash along its aim.
// A flow-activated platform's activation effect, held until it has played out.
#include "Attached_Test_Support.h"
#include "Hazard_Test_Support.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Energy_Ball.h"
#include "Game/Entities/Level_Obj_Defs/Trail.h"
#include "Game/Entities/Level_Obj_Defs/Turret_Obj.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;
using Attached_Test::Recording_Instance;
using Attached_Test::Recording_Particles;
using Object_Test::Id;

namespace {

constexpr float Effects_Dt = Player_Test::Step;

// Puts a recording particle service under the level objects. Attached effects land in m_attached
// and, at the same index, m_instances; effects that play once land in m_one_shots. The tests pick
// them out by resource id and read back rate, position and the stopped flag, so the order in which
// effects are attached matters wherever an index or back() is used.
class Object_Effects_Test : public Hazard_Test::Hazard_Fixture {
protected:
    void SetUp() override
    {
        Hazard_Fixture::SetUp();
        // Set after the base has built the level services and before a test makes its objects,
        // which attach effects through this pointer.
        m_level_services.particles = &m_particles;
    }
    void TearDown() override
    {
        m_level_services.particles = nullptr;
        Hazard_Fixture::TearDown();
    }
    /// How many effects of that id were attached so far.
    size_t Attached(u32 id) const
    {
        size_t n = 0;
        for (const auto& spawn : m_particles.m_attached)
            n += spawn.id == id ? 1 : 0;
        return n;
    }
    // The list holds pointers, so a reference taken here stays good while further effects are
    // attached. A missing index throws instead of reading past the end.
    Recording_Instance& Instance(size_t i) { return *m_particles.m_instances.at(i); }
    // Element 12 is the x of the transform's translation.
    static float X(const Recording_Instance& instance) { return instance.m_transform.m[12]; }
    /// The one-shot effects of that id spawned so far, with the angle each was turned by (0 up,
    /// increasing towards +x).
    std::vector<float> One_Shot_Angles(u32 id) const
    {
        std::vector<float> angles;
        // A turn by t leaves cos t in m[0] and sin t in m[4]. A quarter turn towards +x gives 0
        // and 1, so atan2(1, 0) is pi / 2. Results lie between -pi and pi.
        for (const auto& shot : m_particles.m_one_shots)
            if (shot.id == id)
                angles.push_back(std::atan2(shot.transform.m[4], shot.transform.m[0]));
        return angles;
    }

    Recording_Particles m_particles;
};

} // namespace

TEST_F(Object_Effects_Test, The_Trail_Shows_Its_Marker_By_A_Near_Point_And_Its_Orb_While_It_Flies)
{
    Add_Floor();
    Spawn({-40.0f, 0.0f});
    Trail trail(0x80, {0.0f, 0.0f}, 0.0f);
    trail.Set_Level(&m_level_services);
    // The points go in before Initialize, which attaches the glows.
    trail.Add_Point({0.0f, 0.0f}, false, 0);
    trail.Add_Point({10.0f, 0.0f}, true, 0);
    trail.Initialize();
    const u32 glow = Get_Game_Resource(181);
    ASSERT_NE(glow, 0u);
    ASSERT_EQ(Attached(glow), 2u) << "marker and orb, made at once";
    // The marker is attached first and the orb second; the checks below rely on that order.
    Recording_Instance& marker = Instance(0);
    Recording_Instance& orb = Instance(1);
    EXPECT_EQ(marker.m_rate, 0.0f);
    EXPECT_EQ(orb.m_rate, 0.0f);

    // A player 20 away from point 0: noticed, not reached.
    Player(0).Teleport({20.0f, 0.0f}, true);
    for (int i = 0; i < 5; ++i)
        trail.Update(Effects_Dt);
    EXPECT_EQ(marker.m_rate, 1.0f);
    EXPECT_EQ(X(marker), 0.0f) << "the marker stands on the noticed point";
    EXPECT_EQ(orb.m_rate, 0.0f) << "the orb waits";

    // Reached: the orb flies to point 1, bright at first, swaying about its line, fading as it goes.
    Player(0).Teleport({1.0f, 0.0f}, true);
    trail.Update(Effects_Dt);
    trail.Update(Effects_Dt);
    ASSERT_TRUE(trail.Is_Flying());
    EXPECT_GT(orb.m_rate, 0.9f);
    EXPECT_LE(orb.m_rate, 1.0f);
    // Both points lie at y 0, so any height of the glow is wobble. It may reach 0.3 either way,
    // and the extra 1e-4 covers rounding.
    const Vec2 glow_at = trail.Get_Orb_Glow_Position();
    EXPECT_NE(glow_at.y, trail.Get_Orb_Position().y) << "the wobble moves the glow off the orb's line";
    EXPECT_NEAR(glow_at.y, 0.0f, 0.3f + 1e-4f);
    EXPECT_EQ(X(orb), glow_at.x);
    const float early = orb.m_rate;
    trail.Update(Effects_Dt);
    EXPECT_LT(orb.m_rate, early);

    // Past the last point: the end burst plays once and both glows are out.
    Player(0).Teleport({10.0f, 0.0f}, true);
    for (int i = 0; i < 60; ++i)
        trail.Update(Effects_Dt);
    EXPECT_FALSE(trail.Is_Enabled());
    // Counted by id, because other effects that play once may have been recorded during the
    // flight.
    size_t ends = 0;
    for (const auto& shot : m_particles.m_one_shots)
        ends += shot.id == Get_Game_Resource(182) ? 1 : 0;
    EXPECT_EQ(ends, 1u);
    EXPECT_EQ(marker.m_rate, 0.0f);
    EXPECT_EQ(orb.m_rate, 0.0f);
    // Going dark sets the rate of the two held effects to 0; neither is dropped and attached anew.
    EXPECT_EQ(Attached(glow), 2u) << "never made again";
}

TEST_F(Object_Effects_Test, The_Launch_Pad_Glows_While_Shown_And_The_Spikes_Shake_Dust_While_They_Warn)
{
    Spawn({-40.0f, 0.0f});
    // Made, initialised and shown on screen.
    auto& pad = *Make<Launchpad_Obj>(28, {5.0f, 0.0f});
    auto& spikes = *Make<Spikes_Dynamic_Obj>(12, {-5.0f, 0.0f}, {{"event_id", Lua_Attribute_Value::Id(Id("strike"))}},
                                             {{-5.0f, 0.0f}, {-5.0f, 2.0f}});
    // Every showing makes the glow anew; only the last one made runs.
    const u32 pad_glow = Get_Game_Resource(180);
    // Making the pad may show it more than once, so the count is kept as a baseline and not
    // compared with a fixed number.
    const size_t shown = Attached(pad_glow);
    ASSERT_GE(shown, 1u);
    EXPECT_TRUE(pad.Get_Pad_Effect().Is_Running());
    // The spikes attach nothing until they warn, so the last instance is still the pad's glow.
    EXPECT_FALSE(m_particles.m_instances.back()->m_stopped);
    pad.Screen_Deactivate();
    EXPECT_FALSE(pad.Get_Pad_Effect().Is_Running());
    // Checking every instance also catches a glow from an earlier showing that was replaced but
    // left running.
    for (const auto& instance : m_particles.m_instances)
        EXPECT_TRUE(instance->m_stopped) << "a hidden pad leaves no glow";
    pad.Screen_Activate();
    EXPECT_GT(Attached(pad_glow), shown) << "shown again, a glow again";
    EXPECT_FALSE(m_particles.m_instances.back()->m_stopped);

    const u32 dust = Get_Game_Resource(187);
    Post_Invoke(1, Id("strike"));
    // The event alone triggers the spikes; the change to the shaking state comes with the next
    // Update.
    ASSERT_TRUE(spikes.Is_Triggered());
    spikes.Update(Effects_Dt);
    ASSERT_EQ(spikes.Get_Spikes_State(), Spikes_Dynamic_Obj::spikes_shaking);
    ASSERT_EQ(Attached(dust), 1u);
    // The dust was attached just now, so back() has moved on from the pad's glow to it.
    Recording_Instance& shake = *m_particles.m_instances.back();
    EXPECT_FALSE(shake.m_stopped);
    // The placement count is taken before the update, so the check needs no knowledge of how far
    // the block shakes.
    int moved = shake.m_placed;
    spikes.Update(Effects_Dt);
    EXPECT_GT(shake.m_placed, moved) << "the dust follows the shaking block";
    // The limit of 600 frames makes spikes that never strike fail the next check instead of
    // hanging the test.
    for (int i = 0; i < 600 && spikes.Get_Spikes_State() == Spikes_Dynamic_Obj::spikes_shaking; ++i)
        spikes.Update(Effects_Dt);
    EXPECT_EQ(spikes.Get_Spikes_State(), Spikes_Dynamic_Obj::spikes_attacking);
    EXPECT_TRUE(shake.m_stopped) << "the warning ends as they strike";
    EXPECT_FALSE(spikes.Get_Shake_Effect().Is_Running());
}

TEST_F(Object_Effects_Test, The_Spikes_Burst_And_A_Turrets_Muzzle_Flash_Point_The_Way_They_Strike_And_Aim)
{
    constexpr float Pi = 3.14159265358979f;
    Spawn({0.0f, 0.0f});
    const u32 burst = Get_Game_Resource(188);
    struct Spikes_Row {
        const char* what;
        Vec2 to;      // the path's second point, from (-5, 0)
        float angle;  // the burst's turn
    };
    // The angle is atan2(dx, dy) of the step from the first point. Up is (0, 2), giving 0; right
    // is (2, 0), giving pi / 2; down and to the left is (-1, -1), giving -3 pi / 4.
    const Spikes_Row spikes_rows[] = {
        {"up", {-5.0f, 2.0f}, 0.0f},
        {"to the right", {-3.0f, 0.0f}, 0.5f * Pi},
        {"down and to the left", {-6.0f, -1.0f}, -0.75f * Pi},
    };
    for (const Spikes_Row& row : spikes_rows) {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so the single burst asserted below belongs to this row's spikes.
        m_particles.m_one_shots.clear();
        auto& spikes = *Make<Spikes_Dynamic_Obj>(12, {-5.0f, 0.0f}, {{"event_id", Lua_Attribute_Value::Id(Id("strike"))}},
                                                 {{-5.0f, 0.0f}, row.to});
        Post_Invoke(1, Id("strike"));
        for (int i = 0; i < 600 && spikes.Get_Spikes_State() != Spikes_Dynamic_Obj::spikes_attacking; ++i)
            spikes.Update(Effects_Dt);
        ASSERT_EQ(spikes.Get_Spikes_State(), Spikes_Dynamic_Obj::spikes_attacking);
        const std::vector<float> angles = One_Shot_Angles(burst);
        ASSERT_EQ(angles.size(), 1u);
        EXPECT_NEAR(angles[0], row.angle, 1e-4f);
        Post_Invoke(0, Id("strike"));
    }

    // The player stands at the origin, the turret 4 to its right and 3 up.
    struct Turret_Row {
        const char* what;
        float rotation;
        bool follow;
    };
    const Turret_Row turret_rows[] = {
        {"turned to the right", 0.5f * Pi, false},
        {"turned down", Pi, false},
        {"following the player", 0.0f, true},
    };
    for (const Turret_Row& row : turret_rows) {
        SCOPED_TRACE(row.what);
        m_particles.m_one_shots.clear();
        // This turret is built directly and not through the entity manager, so the test itself
        // gives it its level, attributes, initialisation, showing and updates, in that order.
        Turret_Def turret(0xA0, {4.0f, 3.0f}, row.rotation);
        turret.Set_Level(&m_level_services);
        turret.Set_Attribute(Id("follow_player"), Lua_Attribute_Value::Bool(row.follow));
        turret.Initialize();
        turret.Screen_Activate();
        // The turret returns a resource index, which still has to be looked up; 0 would mean there
        // is no flash to search for.
        ASSERT_NE(turret.Get_Muzzle_Particle(), 0u);
        const u32 muzzle = Get_Game_Resource(turret.Get_Muzzle_Particle());
        // The shot leaves along the aim the turret had when it fired.
        float aim = turret.Get_Aim();
        for (int i = 0; i < 120 && One_Shot_Angles(muzzle).empty(); ++i) {
            // Read before each Update. The loop ends right after the frame that fired, so aim
            // still holds the direction from just before that frame's update, even if the turret
            // follows the player.
            aim = turret.Get_Aim();
            turret.Update(Effects_Dt);
        }
        const std::vector<float> angles = One_Shot_Angles(muzzle);
        ASSERT_EQ(angles.size(), 1u);
        if (row.follow)
            EXPECT_LT(aim, -0.5f * Pi) << "aimed down and to the left, at the player";
        else
            EXPECT_NEAR(aim, row.rotation, 1e-6f);
        // A turn of pi reads back as -pi or pi: compare the directions.
        EXPECT_NEAR(std::cos(angles[0]), std::cos(aim), 1e-4f);
        // The cosine alone cannot tell right from left, as it is 0 for both pi / 2 and -pi / 2;
        // the sine gives 1 and -1.
        EXPECT_NEAR(std::sin(angles[0]), std::sin(aim), 1e-4f);
    }
}

TEST_F(Object_Effects_Test, An_Energy_Ball_Holds_Effects_A_And_B_Of_Its_Flow)
{
    struct Row {
        s32 flow;
        u32 a;
        u32 b;
    };
    // An id of 0 stands for no effect, and the loop below skips the rest of the row on it.
    const Row rows[] = {{Flow_Align::DARK, 0xE64D4497u, 0xD02EFBA8u},
                        {Flow_Align::LIGHT, 0x0BDE480Au, 0xC49BFB92u},
                        {Flow_Align::NEUTRAL, 0u, 0u}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flow);
        // Both lists are emptied together, so that indices 0 and 1 name this ball's effects in
        // each of them.
        m_particles.m_attached.clear();
        m_particles.m_instances.clear();
        Energy_Ball ball(0x90, {0.0f, 10.0f}, 0.0f);
        ball.Set_Level(&m_level_services);
        // Flow and direction must be set before Initialize, which already attaches the two effects
        // that match the flow.
        ball.Set_Flow_Align(row.flow);
        ball.Set_Attribute(Id("dir_x"), Lua_Attribute_Value::Number(1.0f));
        ball.Initialize();
        EXPECT_EQ(Energy_Ball::Effect_A_Id(row.flow), row.a);
        EXPECT_EQ(Energy_Ball::Effect_B_Id(row.flow), row.b);
        if (row.a == 0) {
            EXPECT_TRUE(m_particles.m_attached.empty()) << "a neutral ball has none";
            continue;
        }
        ASSERT_EQ(m_particles.m_attached.size(), 2u);
        EXPECT_EQ(m_particles.m_attached[0].id, row.a);
        EXPECT_EQ(m_particles.m_attached[1].id, row.b);
        Recording_Instance& a = Instance(0);
        Recording_Instance& b = Instance(1);
        EXPECT_EQ(a.m_rate, 0.0f);
        // Thirty frames bring the shape to about half. At an even pace it is whole after about 60,
        // inside the 70 frames the two loops allow together.
        for (int i = 0; i < 30; ++i)
            ball.Update(Effects_Dt);
        EXPECT_NEAR(a.m_rate, 0.5f, 0.02f) << "A grows with the ball's shape";
        EXPECT_FALSE(b.m_stopped);
        for (int i = 0; i < 40 && ball.Get_State() != Energy_Ball::state_flying; ++i)
            ball.Update(Effects_Dt);
        ASSERT_EQ(ball.Get_State(), Energy_Ball::state_flying);
        EXPECT_TRUE(b.m_stopped) << "B only while it takes shape";
        EXPECT_FALSE(a.m_stopped);
        for (int i = 0; i < 10; ++i)
            ball.Update(Effects_Dt);
        EXPECT_NEAR(X(a), ball.Get_Position().x, 1e-4f) << "A flies with the ball";
        // The ball starts at x 0 and flies towards +x, so a positive x shows that the effect has
        // really moved and does not merely match a ball at rest.
        EXPECT_GT(X(a), 0.0f);
        for (int i = 0; i < 300 && ball.Is_Alive(); ++i)
            ball.Update(Effects_Dt);
        EXPECT_FALSE(ball.Is_Alive());
        // The recorder still holds the instance after the ball has let go of it, so it can be read
        // here.
        EXPECT_TRUE(a.m_stopped) << "a burst ball leaves nothing glowing";
    }
}

TEST_F(Object_Effects_Test, A_Platforms_Path_Dots_Glow_By_Its_Flow_And_The_Running_Light)
{
    struct Row {
        s32 flow;
        u32 small;
        u32 large;
    };
    const Row rows[] = {{Flow_Align::NEUTRAL, 162, 163}, {Flow_Align::DARK, 164, 165}, {Flow_Align::LIGHT, 166, 167}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flow);
        // The table is checked on its own first; the platform made below has no flow attribute and
        // covers only the neutral pair.
        EXPECT_EQ(Platform_Normal::Dot_Resource(false, row.flow), row.small);
        EXPECT_EQ(Platform_Normal::Dot_Resource(true, row.flow), row.large);
    }
    auto& platform = *Make<Platform_Normal>(9, {0.0f, 0.0f}, {}, {{0.0f, 0.0f}, {4.0f, 0.0f}});
    // A 4-long segment: a large dot at each end and four small ones between.
    ASSERT_EQ(platform.Get_Dots().size(), 6u);
    // One effect per dot, attached in the order of Get_Dots(), which lets the loop use the same
    // index for both.
    ASSERT_EQ(m_particles.m_attached.size(), 6u);
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool large = platform.Get_Dots()[i].large;
        EXPECT_EQ(m_particles.m_attached[i].id, Get_Game_Resource(large ? 163 : 162));
        EXPECT_EQ(X(Instance(i)), platform.Get_Dots()[i].position.x);
        EXPECT_FLOAT_EQ(Instance(i).m_rate, 0.15f) << "dim until the light passes";
    }
    // Moving, the platform runs its light along the dots.
    platform.Start_Moving();
    // The light advances by the time given to Update_Graphics, so calling Update alone would leave
    // the dots dim.
    for (int i = 0; i < 8; ++i) {
        platform.Update(Effects_Dt);
        platform.Update_Graphics(Effects_Dt);
    }
    // A frame without time moves no light: each dot shows what the platform says it shows.
    platform.Update_Graphics(0.0f);
    for (u32 d = 0; d < 6; ++d)
        EXPECT_FLOAT_EQ(Instance(d).m_rate, platform.Get_Dot_Intensity(d)) << d;
    // The maximum is taken over all dots, so the test does not fix which dot the light has reached
    // after eight frames.
    float brightest = 0.0f;
    for (u32 d = 0; d < 6; ++d)
        brightest = std::fmax(brightest, Instance(d).m_rate);
    EXPECT_GT(brightest, 0.5f) << "the running light shows";
}

TEST_F(Object_Effects_Test, A_Spline_Paths_Dots_Follow_Its_Curve_Evenly)
{
    // A closed spline through the corners of a square runs round them, outside its straight sides.
    auto* platform = static_cast<Platform_Normal*>(m_entities->Create_Entity(9, {0.0f, 0.0f}, 0.0f, 0xFFFF));
    // Created without the Make helper, because the loop mode and each point's interpolation have
    // to be in place before Initialize lays out the dots.
    ASSERT_NE(nullptr, platform);
    platform->Set_Attribute(Id("loop_mode"), Lua_Attribute_Value::Number(static_cast<float>(Loop_Continuous)));
    for (const Vec2& corner : {Vec2{0.0f, 0.0f}, Vec2{4.0f, 0.0f}, Vec2{4.0f, 4.0f}, Vec2{0.0f, 4.0f}})
        platform->Get_Path_Mover().Add_Point(corner, 1.0f, -1)->interpolation = Interpolation_Spline;
    platform->Initialize();
    const std::vector<Platform_Normal::Path_Dot>& dots = platform->Get_Dots();
    // The square's sides add up to 16, and 16 x 1.25 is 20 dots, so the bound leaves some room.
    ASSERT_GE(dots.size(), 16u) << "about 1.25 dots a unit of a curve longer than the square's 16";
    // Starts at the height of the bottom side, so it drops below 0 only if a dot lies under that
    // side.
    float lowest = 0.0f;
    float nearest = 1e9f, farthest = 0.0f;
    for (size_t i = 0; i < dots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(dots[i].large) << "a closed curve has no ends to mark";
        lowest = std::fmin(lowest, dots[i].position.y);
        // The index wraps round, so the gap from the last dot back to the first is measured like
        // the others.
        const Vec2& next = dots[(i + 1) % dots.size()].position;
        const float gap = std::hypot(next.x - dots[i].position.x, next.y - dots[i].position.y);
        nearest = std::fmin(nearest, gap);
        farthest = std::fmax(farthest, gap);
    }
    EXPECT_LT(lowest, -0.2f) << "the dots follow the curve below the square's bottom side";
    // The gaps are straight lines, a little shorter than the curve where it bends; the factor 1.2
    // leaves room for that.
    EXPECT_LT(farthest, nearest * 1.2f) << "evenly spaced along the curve";
    EXPECT_NEAR(dots[0].position.x, 0.0f, 1e-4f) << "the first at the path's start";
    EXPECT_NEAR(dots[0].position.y, 0.0f, 1e-4f);
}

TEST_F(Object_Effects_Test, A_Powered_Platforms_Glow_Particle_Grows_From_Idle_To_Full_Power)
{
    // The intensity is (glow - 0.45) / 0.55, held between 0 and 1. A glow of 0.65 gives 0.2 /
    // 0.55, about 0.36; 0.2 would fall below 0 and gives 0, and 1.4 would pass 1 and gives 1.
    const std::pair<float, float> rows[] = {{0.2f, 0.0f}, {0.45f, 0.0f}, {0.65f, 0.2f / 0.55f}, {1.0f, 1.0f}, {1.4f, 1.0f}};
    for (const auto& [glow, intensity] : rows)
        EXPECT_NEAR(Platform_Flow_Powered::Glow_Particle_Intensity(glow), intensity, 1e-5f) << glow;
    // With show_path off no path dots are attached, so the last instance is the platform's glow.
    auto& platform = *Make<Platform_Flow_Powered>(10, {0.0f, 0.0f}, {{"show_path", Lua_Attribute_Value::Bool(false)}},
                                                  {{0.0f, 0.0f}, {4.0f, 0.0f}});
    ASSERT_EQ(Attached(Get_Game_Resource(158)), 1u) << "LightMovingPlatform";
    Recording_Instance& glow = *m_particles.m_instances.back();
    platform.Update(Effects_Dt);
    EXPECT_EQ(glow.m_rate, 0.0f);
    // Powered up, the glow tween rises from idle and the particle with it.
    platform.Start_Moving();
    platform.Update(Effects_Dt);
    platform.Update(Effects_Dt);
    // Above 0.45 the intensity is no longer 0, so this is the condition for the particle to show
    // at all.
    EXPECT_GT(platform.Get_Glow(), 0.45f);
    EXPECT_FLOAT_EQ(glow.m_rate, Platform_Flow_Powered::Glow_Particle_Intensity(platform.Get_Glow()));
    EXPECT_GT(glow.m_rate, 0.0f);
    EXPECT_EQ(X(glow), platform.Get_Position().x) << "the glow rides with the platform";
}

TEST_F(Object_Effects_Test, A_Moving_Objects_Move_Particle_Is_Made_Once_And_Turned_On_And_Off)
{
    auto& platform = *Make<Platform_Normal>(9, {0.0f, 0.0f}, {{"show_path", Lua_Attribute_Value::Bool(false)}});
    platform.Set_Moving(true);
    EXPECT_TRUE(m_particles.m_attached.empty()) << "no move_pfx: only the flag";
    EXPECT_TRUE(platform.Is_Moving_Flag());

    auto& mover = *Make<Platform_Normal>(9, {10.0f, 0.0f}, {{"show_path", Lua_Attribute_Value::Bool(false)},
                                                           {"move_pfx", Lua_Attribute_Value::Id(Id("LightMovingPlatform"))}});
    mover.Set_Moving(true);
    ASSERT_EQ(m_particles.m_attached.size(), 1u);
    EXPECT_EQ(m_particles.m_attached[0].id, Id("LightMovingPlatform"));
    // The first platform attached nothing, so index 0 is the mover's effect.
    Recording_Instance& effect = Instance(0);
    EXPECT_EQ(effect.m_rate, 1.0f);
    EXPECT_EQ(X(effect), 10.0f);
    mover.Set_Moving(false);
    // Stopping the movement sets the rate to 0 and keeps the effect, which is why moving again
    // needs no second one.
    EXPECT_EQ(effect.m_rate, 0.0f);
    // Switched on again first, so that the 0 below comes from leaving the screen and not from the
    // stop before it.
    mover.Set_Moving(true);
    mover.Screen_Deactivate();
    EXPECT_EQ(effect.m_rate, 0.0f) << "off the screen it is off";
    EXPECT_EQ(m_particles.m_attached.size(), 1u) << "made once";
}

TEST_F(Object_Effects_Test, A_Flow_Activated_Platform_Holds_Its_Activation_Effect_Until_It_Has_Played_Out)
{
    struct Case {
        const char* effect;
        s32 flow;
        s32 other_flow;
        float x;
    };
    const Case cases[] = {
        {"LightPlatformSpawn", Flow_Align::LIGHT, Flow_Align::DARK, -6.0f},
        {"DarkPlatformSpawn", Flow_Align::DARK, Flow_Align::LIGHT, 6.0f},
    };
    // The player stands far from both platforms, and the hook puts it back after each step, so
    // only its flow can affect them.
    Spawn({20.0f, -19.9f});
    m_after_step = [&] { Player(0).Teleport({20.0f, -19.9f}, true); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const u32 effect = Id(c.effect);
        // The opposite flow is set before the platform is made, so that it starts out ghostly.
        m_players->Set_Player_Flow(0, c.other_flow);
        auto& platform = *Make<Hazard_Test::Solid<Platform_Flow_Activated>>(
            11, {c.x, 0.0f},
            {{"flow_align", Lua_Attribute_Value::Number(static_cast<float>(c.flow))},
             {"show_path", Lua_Attribute_Value::Bool(false)}});
        Step(3);
        ASSERT_FALSE(platform.Is_Activated());
        EXPECT_EQ(Attached(effect), 0u) << "nothing shows while the platform stays ghostly";

        m_players->Set_Player_Flow(0, c.flow);
        Step(1);
        ASSERT_TRUE(platform.Is_Activated());
        ASSERT_EQ(Attached(effect), 1u);
        // Nothing removes the first case's platform before the second, and it reacts to the flow
        // changes too, so the effect is found by id and not by position. The count asserted above
        // makes sure the search ends.
        size_t at = 0;
        while (m_particles.m_attached[at].id != effect)
            ++at;
        EXPECT_EQ(m_particles.m_attached[at].slot, Platform_Flow_Activated::activation_render_slot);
        EXPECT_EQ(m_particles.m_attached[at].layer, Attached_Test::Gameplay_Layer);
        Recording_Instance& spawn = Instance(at);
        EXPECT_EQ(X(spawn), c.x) << "made on the platform";
        EXPECT_TRUE(platform.Holds_Activation_Effect());

        // Held while it plays, never made again while the platform stays solid.
        Step(30);
        EXPECT_EQ(Attached(effect), 1u);
        EXPECT_TRUE(platform.Holds_Activation_Effect());
        EXPECT_FALSE(spawn.m_stopped) << "left to play out";

        // Played out: let go.
        spawn.m_stopped = true;
        // The recorded effect does not end by itself, so the test sets the flag; the platform sees
        // it on the next step and drops its hold.
        Step(1);
        EXPECT_FALSE(platform.Holds_Activation_Effect());

        // Ghostly and solid again: a new effect.
        m_players->Set_Player_Flow(0, c.other_flow);
        Step(2);
        EXPECT_FALSE(platform.Is_Activated());
        m_players->Set_Player_Flow(0, c.flow);
        Step(2);
        // The count covers the whole case: one effect for each time the platform turned solid.
        EXPECT_EQ(Attached(effect), 2u);
        EXPECT_TRUE(platform.Holds_Activation_Effect());
    }
    m_after_step = nullptr;
}
