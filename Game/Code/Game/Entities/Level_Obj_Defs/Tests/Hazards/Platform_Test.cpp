// Platforms: powered motion by who stands on them, breaking, flow activation, the bounce, path dots
// and the start, stop and rewind events.
#include "Hazard_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Player/Player_Actor.h"

#include <cmath>
#include <cstdio>

using namespace JQZ_ORVO;
using namespace Object_Test;
using namespace Hazard_Test;

namespace {

// Checks how platforms react to who stands on them, to the players' flows and to invokes, and how
// the dots along their paths are laid and lit. Stand_On drops a player onto the slab and Leave
// moves player 0 to the ground far below. Objects update before players within a step, so a
// platform learns of an arrival or departure a little late, and the tests leave steps or
// tolerances for that. Motion checks compare positions after more time than the path needs, while
// the bounce test samples each step through m_after_step.
class Platform_Test : public Hazard_Fixture {
protected:
    void SetUp() override
    {
        Hazard_Fixture::SetUp();
        // Far below the platforms: where players go when they step off.
        Add_Box(-50.0f, -21.0f, 50.0f, -20.0f);
    }
    /// Player 0 (and 1) on the platform's slab at its position.
    void Stand_On(const Vec2& at, bool coop = false)
    {
        // Starts slightly above the slab so that the player lands on it. The ten steps that follow
        // also count as time stood on the platform, which the breaking test allows for.
        Spawn({at.x, at.y + 0.05f}, coop);
        Step(10);
    }
    void Leave() { Player(0).Teleport({30.0f, -20.0f}, false); }
};

// The key is_powered_key chooses between a normal platform powered by its attribute and a type
// that is powered without one.
struct Powered_Case {
    const char* what;
    s32 type;
    bool is_powered_key;
    s32 player_flow;
    bool moves;
};

TEST_F(Platform_Test, A_Powered_Platform_Moves_To_Its_End_While_A_Player_Of_Its_Flow_Stands_On_It_And_Returns_When_Left)
{
    const Powered_Case cases[] = {
        {"neutral powered platform, any player", 9, true, Flow_Align::DARK, true},
        {"light flow-powered platform, light player", 10, false, Flow_Align::LIGHT, true},
        {"light flow-powered platform, dark player", 10, false, Flow_Align::DARK, false},
    };
    for (const Powered_Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Make only casts to the template type; the type number picks the class that the factory
        // builds, so a flow-powered platform is handled here through Platform_Normal.
        auto* platform =
            c.is_powered_key
                ? Make<Platform_Normal>(c.type, {0.0f, 0.0f}, {{"is_powered", Lua_Attribute_Value::Bool(true)}},
                                        {{0.0f, 0.0f}, {6.0f, 0.0f}})
                : Make<Platform_Normal>(c.type, {0.0f, 0.0f}, {}, {{0.0f, 0.0f}, {6.0f, 0.0f}});
        ASSERT_TRUE(platform->Is_Powered());
        Step(5);
        EXPECT_EQ(0.0f, platform->Get_Position().x) << "waits at point 0 with nobody on it";
        m_players->Set_Spawn_Pos({0.0f, 0.05f}, 1);
        Stand_On({0.0f, 0.0f});
        m_players->Set_Player_Flow(0, c.player_flow);
        // The path takes one second by Make's default segment time, so two seconds also show that
        // the platform stays at the end.
        Step_Seconds(2.0f);
        if (!c.moves) {
            // Compared exactly: with the wrong flow the platform must not have moved at all.
            EXPECT_EQ(0.0f, platform->Get_Position().x);
            continue;
        }
        EXPECT_NEAR(6.0f, platform->Get_Position().x, 1e-3f) << "stops at the end of its path";
        EXPECT_NEAR(6.0f, Player(0).Get_Position().x, 0.1f) << "carries the player";
        Leave();
        Step_Seconds(2.0f);
        EXPECT_NEAR(0.0f, platform->Get_Position().x, 1e-3f) << "back at point 0 once left";
    }
}

TEST_F(Platform_Test, A_Platform_Without_Two_Path_Points_Cannot_Be_Powered_And_Says_So)
{
    auto* platform = Make<Platform_Flow_Powered>(10, {0.0f, 0.0f});
    EXPECT_EQ(1, Logged("Detected a powered platform with only 1 mover points, which makes no sense.Platform: ???"));
    Stand_On({0.0f, 0.0f});
    // The flow matches and the player stands on the slab, as in the light case that moves above,
    // so only the missing path holds it still.
    m_players->Set_Player_Flow(0, Flow_Align::LIGHT);
    Step_Seconds(1.0f);
    EXPECT_EQ(0.0f, platform->Get_Position().x);
}

// Both cases follow the same timetable; the key alone decides whether the platform survives the
// second visit.
struct Break_Case {
    const char* what;
    bool accumulate;
    bool broken_after_return;
};

TEST_F(Platform_Test, A_Breakable_Platform_Counts_Down_While_Stood_On_And_Is_Removed_When_The_Time_Runs_Out)
{
    // Stood on for 1 s, left for 0.5 s, stood on again for 1.2 s.
    const Break_Case cases[] = {
        {"the time left is kept", true, true},
        {"the time restarts on each step-on", false, false},
    };
    // The limit is 2 s. The first visit uses ten steps and 1 s, about 1.17 s, leaving 0.83 s.
    // Kept, that runs out within the second visit of 1.2 s; restarted, 2.0 - 1.2 = 0.8 s remain.
    for (const Break_Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto* platform = Make<Platform_Normal>(9, {0.0f, 0.0f},
                                               {{"is_breakable", Lua_Attribute_Value::Bool(true)},
                                                {"break_time_accumulate", Lua_Attribute_Value::Bool(c.accumulate)}});
        Stand_On({0.0f, 0.0f});
        EXPECT_EQ(Platform_Normal::break_counting, platform->Get_Break_State());
        Step_Seconds(1.0f);
        Leave();
        Step(2);
        EXPECT_EQ(Platform_Normal::break_idle, platform->Get_Break_State());
        // Holds in both cases: leaving only pauses the countdown, and a restart comes with the
        // next step-on.
        EXPECT_NEAR(2.0f - 10.0f * Player_Test::Step - 1.0f, platform->Get_Break_Time_Left(), 0.1f);
        Step_Seconds(0.5f);
        Player(0).Teleport({0.0f, 0.05f}, false);
        // Taken while the platform surely exists. It may be destroyed in the steps below, so its
        // fate is looked up by id and not through the pointer.
        const u32 id = platform->Get_Obj_Id();
        Step_Seconds(1.2f);
        if (c.broken_after_return) {
            EXPECT_EQ(nullptr, m_entities->Get_Entity(id));
        } else {
            ASSERT_NE(nullptr, m_entities->Get_Entity(id));
            EXPECT_NEAR(0.8f, platform->Get_Break_Time_Left(), 0.1f);
        }
    }
}

TEST_F(Platform_Test, A_Flow_Activated_Platform_Is_Solid_Only_While_A_Player_Has_Its_Flow_And_Never_Inside_One)
{
    // A player passing through the ghostly platform has not met it; one on the solid one has.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    auto* platform = Make<Solid<Platform_Flow_Activated>>(11, {0.0f, 0.0f});
    char met_line[80];
    // The expected line has to be built here because it contains the id given to the platform on
    // creation.
    std::snprintf(met_line, sizeof(met_line), "platform_flow_activated 0x%08X: met by player 0 (stands on it)",
                  platform->Get_Obj_Id());
    Spawn({8.0f, -19.9f});
    struct Phase {
        const char* what;
        s32 flow;
        Vec2 player;
        bool activated;
        bool met;
    };
    // The order matters: each phase starts from the solidity left by the last. The sixth has the
    // same flow as the fifth and differs only in the player being clear of the box.
    const Phase phases[] = {
        {"a dark player: ghostly", Flow_Align::DARK, {8.0f, -19.9f}, false, false},
        {"a dark player inside its box: passes through", Flow_Align::DARK, {1.0f, -1.0f}, false, false},
        {"the player turns light: solid", Flow_Align::LIGHT, {8.0f, -19.9f}, true, false},
        {"dark again: ghostly", Flow_Align::DARK, {8.0f, -19.9f}, false, false},
        {"light while inside the platform's box: stays ghostly", Flow_Align::LIGHT, {1.0f, -1.0f}, false, false},
        {"the box is clear: solid", Flow_Align::LIGHT, {8.0f, -19.9f}, true, false},
        {"a light player on its slab: met", Flow_Align::LIGHT, {0.0f, 0.05f}, true, true},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        Player(0).Teleport(phase.player, true);
        m_players->Set_Player_Flow(0, phase.flow);
        // Keep the player where the phase puts it (it would fall out of the box).
        m_after_step = [&] { Player(0).Teleport(phase.player, true); };
        Step(3);
        EXPECT_EQ(phase.activated, platform->Is_Activated());
        // The log is counted from the start of the test, so the zeros cover all phases so far and
        // the final 1 means one message in three steps of standing there.
        EXPECT_EQ(phase.met ? 1 : 0, log->Count(met_line));
    }
    // Ends the pinning, so the player rests on the slab by normal movement while the ramp runs on.
    m_after_step = nullptr;
    Step_Seconds(0.2f);
    EXPECT_NEAR(0.1f, platform->Get_Solidity(), 1e-6f) << "the solidity ramp tops out";
}

TEST_F(Platform_Test, Two_Players_Sag_The_Platform_To_Minus_Two_Tenths_At_One_And_A_Half_Units_A_Second)
{
    auto* platform = Make<Platform_Normal>(9, {0.0f, 0.0f});
    Stand_On({0.0f, 0.0f}, true);
    // Sagging 0.2 at 1.5 units a second takes about 8 steps, so 20 reach the lowest point with
    // time to spare.
    Step(20);
    EXPECT_NEAR(-0.2f, platform->Get_Bounce(), 1e-5f);
    std::vector<float> bounce;
    m_after_step = [&] { bounce.push_back(platform->Get_Bounce()); };
    Player(0).Teleport({30.0f, -20.0f}, false);
    Player(1).Teleport({-30.0f, -20.0f}, false);
    // Up to two steps of delay and eight of rising fit into twelve, so the last sample must be
    // back at zero.
    Step(12);
    // The platform hears who stands on it a step late; from then on it rises 1.5 units a second.
    ASSERT_EQ(12u, bounce.size());
    // Counts the samples still at the lowest value. The exact comparison relies on the sag
    // stopping at precisely -0.2.
    size_t first = 0;
    while (first < bounce.size() && bounce[first] == -0.2f)
        ++first;
    ASSERT_LT(first, 3u);
    // Each step adds 1.5 / 60 = 0.025, giving -0.175, -0.15 and so on; the loop ends at zero,
    // where the rise stops.
    for (size_t i = first; i < bounce.size() && bounce[i] < 0.0f; ++i)
        EXPECT_NEAR(-0.2f + static_cast<float>(i - first + 1) * 1.5f * Player_Test::Step, bounce[i], 1e-5f) << i;
    EXPECT_EQ(0.0f, bounce.back());
}

struct Dot_Case {
    const char* what;
    s32 loop_mode;
    std::vector<Vec2> path;
    std::vector<std::pair<Vec2, bool>> dots; // position, large
};

TEST_F(Platform_Test, The_Path_Is_Dotted_With_Large_Dots_At_The_Points_And_Small_Ones_Between)
{
    // Small dots split a segment evenly, here 0.8 apart: length 4 makes five gaps and four dots,
    // length 2.4 three gaps and two dots. The closing segment of a loop ends without repeating the
    // dot at the first point.
    const Dot_Case cases[] = {
        {"a straight segment of 4: four small dots between",
         Loop_Back_And_Forth,
         {{0.0f, 0.0f}, {4.0f, 0.0f}},
         {{{0.0f, 0.0f}, true}, {{0.8f, 0.0f}, false}, {{1.6f, 0.0f}, false}, {{2.4f, 0.0f}, false},
          {{3.2f, 0.0f}, false}, {{4.0f, 0.0f}, true}}},
        {"a closed loop dots its closing segment too",
         Loop_Continuous,
         {{0.0f, 0.0f}, {0.0f, 2.4f}},
         {{{0.0f, 0.0f}, true}, {{0.0f, 0.8f}, false}, {{0.0f, 1.6f}, false}, {{0.0f, 2.4f}, true},
          {{0.0f, 1.6f}, false}, {{0.0f, 0.8f}, false}}},
        {"a short segment gets no small dots",
         Loop_Once,
         {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}},
         {{{0.0f, 0.0f}, true}, {{1.0f, 0.0f}, true}, {{1.0f, 1.0f}, true}}},
    };
    for (const Dot_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created without Make, so the platform is neither activated nor stepped: the dots must be
        // complete after Initialize alone, and the points have to be added before it.
        auto* platform = static_cast<Platform_Normal*>(m_entities->Create_Entity(9, c.path[0], 0.0f, 0xFFFF));
        platform->Set_Attribute(Id("loop_mode"), Lua_Attribute_Value::Number(static_cast<float>(c.loop_mode)));
        for (const Vec2& p : c.path)
            platform->Get_Path_Mover().Add_Point(p, 1.0f, -1)->interpolation = Interpolation_Linear;
        platform->Initialize();
        const auto& dots = platform->Get_Dots();
        ASSERT_EQ(c.dots.size(), dots.size());
        for (size_t i = 0; i < dots.size(); ++i) {
            EXPECT_NEAR(c.dots[i].first.x, dots[i].position.x, 1e-5f) << i;
            EXPECT_NEAR(c.dots[i].first.y, dots[i].position.y, 1e-5f) << i;
            EXPECT_EQ(c.dots[i].second, dots[i].large) << i;
            EXPECT_EQ(0.15f, platform->Get_Dot_Intensity(static_cast<u32>(i))) << "dim while nothing moves";
        }
    }
}

