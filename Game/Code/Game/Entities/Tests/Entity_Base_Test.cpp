// Tests of the entity base: boxes, health and death, timed and game pauses, properties.
#include "Entity_Test_Support.h"

#include "Core/MiniMD5.h"

using namespace JQZ_ORVO;

namespace {

using Entity_Base_Test = Entity_Fixture;

// Attribute keys are passed as the hash of their name, not as text.
u32 Id(const char* name)
{
    return JQZ_Core_Dec_2005::Generate_MiniMD5(name);
}

// The half unit each way is a minimum: (10, 20) gives 9.5 to 10.5 and 19.5 to 20.5. Radius 2
// widens it to 8 to 12 and 18 to 22. The box of 4 by 0.5 reaches 2 each way in x, but only 0.25 in
// y, where the minimum still holds.
TEST_F(Entity_Base_Test, BoundingBoxIsAtLeastOneUnitAndGrowsWithTheViewRadiusAndTheBox)
{
    Entity_Base* e = Create(3, {10.0f, 20.0f});
    struct Case {
        const char* what;
        float view_radius;
        bool with_box;
        AA_Box_2D expected;
    };
    const Case cases[] = {
        {"bare", -1.0f, false, {9.5f, 19.5f, 10.5f, 20.5f}},
        {"radius 0 adds nothing", 0.0f, false, {9.5f, 19.5f, 10.5f, 20.5f}},
        {"radius 2", 2.0f, false, {8.0f, 18.0f, 12.0f, 22.0f}},
        {"box 4 x 0.5", -1.0f, true, {8.0f, 19.5f, 12.0f, 20.5f}},
    };
    // One entity serves all the cases, so each sets the radius and either sets or releases the
    // box; nothing is carried over from the case before.
    for (const Case& c : cases) {
        e->Set_Attribute(Id("view_radius"), Lua_Attribute_Value::Number(c.view_radius));
        if (c.with_box)
            e->Set_Collision_Box_Size(4.0f, 0.5f);
        else
            e->Release_Collision_Box();
        const AA_Box_2D box = e->Get_Bounding_Box();
        EXPECT_EQ(box.min_x, c.expected.min_x) << c.what;
        EXPECT_EQ(box.min_y, c.expected.min_y) << c.what;
        EXPECT_EQ(box.max_x, c.expected.max_x) << c.what;
        EXPECT_EQ(box.max_y, c.expected.max_y) << c.what;
    }
}

TEST_F(Entity_Base_Test, CollisionBoxTestsIncludeTheMinEdgeOnly)
{
    Entity_Base* e = Create(3, {0.0f, 0.0f});
    // The box covers -1 up to but not including 1 on both axes, so boxes placed edge to edge never
    // both claim a point.
    e->Set_Collision_Box_Shape({-1.0f, -1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(e->Has_Collision_Box());
    const struct {
        Vec2 point;
        bool inside;
    } points[] = {{{-1.0f, -1.0f}, true}, {{0.0f, 0.0f}, true}, {{1.0f, 0.0f}, false}, {{0.0f, 1.0f}, false},
                  {{0.99f, 0.99f}, true}};
    for (const auto& p : points)
        EXPECT_EQ(e->Contains_Point(p.point), p.inside) << p.point.x << "," << p.point.y;

    Entity_Base* touching = Create(3, {2.0f, 0.0f});
    // Centred at x 2 and 2 wide, it starts at exactly x 1, where the first box ends. A shared edge
    // is no overlap; moved to 1.9 it starts at 0.9 and overlaps.
    touching->Set_Collision_Box_Size(2.0f, 2.0f);
    EXPECT_FALSE(e->Overlaps_Entity(touching));
    touching->Set_Position({1.9f, 0.0f});
    // Update_Transform brings the box to the new position before it is tested.
    touching->Update_Transform();
    EXPECT_TRUE(e->Overlaps_Entity(touching));

    // The nearest point of the box is (1, 0), exactly 2 away, so a circle that just touches
    // counts.
    EXPECT_TRUE(e->Overlaps_Circle({3.0f, 0.0f}, 2.0f));
    // The nearest point is the corner (1, 1), about 2.83 away. The square around this circle would
    // reach that corner, so the test tells a true distance from a box check.
    EXPECT_FALSE(e->Overlaps_Circle({3.0f, 3.0f}, 2.0f));

    // The box follows the object with its offset.
    e->Set_Box_Offset({5.0f, 0.0f});
    // With an offset of 5 the box runs from 4 to 6 in x, which takes in 5.5 and leaves out the
    // object's own position.
    e->Update_Transform();
    EXPECT_TRUE(e->Contains_Point({5.5f, 0.0f}));
    EXPECT_FALSE(e->Contains_Point({0.0f, 0.0f}));
}

// Asking for a missing box is an error that is logged but still answered, with a box of no size at
// (4, 5). Contains_Point says no even there.
TEST_F(Entity_Base_Test, AnObjectWithoutABoxLogsAndAnswersAnEmptyBoxAtItsPosition)
{
    Entity_Base* e = Create(3, {4.0f, 5.0f});
    EXPECT_FALSE(e->Has_Collision_Box());
    const AA_Box_2D box = e->Get_Collision_Box();
    EXPECT_EQ(box.min_x, 4.0f);
    EXPECT_EQ(box.max_x, 4.0f);
    EXPECT_EQ(box.min_y, 5.0f);
    EXPECT_EQ(Logged("Error! Attempted to call Get_Collision_Box on object that didn't have one."), 1);
    EXPECT_FALSE(e->Contains_Point({4.0f, 5.0f}));
}

TEST_F(Entity_Base_Test, FittedBoxesAreScaled)
{
    Entity_Base* e = Create(3, {0.0f, 0.0f});
    e->Set_Attribute(Id("scale_x"), Lua_Attribute_Value::Number(2.0f));
    // Scene box 2 x 4 centred at (1, 0); scale 2 x 1, factors 0.5 x 1.
    e->Fit_Collision_Box({0.0f, -2.0f, 2.0f, 2.0f}, {0.5f, 1.0f});
    const AA_Box_2D box = e->Get_Collision_Box();
    EXPECT_EQ(box.min_x, 1.0f);
    EXPECT_EQ(box.max_x, 3.0f);
    EXPECT_EQ(box.min_y, -2.0f);
    EXPECT_EQ(box.max_y, 2.0f);
}

// Set_Health keeps the value between 0 and the maximum in force at that moment, and a later, lower
// maximum doesn't reach back.
TEST_F(Entity_Base_Test, HealthIsClampedAndDeathComesBelowOneTenth)
{
    Entity_Base* e = Create(3);
    e->Set_Health_Max(1.0f);
    e->Set_Health(5.0f);
    EXPECT_EQ(e->Get_Health(), 1.0f);
    e->Set_Health(-1.0f);
    EXPECT_EQ(e->Get_Health(), 0.0f);
    e->Set_Health(0.8f);
    e->Set_Health_Max(0.5f); // lowering the maximum leaves the health alone
    EXPECT_EQ(e->Get_Health(), 0.8f);

    struct Case {
        float health;
        float damage;
        bool dies;
    };
    // 0.2f is exactly twice 0.1f, so the first case leaves exactly 0.1f, which is not below the
    // limit. A damage of 0.11 leaves about 0.09 and kills.
    const Case cases[] = {{0.2f, 0.1f, false}, {0.2f, 0.11f, true}, {1.0f, 2.0f, true}};
    for (const Case& c : cases) {
        // A new entity for each case, because a processed death is not undone by setting the
        // health again.
        Entity_Base* target = Create(3);
        target->Set_Health(c.health);
        target->Receive_Damage(Hit(c.damage));
        EXPECT_EQ(target->Is_Death_Processed(), c.dies) << c.health << " - " << c.damage;
    }
}

TEST_F(Entity_Base_Test, DeathEndsTheCollisionBox)
{
    Entity_Base* e = Create(3);
    e->Set_Collision_Box_Size(1.0f, 1.0f);
    // This reference keeps the collision object in being after the entity lets go of it, so its
    // state can be looked at.
    Ref_Ptr<Collision_Object> box(e->Get_Collision_Object());
    e->Receive_Damage(Hit(5.0f));
    EXPECT_FALSE(e->Has_Collision_Box());
    EXPECT_FALSE(box->Is_Enabled());
    // Without an owner, the box no longer leads anyone still holding it back to the dead entity.
    EXPECT_EQ(box->Get_Owner(), nullptr);
    EXPECT_TRUE(e->Is_Alive()); // death is not removal
}

// The times are exact in binary: 0.5 goes to 0.25, then to 0, and the third step takes it below 0.
// That step already answers false, so the object isn't held back in it.
TEST_F(Entity_Base_Test, TimedPauseEndsInTheStepAfterItsTimeRunsOut)
{
    Entity_Base* e = Create(3);
    e->Pause(0.5f);
    EXPECT_TRUE(e->Update_Pause(0.25f));
    EXPECT_TRUE(e->Update_Pause(0.25f)); // 0 left is not below 0
    EXPECT_FALSE(e->Update_Pause(0.25f));
    EXPECT_FALSE(e->Is_Paused());
}

// The argument true marks the pause as the game's own, and then an object that is not pausable
// ignores both the pause and its end. With false the flag isn't looked at, so such a pause has to
// be ended with false as well.
TEST_F(Entity_Base_Test, AnObjectThatIsNotPausableIgnoresOnlyTheGamesPause)
{
    Entity_Base* e = Create(3);
    e->Set_Pausable(false);
    e->Pause_Game(true);
    EXPECT_FALSE(e->Is_Paused_Game());
    e->Pause_Game(false);
    EXPECT_TRUE(e->Is_Paused_Game());
    e->Unpause_Game(true);
    EXPECT_TRUE(e->Is_Paused_Game());
    e->Unpause_Game(false);
    EXPECT_FALSE(e->Is_Paused_Game());
}

TEST_F(Entity_Base_Test, DefinitionKeysReachTheirMembers)
{
    Entity_Base* e = Create(3);
    EXPECT_EQ(e->Get_Flow_Align(), Flow_Align::UNDEFINED);
    // The number -1 is DARK, as the check below shows.
    EXPECT_TRUE(e->Set_Attribute(Id("flow_align"), Lua_Attribute_Value::Number(-1.0f)));
    EXPECT_TRUE(e->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(0x11)));
    EXPECT_TRUE(e->Set_Attribute(Id("group_id"), Lua_Attribute_Value::Id(0x22)));
    EXPECT_TRUE(e->Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(0x33)));
    EXPECT_TRUE(e->Set_Attribute(Id("storage_id"), Lua_Attribute_Value::Id(0x44)));
    EXPECT_TRUE(e->Set_Attribute(Id("protoscene_name"), Lua_Attribute_Value::Id(0x55)));
    EXPECT_TRUE(e->Set_Attribute(Id("parent_id"), Lua_Attribute_Value::Id(0x66)));
    EXPECT_TRUE(e->Set_Attribute(Id("scale_y"), Lua_Attribute_Value::Number(3.0f)));
    // A key the base does not take is answered with false.
    EXPECT_FALSE(e->Set_Attribute(Id("show_on_map"), Lua_Attribute_Value::Bool(true)));
    EXPECT_EQ(e->Get_Flow_Align(), Flow_Align::DARK);
    EXPECT_EQ(e->Get_Item_Id(), 0x11u);
    EXPECT_EQ(e->Get_Group_Id(), 0x22u);
    EXPECT_EQ(e->Get_Event_Id(), 0x33u);
    EXPECT_EQ(e->Get_Storage_Id(), 0x44u);
    EXPECT_EQ(e->Get_Protoscene_Name(), 0x55u);
    EXPECT_EQ(e->Get_Parent_Id(), 0x66u);
    EXPECT_EQ(e->Get_Scale().y, 3.0f);

    // A protoscene by name loads from the level unless marked global; without a name, the default globally.
    e->Create_Protoscene(0x99, nullptr);
    // The protoscene_name of 0x55 wins over the default of 0x99 passed in.
    EXPECT_EQ(e->Get_Proto()->Get_Name_Id(), 0x55u);
    EXPECT_FALSE(e->Get_Proto()->Is_Global());
    e->Set_Attribute(Id("protoscene_global"), Lua_Attribute_Value::Bool(true));
    // The scene is created again because the global mark takes effect when a scene is made.
    e->Create_Protoscene(0x99, nullptr);
    EXPECT_TRUE(e->Get_Proto()->Is_Global());
    Entity_Base* plain = Create(3);
    // The ids are given in the order neutral, dark, light, and the alignment picks one: DARK takes
    // 2 and LIGHT takes 3.
    plain->Create_Aligned_Protoscene(1, 2, 3, nullptr);
    EXPECT_EQ(plain->Get_Proto()->Get_Name_Id(), 1u); // UNDEFINED takes the neutral scene
    EXPECT_TRUE(plain->Get_Proto()->Is_Global());
    plain->Set_Flow_Align_Raw(Flow_Align::DARK);
    plain->Create_Aligned_Protoscene(1, 2, 3, nullptr);
    EXPECT_EQ(plain->Get_Proto()->Get_Name_Id(), 2u);
    plain->Set_Flow_Align_Raw(Flow_Align::LIGHT);
    plain->Create_Aligned_Protoscene(1, 2, 3, nullptr);
    EXPECT_EQ(plain->Get_Proto()->Get_Name_Id(), 3u);
}

// DARK and UNDEFINED share one colour, so a colour can't be turned back into a value. NEUTRAL
// counts as defined but not as aligned; SWAP is a request and not a state, so it isn't defined.
TEST(Flow_Align_Test, PolaritiesHaveTheirColours)
{
    const struct {
        s32 value;
        float rgba[4];
    } cases[] = {{Flow_Align::LIGHT, {0.0f, 0.6f, 1.0f, 1.0f}},
                 {Flow_Align::NEUTRAL, {1.0f, 0.8f, 0.0f, 1.0f}},
                 {Flow_Align::DARK, {1.0f, 0.1f, 0.0f, 1.0f}},
                 {Flow_Align::UNDEFINED, {1.0f, 0.1f, 0.0f, 1.0f}}};
    for (const auto& c : cases) {
        float rgba[4];
        Flow_Align::Get_Color(c.value, rgba);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rgba[i], c.rgba[i]) << c.value << " " << i;
    }
    EXPECT_TRUE(Flow_Align::Is_Aligned(Flow_Align::DARK));
    EXPECT_FALSE(Flow_Align::Is_Aligned(Flow_Align::NEUTRAL));
    EXPECT_TRUE(Flow_Align::Is_Defined(Flow_Align::NEUTRAL));
    EXPECT_FALSE(Flow_Align::Is_Defined(Flow_Align::SWAP));
    EXPECT_FALSE(Flow_Align::Is_Defined(Flow_Align::UNDEFINED));
}

} // namespace
