// Ledge hooks deciding whether they can be grabbed, pushing boxes, enemy boxes and invisible walls.
#include "Object_Test_Support.h"

#include "Game/Collision/Collision_Body.h"
#include "Game/Entities/Level_Obj_Defs/Area_Box_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Invisible_Wall.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// A ledge block from x = 0 to 5 with its top at y = 0; the hook sits on its right edge facing right.
class Ledge_Hook_Test : public Object_Fixture {
protected:
    // The ledge block is added after the base setup, so that it goes into a level that is ready
    // for it.
    void SetUp() override
    {
        Object_Fixture::SetUp();
        Add_Box(0.0f, -10.0f, 5.0f, 0.0f);
    }
    // Returns a hook owned by the test and not by the entity manager, so the test itself has to
    // call Post_Update, Screen_Activate and On_Invoke. The attribute is set before Initialize, as
    // it would be for an object loaded with its keys.
    std::unique_ptr<Ledge_Hook_Obj> Make_Hook(bool disable_climb = false)
    {
        auto hook = std::make_unique<Ledge_Hook_Obj>(0x50, Vec2{5.0f, 0.0f}, 1.0f);
        hook->Set_Level(&m_level_services);
        hook->Set_Attribute(Id("disable_climb"), Lua_Attribute_Value::Bool(disable_climb));
        hook->Initialize();
        return hook;
    }
    /// A solid object body (as an object's scene has) of that box.
    void Add_Object_Box(const AA_Box_2D& box)
    {
        // Create_Box_Body takes a box around the origin plus a position, so the world box is split
        // into centre and half sizes: x from 4.0 to 5.05 becomes centre 4.525 and half width
        // 0.525.
        const Vec2 centre = box.Get_Center();
        const float hx = 0.5f * (box.max_x - box.min_x);
        const float hy = 0.5f * (box.max_y - box.min_y);
        m_bodies.push_back(m_collision->Create_Box_Body({-hx, -hy, hx, hy}, centre, 0));
    }
    // Lets go of the bodies before the base tears down the fixture whose collision world made
    // them.
    void TearDown() override
    {
        m_bodies.clear();
        Object_Fixture::TearDown();
    }
    // Holds the references that keep the added boxes in the level; clearing it takes the boxes of
    // the previous case away.
    std::vector<Ref_Ptr<Collision_Body>> m_bodies;
};

// One row of the grab table. Both box lists are added through Add_Object_Box, so the split only
// tells the reader what a box stands for; what differs is where it lies relative to the hook and
// its ray.
struct Hook_Case {
    const char* what;
    Vec2 player;
    bool disable_climb;
    std::vector<AA_Box_2D> object_boxes;
    std::vector<AA_Box_2D> level_boxes;
    bool grabbable;
};

TEST_F(Ledge_Hook_Test, Grabbable_Only_Within_Reach_And_With_Nothing_Against_Or_On_The_Ledge)
{
    // The hook is at (5, 0). A player at (6, -2) is about 2.24 units away, inside the reach of 4,
    // while one at (10, -2) is about 5.39 away. The wall from x = 4.5 to 4.9 starts 0.1 units in
    // from the hook and crosses the ray; the box from x = 1 to 2 is 3 units in and is not reached.
    const Hook_Case cases[] = {
        {"player within reach, nothing near", {6.0f, -2.0f}, false, {}, {}, true},
        {"player beyond 4 units", {10.0f, -2.0f}, false, {}, {}, false},
        {"wall standing on the ledge across the ray", {6.0f, -2.0f}, false, {}, {{4.5f, 0.0f, 4.9f, 3.0f}}, false},
        // Only the collidable entities' bodies block a hook (the world tests place them): a body no
        // entity owns does not, against its side or resting on its ledge.
        {"a body of no entity against the hook's side", {6.0f, -2.0f}, false, {{4.0f, -1.1f, 5.05f, -0.1f}}, {}, true},
        {"a body of no entity resting on the ledge over the hook", {6.0f, -2.0f}, false, {{5.1f, 0.1f, 6.1f, 1.1f}}, {},
         true},
        {"object box farther along the ledge", {6.0f, -2.0f}, false, {{1.0f, 0.0f, 2.0f, 1.0f}}, {}, true},
        {"disabled climbing ignores what lies next to it", {6.0f, -2.0f}, true, {{4.0f, -1.1f, 5.05f, -0.1f}},
         {{4.5f, 0.0f, 4.9f, 3.0f}}, true},
        {"disabled climbing still needs a player within reach", {10.0f, -2.0f}, true, {}, {}, false},
    };
    // One player serves all the cases; each case only teleports it.
    Spawn({6.0f, -2.0f});
    for (const Hook_Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_bodies.clear();
        for (const AA_Box_2D& box : c.object_boxes)
            Add_Object_Box(box);
        for (const AA_Box_2D& box : c.level_boxes)
            Add_Object_Box(box);
        Player(0).Teleport(c.player, true);
        // A new hook for each case, so no earlier answer or climb setting carries over.
        auto hook = Make_Hook(c.disable_climb);
        hook->Post_Update(Player_Test::Step);
        EXPECT_EQ(c.grabbable, hook->Is_Grabbable());
    }
}