TEST_F(Platform_Test, The_Running_Light_Walks_The_Dots_While_The_Platform_Moves_And_Leaves_Them_Glowing)
{
    // The segment lasts two seconds, so the platform is still early on its way after five steps.
    auto* platform = Make<Platform_Normal>(9, {0.0f, 0.0f}, {}, {{0.0f, 0.0f}, {4.0f, 0.0f}}, 2.0f);
    Step(5);
    ASSERT_EQ(Moving_Obj::move_moving, platform->Get_Move_State());
    float brightest = 0.0f;
    u32 glowing = 0;
    for (u32 i = 0; i < platform->Get_Dots().size(); ++i) {
        brightest = std::max(brightest, platform->Get_Dot_Intensity(i));
        // 0.15 is the resting intensity, so only dots lit above it count; two or more mean that
        // the light spreads beyond a single dot.
        glowing += platform->Get_Dot_Intensity(i) > 0.15f ? 1u : 0u;
    }
    EXPECT_GT(brightest, 0.5f);
    EXPECT_GE(glowing, 2u);
}

TEST_F(Platform_Test, Start_Stop_And_Rewind_Events_Drive_A_Platform_That_Waits_For_Them)
{
    auto* platform = Make<Platform_Normal>(9, {0.0f, 0.0f},
                                           {{"event_id", Lua_Attribute_Value::Id(Id("lift"))},
                                            {"start_event_id", Lua_Attribute_Value::Id(Id("go"))},
                                            {"stop_event_id", Lua_Attribute_Value::Id(Id("halt"))},
                                            {"rewind_event_id", Lua_Attribute_Value::Id(Id("back"))},
                                            {"loop_mode", Lua_Attribute_Value::Number(3.0f)}},
                                           {{0.0f, 0.0f}, {6.0f, 0.0f}});
    Step_Seconds(0.5f);
    EXPECT_EQ(0.0f, platform->Get_Position().x);
    Post_Invoke(1, Id("go"));
    // Half of the one second segment, so the platform is well clear of the start and still short
    // of the end.
    Step_Seconds(0.5f);
    const float moved = platform->Get_Position().x;
    EXPECT_GT(moved, 1.0f);
    Post_Invoke(1, Id("halt"));
    Step_Seconds(1.0f);
    // Read a full second after the stop event, so that any slowing down is over before the exact
    // comparison below.
    const float halted = platform->Get_Position().x;
    EXPECT_LT(halted, 6.0f);
    Step_Seconds(0.5f);
    EXPECT_EQ(halted, platform->Get_Position().x) << "stays where it stopped";
    Post_Invoke(0, Id("back"));
    Step_Seconds(0.5f);
    EXPECT_EQ(halted, platform->Get_Position().x) << "an off invoke is no rewind";
    Post_Invoke(1, Id("back"));
    // Three seconds exceed the one second that the whole path takes, so the way back is finished
    // wherever the platform had stopped.
    Step_Seconds(3.0f);
    EXPECT_NEAR(0.0f, platform->Get_Position().x, 1e-3f);
}

} // namespace
