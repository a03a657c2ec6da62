// Tests of the decoration manager: spawning and killing by id, the activation rules and the
// kind checks of the script operations.
#include "Game/Entities/Decor/Decoration_Kinds.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/World/Viewport_Checker.h"

#include "Core/Log_Capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Log_Channel_Warning;

namespace {

// Builds a definition from just the values the tests vary. Elements 12 and 13 of the spawn matrix
// are the x and y of its translation. Fields not set here keep their defaults, so a test that
// needs a distance, a box or a layer sets it on the result before spawning.
Decoration_Def Def(u32 id, s32 kind, s32 activation, float x = 0.0f, float y = 0.0f)
{
    Decoration_Def def;
    def.node_name_md5 = id;
    def.kind = kind;
    def.activation_type = activation;
    def.spawn_transform.m[12] = x;
    def.spawn_transform.m[13] = y;
    return def;
}

class Decoration_Manager_Test : public ::testing::Test {
protected:
    void SetUp() override { Set_Entity_View_Source(&m_checker); }
    void TearDown() override
    {
        // Decorations with a view object give it back when they are destroyed, so the manager has
        // to go while the view source is still set.
        m_manager.reset();
        Set_Entity_View_Source(nullptr);
    }
    void Step(float player_x, float player_y)
    {
        const float players[2] = {player_x, player_y};
        const float camera[3] = {0.0f, 0.0f, -74.0f};
        m_manager->Update(1.0f / 60.0f, players, 1, camera);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Viewport_Checker m_checker;
    std::unique_ptr<Decoration_Manager> m_manager = std::make_unique<Decoration_Manager>();
};

// One decoration, one rule, a first player's position and the screen window: active or not after
// one update. Reaction areas switch a plain flag, so they show each rule as it is.
struct Activation_Case {
    const char* name;
    s32 activation;
    float player_x;
    float player_y;
    bool on_screen;
    bool active;
};

class Activation_Rules : public Decoration_Manager_Test, public ::testing::WithParamInterface<Activation_Case> {};

TEST_P(Activation_Rules, Switch_The_Decoration_By_Its_Rule)
{
    const Activation_Case& c = GetParam();
    Decoration_Def def = Def(1, Deco_Particle_Reaction_Area, c.activation, 100.0f, 50.0f);
    // Distance is measured from (100, 50): a player at x 109.99 is 9.99 away and inside, one at x
    // 110 is exactly 10 away and already outside.
    def.activation_distance = 10.0f;
    def.box_width = 4.0f;  // area x 98 .. 102
    def.box_height = 2.0f; // area y 49 .. 51
    def.reaction_particle_interval = 1000.0f;
    Decoration* decoration = m_manager->Spawn(def);
    ASSERT_NE(decoration, nullptr);
    const View_Box window = c.on_screen ? View_Box{90.0f, 40.0f, 110.0f, 60.0f} : View_Box{0.0f, 0.0f, 10.0f, 10.0f};
    // The order counts: Spawn makes the view object of an active-area decoration, this call tests
    // it against the window, and the step below lets the rule act on the result.
    m_checker.Update(window, nullptr);
    Step(c.player_x, c.player_y);
    EXPECT_EQ(decoration->Is_Active(), c.active);
}

// Apart from the two screen rows, the window flag is the opposite of the expected result, so no
// row can pass by following visibility. The audio area includes its left and bottom edges but not
// the right and top ones: x 98 counts, x 102 does not. The names become part of the test names and
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, Activation_Rules,
    ::testing::Values(Activation_Case{"area_on_screen", Deco_Activate_Active_Area, 0, 0, true, true},
                      Activation_Case{"area_off_screen", Deco_Activate_Active_Area, 100, 50, false, false},
                      Activation_Case{"distance_inside", Deco_Activate_Distance, 109.99f, 50, false, true},
                      Activation_Case{"distance_exactly", Deco_Activate_Distance, 110, 50, true, false},
                      Activation_Case{"always", Deco_Activate_Always, 0, 0, false, true},
                      Activation_Case{"scripted", Deco_Activate_Scripted, 100, 50, true, false},
                      Activation_Case{"audio_area_left_edge", Deco_Activate_Audio_Area, 98, 50, false, true},
                      Activation_Case{"audio_area_bottom_edge", Deco_Activate_Audio_Area, 100, 49, false, true},
                      Activation_Case{"audio_area_right_edge", Deco_Activate_Audio_Area, 102, 50, true, false},
                      Activation_Case{"audio_area_top_edge", Deco_Activate_Audio_Area, 100, 51, true, false},
                      Activation_Case{"no_rule", Deco_Activate_None, 100, 50, true, false}),
    [](const ::testing::TestParamInfo<Activation_Case>& info) { return std::string(info.param.name); });

TEST_F(Decoration_Manager_Test, Rules_Switch_Off_Again_And_Only_The_First_Player_Counts)
{
    Decoration_Def def = Def(1, Deco_Particle_Reaction_Area, Deco_Activate_Distance);
    def.activation_distance = 10.0f;
    Decoration* near = m_manager->Spawn(def);
    Decoration* always = m_manager->Spawn(Def(2, Deco_Particle_Reaction_Area, Deco_Activate_Always));
    Decoration* none = m_manager->Spawn(Def(3, Deco_Particle_Reaction_Area, Deco_Activate_None));
    ASSERT_TRUE(near && always && none);
    EXPECT_TRUE(always->Is_Active()); // before any update
    Step(5.0f, 0.0f);
    EXPECT_TRUE(near->Is_Active());
    // Switched on by hand so that the next update has something to undo; without this the
    // decoration would be inactive anyway and the check below would show nothing.
    none->Activate();
    const float players[4] = {50.0f, 0.0f, 1.0f, 0.0f}; // the second player stands next to it
    // Two players take four floats. The first is 50 away from the origin, past the limit of 10;
    // the second, at distance 1, would keep the decoration on if it counted.
    m_manager->Update(1.0f / 60.0f, players, 2, nullptr);
    EXPECT_FALSE(near->Is_Active());
    EXPECT_FALSE(none->Is_Active()); // an unknown rule switches off
    always->Deactivate();
    Step(50.0f, 0.0f);
    EXPECT_TRUE(always->Is_Active());
}

TEST_F(Decoration_Manager_Test, A_Second_Spawn_Of_An_Id_Fails_And_Keeps_The_First)
{
    Decoration* first = m_manager->Spawn(Def(7, Deco_Dummy, Deco_Activate_None, 1.0f, 2.0f));
    ASSERT_NE(first, nullptr);
    // Kind and position differ from the first spawn, so an overwritten entry would show: the x
    // read back below must be 1, not 5.
    EXPECT_EQ(m_manager->Spawn(Def(7, Deco_Particle_Reaction_Area, Deco_Activate_None, 5.0f, 5.0f)), nullptr);
    EXPECT_TRUE(m_log->Contains(Log_Channel_Warning,
                                "Found two decorations with identical id, failing second spawn. '<unknown>'"));
    EXPECT_EQ(m_manager->Find(7), first);
    EXPECT_EQ(m_manager->Get_Count(), 1u);
    Vec3 p{0, 0, 0};
    EXPECT_EQ(m_manager->Get_Location(p, 7).x, 1.0f);
}

TEST_F(Decoration_Manager_Test, Kill_Closes_The_Gap_And_Ignores_Unknown_Ids)
{
    for (u32 id = 1; id <= 4; ++id)
        ASSERT_NE(m_manager->Spawn(Def(id, Deco_Dummy, Deco_Activate_None)), nullptr);
    m_manager->Kill(99);
    EXPECT_EQ(m_manager->Get_Count(), 4u);
    // The list holds ids 1, 2, 3, 4 at indices 0 to 3. Killing id 2 moves id 4 into index 1,
    // leaving 1, 4, 3, so neither indices nor order survive a kill.
    m_manager->Kill(2);
    EXPECT_EQ(m_manager->Get_Count(), 3u);
    EXPECT_FALSE(m_manager->Exists(2));
    EXPECT_EQ(m_manager->Get_Decoration(1), m_manager->Find(4)); // the last took the place
    // Ids that share a bucket (modulo 50) are told apart.
    ASSERT_NE(m_manager->Spawn(Def(51, Deco_Dummy, Deco_Activate_None)), nullptr);
    // 1 and 51 both give 1 modulo 50, so the removal must take one entry from the bucket and leave
    // the other reachable.
    m_manager->Kill(1);
    EXPECT_FALSE(m_manager->Exists(1));
    EXPECT_TRUE(m_manager->Exists(51));
}

TEST_F(Decoration_Manager_Test, Spawns_Past_The_Limit_Or_Of_No_Kind_Fail)
{
    EXPECT_EQ(m_manager->Spawn(Def(1, Deco_No_Kind, Deco_Activate_None)), nullptr);
    EXPECT_EQ(m_manager->Spawn(Def(1, -1, Deco_Activate_None)), nullptr);
    // Starting at id 1 again also shows that the two refused spawns above left no entry behind,
    // since a duplicate id would fail here.
    for (u32 id = 1; id <= Decoration_Manager::max_decorations; ++id)
        ASSERT_NE(m_manager->Spawn(Def(id, Deco_Dummy, Deco_Activate_None)), nullptr);
    EXPECT_EQ(m_manager->Spawn(Def(5000, Deco_Dummy, Deco_Activate_None)), nullptr);
    EXPECT_FALSE(m_manager->Exists(5000));
    EXPECT_EQ(m_manager->Get_Count(), Decoration_Manager::max_decorations);
}

TEST_F(Decoration_Manager_Test, Operations_On_Another_Kind_Log_And_Change_Nothing)
{
    // A scripted decoration starts inactive and no rule switches it on, so the inactive state
    // checked below shows that the refused Fire_Decoration_Particle had no effect.
    Decoration_Def audio = Def(3, Deco_Audio_Point, Deco_Activate_Scripted);
    audio.layer_idx = 4;
    ASSERT_NE(m_manager->Spawn(audio), nullptr);
    m_manager->Set_Anim_Rate(3, 2.0f);
    EXPECT_TRUE(m_log->Contains(Log_Channel_Error, "Mismatched types on object '<unknown>', while calling Set_Anim_Rate"));
    m_manager->Fire_Decoration_Particle(3);
    EXPECT_TRUE(m_log->Contains(Log_Channel_Error, "while calling Fire_Decoration_Particle"));
    EXPECT_FALSE(m_manager->Find(3)->Is_Active());
    EXPECT_FALSE(m_manager->Check_Anim_Event(3, 1));
    Vec3 untouched{9.0f, 9.0f, 9.0f};
    m_manager->Get_Sub_Location(untouched, 3, 1);
    EXPECT_EQ(untouched.x, 9.0f);
    // Every kind answers its layer; unknown ids give -1 and log nothing.
    EXPECT_EQ(m_manager->Get_Layer(3), 4);
    // The refused calls above have already logged mismatches, which would make the last check of
    // this test fail if they stayed in the log.
    m_log->Clear();
    EXPECT_EQ(m_manager->Get_Layer(77), -1);
    m_manager->Set_Visibility(77, false);
    EXPECT_FALSE(m_log->Contains(Log_Channel_Error, "Mismatched"));
}

TEST_F(Decoration_Manager_Test, An_Active_Area_Decoration_Holds_A_View_Object_Until_It_Goes)
{
    const u32 before = m_checker.Get_Count();
    ASSERT_NE(m_manager->Spawn(Def(1, Deco_Dummy, Deco_Activate_Active_Area, 10.0f, 20.0f)), nullptr);
    ASSERT_NE(m_manager->Spawn(Def(2, Deco_Dummy, Deco_Activate_Always)), nullptr);
    ASSERT_EQ(m_checker.Get_Count(), before + 1);
    const Entity_View* view = m_manager->Find(1)->Get_View();
    ASSERT_NE(view, nullptr);
    // The box reaches 3 units to each side of the spawn position: 10 - 3 = 7 and 20 + 3 = 23.
    EXPECT_EQ(view->m_box.min_x, 7.0f);
    EXPECT_EQ(view->m_box.max_y, 23.0f);
    // Destroying the manager destroys its decorations, which must hand back their view objects.
    // TearDown resets the pointer once more, which does nothing on an empty unique_ptr.
    m_manager.reset();
    EXPECT_EQ(m_checker.Get_Count(), before);
}

} // namespace