TEST_F(Ledge_Hook_Test, A_Hook_Facing_Left_Looks_Across_Its_Own_Ledge)
{
    // The block's left edge at x = 0: a hook there faces left.
    Spawn({-1.0f, -2.0f});
    Add_Object_Box({-1.05f, -1.1f, 0.0f, -0.1f}); // below the hook on the open side: not against it
    // Built by hand because Make_Hook places its hook at the right edge. The player at (-1, -2) is
    // again about 2.24 units away, so reach can't decide the result.
    auto hook = std::make_unique<Ledge_Hook_Obj>(0x51, Vec2{0.0f, 0.0f}, -1.0f);
    hook->Set_Level(&m_level_services);
    hook->Initialize();
    hook->Post_Update(Player_Test::Step);
    EXPECT_EQ(-1.0f, hook->Get_Side());
    EXPECT_TRUE(hook->Is_Grabbable());
    Add_Object_Box({0.5f, 0.0f, 0.9f, 2.0f}); // a post on the ledge inside the ray
    // The post was added after the first check, so the hook is updated again before it is asked.
    hook->Post_Update(Player_Test::Step);
    EXPECT_FALSE(hook->Is_Grabbable());
}

TEST_F(Ledge_Hook_Test, The_Circle_Lies_In_The_Ledge_Hook_Group_And_Follows_The_Active_Flag_On_Screen)
{
    Spawn({6.0f, -2.0f});
    auto hook = Make_Hook();
    // Set after Make_Hook has already initialized the hook, and On_Invoke still matches the id
    // below.
    hook->Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("hook_on")));
    Collision_Object* circle = hook->Get_Collision_Object();
    ASSERT_NE(nullptr, circle);
    EXPECT_EQ(9, circle->Get_Group());
    // The getter hands out a reference, so the test can put the hook on screen without a camera.
    hook->Get_Screen_State() = screen_on;
    hook->Screen_Activate();
    EXPECT_TRUE(circle->Is_Enabled());
    // The kind stays at its default, which acts as off; the copy made below differs only in having
    // kind 1.
    Event_Invoke off{};
    off.m_event_id = static_cast<s32>(Id("hook_on"));
    hook->On_Invoke(off);
    EXPECT_FALSE(hook->Is_Active());
    EXPECT_FALSE(circle->Is_Enabled());
    Event_Invoke on = off;
    on.m_kind = 1;
    hook->On_Invoke(on);
    EXPECT_TRUE(circle->Is_Enabled());
}

TEST_F(Ledge_Hook_Test, A_Hook_Without_Rotation_Warns)
{
    // A rotation of 0 gives neither the right side (1) nor the left side (-1). The warning is
    // expected without a call to Initialize.
    Ledge_Hook_Obj hook(0x52, {2.0f, 3.0f}, 0.0f);
    hook.Set_Level(&m_level_services);
    EXPECT_EQ(1, Logged("Ledge hook at position (2.00, 3.00) did not have a valid rotation"));
}

