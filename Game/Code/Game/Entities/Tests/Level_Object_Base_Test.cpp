// Tests of the level object base: the trigger area's tutorial and tip, side boxes and death.
#include "Entity_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Level_Object_Base.h"

using namespace JQZ_ORVO;

namespace {

/// The running game as level objects see it: players' boxes, tutorials they have, the HUD's tips.
class Fake_Services : public Level_Obj_Services {
public:
    bool Is_Story() override { return m_story; }
    // Refuses an index at or past m_player_count and leaves out untouched, so with the default
    // count of 1 the second player's box in m_boxes is never handed out.
    bool Get_Local_Player_Box(u32 index, AA_Box_2D& out) override
    {
        if (index >= m_player_count)
            return false;
        out = m_boxes[index];
        return true;
    }
    // Logs every call, then returns true the first time a player index is seen and false
    // afterwards. The answer depends on the player alone: tutorial_id goes into the log but not
    // into the lookup, so a second tutorial for the same player would come back as already known.
    bool Mark_Collected(u32 index, s32 tutorial_id) override
    {
        m_calls.push_back("mark " + std::to_string(index) + " " + std::to_string(tutorial_id));
        const bool was_new = !m_collected[index];
        m_collected[index] = true;
        return was_new;
    }
    void Queue_Tip_Id(s32 tip) override { m_calls.push_back("queue " + std::to_string(tip)); }
    void Show_Tip(s32 tip) override { m_calls.push_back("show " + std::to_string(tip)); }

    // Puts a one-unit box around x, level with y = 0. Place(0, 2.5f) covers x from 2 to 3, and the
    // edge cases in the tests count on that half-unit reach.
    void Place(u32 index, float x) { m_boxes[index] = {x - 0.5f, -0.5f, x + 0.5f, 0.5f}; }

    bool m_story = true;
    u32 m_player_count = 1;
    AA_Box_2D m_boxes[2] = {};
    bool m_collected[2] = {};
    std::vector<std::string> m_calls;
};

// Level object whose tip a test can swap or queue. The 20 given to the base is what Get_Obj_Type
// returns.
class Test_Level_Obj : public Level_Obj_Entity {
public:
    Test_Level_Obj(u32 obj_id, const Vec2& position) : Level_Obj_Entity(20, obj_id, position, 0.0f, 0) {}
    // The base fills in its own tip first, then the test's choices go over it. A negative
    // m_replace_tip keeps the base's tip, while queue is overwritten on every call.
    void Get_Tip(s32& tip, bool& queue) override
    {
        Level_Obj_Entity::Get_Tip(tip, queue);
        if (m_replace_tip >= 0)
            tip = m_replace_tip;
        queue = m_queue;
    }
    s32 m_replace_tip = -1;
    bool m_queue = false;
};

// Gives each test one object at the origin with a trigger area from -2 to 2 on both axes and the
// fake services behind its level. Both players start at x = -50, so nobody is inside until a test
// moves them.
class Level_Object_Test : public Entity_Fixture {
protected:
    void SetUp() override
    {
        Entity_Fixture::SetUp();
        m_level_services.level_objects = &m_services;
        m_services.Place(0, -50.0f);
        m_services.Place(1, -50.0f);
        m_object = std::make_unique<Test_Level_Obj>(0x00FF0001u, Vec2{0.0f, 0.0f});
        m_object->Set_Level(&m_level_services);
        m_object->Set_Tip_Area({-2.0f, -2.0f, 2.0f, 2.0f}, {0.0f, 0.0f});
    }
    void TearDown() override
    {
        // The object was handed a pointer to the fixture's level services, so it is destroyed
        // before the base fixture tears down.
        m_object.reset();
        Entity_Fixture::TearDown();
    }
    /// Moves the first player to x and runs one update; returns the HUD and tutorial calls it made.
    std::vector<std::string> At(float x)
    {
        // Clearing first means the returned list holds the calls of this one update, which lets a
        // test check consecutive steps separately.
        m_services.m_calls.clear();
        m_services.Place(0, x);
        m_object->Update(1.0f / 60.0f);
        return m_services.m_calls;
    }