using Area_Box_Test = Object_Fixture;

TEST_F(Area_Box_Test, A_Push_Out_Box_Sized_By_Its_Keys_Pushes_A_Player_Out_To_The_Nearer_Side)
{
    Add_Floor();
    Spawn({3.3f, 0.5f});
    // Centred at x = 3 with width 2, the box spans x = 2 to 4. The player at 3.3 is 0.7 from the
    // right side and 1.3 from the left, so it has to leave to the right, past 4.
    Push_Out_Box box(0x60, {3.0f, 0.5f}, 0.0f);
    box.Set_Attribute(Id("width"), Lua_Attribute_Value::Number(2.0f));
    box.Set_Attribute(Id("height"), Lua_Attribute_Value::Number(1.0f));
    box.Initialize();
    box.Screen_Activate();
    EXPECT_EQ(12, box.Get_Collision_Object()->Get_Group());
    Run(30);
    EXPECT_GT(Player(0).Get_Position().x, 4.0f);
}

TEST_F(Area_Box_Test, An_Enemy_Box_Is_In_The_Enemy_Box_Group_And_Disabled_With_Its_Active_Flag)
{
    Enemy_Col_Box box(0x61, {0.0f, 0.0f}, 0.0f);
    box.Set_Box_Size(3.0f, 2.0f);
    box.Initialize();
    box.Screen_Activate();
    Collision_Object* object = box.Get_Collision_Object();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(7, object->Get_Group());
    EXPECT_NEAR(3.0f, object->Get_World_Box().max_x - object->Get_World_Box().min_x, 1e-4f);
    // The flag must reach the collision object at once: no update runs between the call and the
    // check.
    box.Set_Active(false);
    EXPECT_FALSE(object->Is_Enabled());
    box.Set_Active(true);
    EXPECT_TRUE(object->Is_Enabled());
}

TEST_F(Area_Box_Test, An_Invisible_Wall_Removed_By_Its_Event_Comes_Back_With_Kind_Zero)
{
    Invisible_Wall wall(0x62, {10.0f, 2.0f}, 0.0f);
    wall.Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("wall")));
    // Around (10, 2) this size covers x = 9 to 11 and y = 0 to 4, so the probe at (10.5, 3.5) lies
    // inside, near a corner. The body exists as soon as the size is set, without Initialize.
    wall.Set_Box_Size(2.0f, 4.0f);
    ASSERT_NE(nullptr, wall.Get_Body());
    EXPECT_TRUE(m_collision->Point_In_Level({10.5f, 3.5f}));
    Event_Invoke invoke{};
    // Kind 1 removes the wall and kind 0 restores it, the reverse of a ledge hook, where kind 1
    // switches on.
    invoke.m_kind = 1;
    invoke.m_event_id = static_cast<s32>(Id("wall"));
    wall.On_Invoke(invoke);
    EXPECT_FALSE(m_collision->Point_In_Level({10.5f, 3.5f}));
    // A foreign event with the restoring kind must leave the wall removed, which shows that the id
    // is compared before the kind counts.
    invoke.m_event_id = static_cast<s32>(Id("other"));
    invoke.m_kind = 0;
    wall.On_Invoke(invoke);
    EXPECT_FALSE(m_collision->Point_In_Level({10.5f, 3.5f}));
    invoke.m_event_id = static_cast<s32>(Id("wall"));
    wall.On_Invoke(invoke);
    EXPECT_TRUE(m_collision->Point_In_Level({10.5f, 3.5f}));
}

TEST_F(Area_Box_Test, An_Invisible_Wall_Without_Size_Is_Refused_With_An_Error)
{
    Invisible_Wall wall(0x63, {0.0f, 0.0f}, 0.0f);
    // One side of 0 is enough to refuse the wall, even with a valid height of 4.
    wall.Set_Box_Size(0.0f, 4.0f);
    EXPECT_EQ(nullptr, wall.Get_Body());
    EXPECT_EQ(1, Logged("is not above 0; no wall"));
}

} // namespace