    Fake_Services m_services;
    std::unique_ptr<Test_Level_Obj> m_object;
};

using Calls = std::vector<std::string>;

// The object has a tip, a tutorial and a player standing on it, but neither a trigger area nor a
// level. Update must run without them and leave the tutorial waiting.
TEST_F(Level_Object_Test, WithoutATriggerAreaUpdateAsksNothing)
{
    Test_Level_Obj plain(0x00FF0002u, {0.0f, 0.0f});
    plain.Set_Tip_Id(3);
    plain.Set_Tutorial_Id(4);
    m_services.Place(0, 0.0f);
    plain.Update(1.0f / 60.0f);
    EXPECT_TRUE(m_services.m_calls.empty());
    EXPECT_EQ(plain.Get_Tutorial_State(), Level_Obj_Entity::tutorial_waiting);
}

// Mark_Collected answers true here, so the tutorial counts as new and the tip is withheld, not
// just for this stay but after leaving and coming back.
TEST_F(Level_Object_Test, ANewTutorialHoldsBackTheTipOfTheSameObject)
{
    m_object->Set_Tutorial_Id(4);
    m_object->Set_Tip_Id(9);
    EXPECT_EQ(At(-10.0f), Calls{});
    EXPECT_EQ(At(0.0f), Calls{"mark 0 4"});
    EXPECT_EQ(m_object->Get_Tutorial_State(), Level_Obj_Entity::tutorial_marked_inside);
    EXPECT_TRUE(m_object->Is_Tutorial_New());
    EXPECT_EQ(At(0.0f), Calls{});
    EXPECT_EQ(At(-10.0f), Calls{});
    EXPECT_EQ(m_object->Get_Tutorial_State(), Level_Obj_Entity::tutorial_marked_left);
    EXPECT_EQ(At(0.0f), Calls{}); // the tip is never shown by this object
}

TEST_F(Level_Object_Test, AKnownTutorialLetsTheTipShowOncePerStay)
{
    // Marking the player beforehand makes Mark_Collected return false, so the tutorial is done at
    // once and the tip follows in the same update.
    m_services.m_collected[0] = true;
    m_object->Set_Tutorial_Id(4);
    m_object->Set_Tip_Id(9);
    EXPECT_EQ(At(0.0f), (Calls{"mark 0 4", "show 9"}));
    EXPECT_EQ(m_object->Get_Tutorial_State(), Level_Obj_Entity::tutorial_done);
    EXPECT_EQ(At(1.0f), Calls{});
    // The box spans 2.0 to 3.0 and meets the area's edge at 2.0, which counts as outside and ends
    // the stay. At 2.4 it starts at 1.9, overlaps again, and a new stay shows the tip a second
    // time.
    EXPECT_EQ(At(2.5f), Calls{}); // edge: the player's box touches the area only
    EXPECT_EQ(At(2.4f), (Calls{"show 9"}));
}

// No mark call is logged although the player has no tutorial yet: the state goes straight to done
// and the tip shows in the same update.
TEST_F(Level_Object_Test, OutsideStoryModeTheTutorialIsSkippedAndTheTipWorks)
{
    m_services.m_story = false;
    m_object->Set_Tutorial_Id(4);
    m_object->Set_Tip_Id(9);
    EXPECT_EQ(At(0.0f), (Calls{"show 9"}));
    EXPECT_EQ(m_object->Get_Tutorial_State(), Level_Obj_Entity::tutorial_done);
}

TEST_F(Level_Object_Test, TheSecondPlayerMarksTheTutorialButDoesNotStartIt)
{
    m_services.m_player_count = 2;
    m_object->Set_Tutorial_Id(4);
    // At moves the first player alone, so the second is placed inside by hand. The mark is new for
    // that player, yet the state and Is_Player_Inside follow the first player, who is at -10.
    m_services.Place(1, 0.0f);
    EXPECT_EQ(At(-10.0f), Calls{"mark 1 4"});
    EXPECT_EQ(m_object->Get_Tutorial_State(), Level_Obj_Entity::tutorial_waiting);
    EXPECT_FALSE(m_object->Is_Player_Inside());
}

TEST_F(Level_Object_Test, TheObjectMayChangeOrQueueItsTip)
{
    struct Case {
        const char* what;
        s32 replace;
        bool queue;
        Calls calls;
    };
    const Case cases[] = {
        {"as set", -1, false, {"show 9"}},
        {"queued", -1, true, {"queue 9"}},
        {"replaced", 12, false, {"show 12"}},
        {"withdrawn", Level_Obj_Entity::tip_none, false, {}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so a tip already shown in one case cannot silence the
        // next.
        Test_Level_Obj object(0x00FF0003u, {0.0f, 0.0f});
        object.Set_Level(&m_level_services);
        object.Set_Tip_Area({-1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 0.0f});
        object.Set_Tip_Id(9);
        object.m_replace_tip = c.replace;
        object.m_queue = c.queue;
        m_services.m_calls.clear();
        m_services.Place(0, 0.0f);
        object.Update(1.0f / 60.0f);
        EXPECT_EQ(m_services.m_calls, c.calls) << c.what;
        // Holds for the withdrawn case too: the flag is set once the tip has been dealt with for
        // this stay, even when no HUD call was made.
        EXPECT_TRUE(object.Is_Tip_Shown()) << c.what;
    }
}

TEST_F(Level_Object_Test, TheAreaFromTheSceneIsScaledAndOffset)
{
    Test_Level_Obj object(0x00FF0004u, {10.0f, 0.0f});
    object.Set_Level(&m_level_services);
    object.Create_Protoscene(0x77, nullptr);
    object.Get_Proto()->Set_Bounds({0.0f, 0.0f, 4.0f, 2.0f});
    object.Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("scale_x"), Lua_Attribute_Value::Number(2.0f));
    object.Set_Tip_Area_From_Proto({0.5f, 1.0f});
    // The bounds are 4 by 2 and scale_x doubles the width to 8. The factors 0.5 and 1 then leave
    // an area 4 wide and 2 high. With the player's half-unit reach, 11.6 touches 12.1 and is in,
    // while 11.4 ends at 11.9 and is out.
    object.Set_Tip_Id(9);
    // Area: centre (10 + 4, 0 + 1), half extents (2, 1): x from 12 to 16.
    const struct {
        float x;
        bool shown;
    } cases[] = {{11.4f, false}, {11.6f, true}, {16.4f, true}, {16.6f, false}};
    for (const auto& c : cases) {
        m_services.m_calls.clear();
        m_services.Place(0, c.x);
        object.Update(1.0f / 60.0f);
        EXPECT_EQ(m_services.m_calls.size() == 1, c.shown) << c.x;
        object.Update(1.0f / 60.0f);
        m_services.Place(0, -50.0f);
        // An update with the player far away ends the stay. Without it, 16.4 would continue the
        // stay begun at 11.6 and show no tip.
        object.Update(1.0f / 60.0f);
    }
}

TEST_F(Level_Object_Test, SidePairSplitsTheObjectIntoLeftAndRightHalves)
{
    // Takes slot 0, so the pair spawned below lands in slots 1 and 2.
    Entity_Base* owner = m_manager->Create_Entity(3, {100.0f, 0.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(owner, nullptr);
    Test_Level_Obj object(0x00FF0005u, {100.0f, 50.0f});
    object.Set_Level(&m_level_services);
    object.Create_Protoscene(0x77, nullptr);
    object.Get_Proto()->Set_Bounds({-2.0f, -1.0f, 2.0f, 1.0f}); // 4 wide, 2 high
    // The object's box runs from 98 to 102 and is cut at its centre, 100. The left half faces -1
    // and the right half 1, and both keep the full height, 49 to 51.
    object.Spawn_Side_Pair({1.0f, 1.0f});
    Entity_Base* left = m_manager->Get_Slot(1);
    Entity_Base* right = m_manager->Get_Slot(2);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->Get_Definition_Id(), JQZ_Core_Dec_2005::Generate_MiniMD5("enemy_col_box"));
    EXPECT_EQ(left->Get_Facing_Dir(), -1);
    EXPECT_EQ(right->Get_Facing_Dir(), 1);
    const AA_Box_2D l = left->Get_Collision_Box();
    const AA_Box_2D r = right->Get_Collision_Box();
    EXPECT_EQ(l.min_x, 98.0f);
    EXPECT_EQ(l.max_x, 100.0f);
    EXPECT_EQ(r.min_x, 100.0f);
    EXPECT_EQ(r.max_x, 102.0f);
    EXPECT_EQ(l.min_y, 49.0f);
    EXPECT_EQ(l.max_y, 51.0f);

    // With the manager full, the pair is refused without harm.
    while (m_manager->Create_Entity(3, {0.0f, 0.0f}, 0.0f, 0xFFFF) != nullptr) {
    }
    object.Spawn_Side_Pair({1.0f, 1.0f});
    // One message comes from the creation that ended the loop, and one from each half of the
    // refused pair.
    EXPECT_EQ(Logged("all 1024 entity slots are taken"), 3);
}

TEST_F(Level_Object_Test, ALevelObjectDiesAndIsRemovedInOneCall)
{
    Payload_Listener removes(Event_Ids::entity_remove);
    m_object->Receive_Damage(Hit(2.0f));
    EXPECT_TRUE(m_object->Is_Death_Processed());
    EXPECT_FALSE(m_object->Is_Alive());
    // The removal is announced through a queued event, so the listener has its payload only after
    // the dispatch, whereas the death flags are already set when Receive_Damage returns.
    Dispatch();
    EXPECT_EQ(removes.m_payloads.size(), 1u);
}

TEST_F(Level_Object_Test, LevelObjectsBindShowOnMapAndInheritScale)
{
    EXPECT_FALSE(m_object->Is_Shown_On_Map());
    EXPECT_TRUE(m_object->Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("show_on_map"), Lua_Attribute_Value::Bool(true)));
    EXPECT_TRUE(m_object->Is_Shown_On_Map());
    EXPECT_EQ(m_object->Get_Obj_Type(), 20);
    Test_Level_Obj spawner(0x00FF0006u, {0.0f, 0.0f});
    spawner.Set_Attribute(JQZ_Core_Dec_2005::Generate_MiniMD5("scale_x"), Lua_Attribute_Value::Number(3.0f));
    spawner.Set_Flow_Align_Raw(Flow_Align::DARK);
    m_object->Inherit_From(&spawner);
    EXPECT_EQ(m_object->Get_Scale().x, 3.0f);
    EXPECT_EQ(m_object->Get_Flow_Align(), Flow_Align::DARK);
    // The level-object collision group lets it make a box.
    m_object->Set_Box_Size(2.0f, 2.0f);
    EXPECT_EQ(m_object->Get_Collision_Object()->Get_Group(), group_level_obj);
}

} // namespace
