// Level object nodes with their children, and moving objects through start, stop and return.
#include "Object_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// Creates platforms and children in the entity manager, which keeps them, so the helpers return
// plain pointers and a killed entity is gone after the next Dispatch. A child finds its node
// through a shared name: the node's item_id equals the child's parent_id, and the tests make the
// node first. The moving tests build on the same fixture with a platform on a path, stepping it by
// hand and steering it with the "lift" event or with screen entry and exit.
class Node_Test : public Object_Fixture {
protected:
    Platform_Normal* Make_Node(const Vec2& at, const char* item)
    {
        // The cast is unchecked, so the type number 9 has to be the one that creates a
        // Platform_Normal.
        auto* node = static_cast<Platform_Normal*>(m_entities->Create_Entity(9, at, 0.0f, 0xFFFF));
        node->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id(item)));
        node->Initialize();
        return node;
    }
    Entity_Base* Make_Child(s32 type, const Vec2& at, const char* parent)
    {
        Entity_Base* child = m_entities->Create_Entity(static_cast<u32>(type), at, 0.0f, 0xFFFF);
        // Must be set before Initialize: the node is expected to count the child as soon as that
        // call returns.
        child->Set_Attribute(Id("parent_id"), Lua_Attribute_Value::Id(Id(parent)));
        child->Initialize();
        return child;
    }
};

TEST_F(Node_Test, Children_Follow_At_Their_Offset_Turned_By_Minus_The_Rotation)
{
    Platform_Normal* node = Make_Node({2.0f, 3.0f}, "node");
    Entity_Base* child = Make_Child(20, {3.0f, 3.0f}, "node");
    ASSERT_EQ(1u, node->Get_Child_Count());
    // The child's offset is (1, 0). Turned by minus 90 degrees it becomes (0, -1), which puts the
    // child at (2, 3) + (0, -1) = (2, 2).
    node->Set_Rotation(static_cast<float>(M_PI / 2.0));
    // A platform carries its children in its update (with its bounce): the node's own placing.
    node->Level_Obj_Node::Move_Children();
    EXPECT_NEAR(2.0f, child->Get_Position().x, 1e-5f);
    EXPECT_NEAR(2.0f, child->Get_Position().y, 1e-5f);
}

TEST_F(Node_Test, A_Removed_Child_Leaves_The_Last_Record_In_Its_Place_And_Filters_Reach_Their_Type)
{
    Platform_Normal* node = Make_Node({0.0f, 0.0f}, "node");
    Entity_Base* first = Make_Child(20, {1.0f, 0.0f}, "node");
    Entity_Base* second = Make_Child(21, {2.0f, 0.0f}, "node");
    Entity_Base* third = Make_Child(20, {3.0f, 0.0f}, "node");
    // The children have types 20, 21 and 20, so the first and third are switched off and the
    // second stays active.
    node->Set_Sub_Entities_Active(false, 20);
    EXPECT_FALSE(first->Is_Active());
    EXPECT_TRUE(second->Is_Active());
    EXPECT_FALSE(third->Is_Active());
    // The records go from first, second, third to third, second: the last one fills the gap, so an
    // index does not stay with a child after a removal.
    first->Kill();
    Dispatch();
    ASSERT_EQ(2u, node->Get_Child_Count());
    EXPECT_EQ(third->Get_Obj_Id(), node->Get_Child_Record(0).m_id);
    EXPECT_EQ(second->Get_Obj_Id(), node->Get_Child_Record(1).m_id);
    // Killing the node takes the children out of play.
    const u32 second_id = second->Get_Obj_Id();
    // The ids are copied before the kill, since the pointers must not be used once the children
    // are removed.
    const u32 third_id = third->Get_Obj_Id();
    node->Kill();
    Dispatch();
    EXPECT_EQ(nullptr, m_entities->Get_Entity(second_id));
    EXPECT_EQ(nullptr, m_entities->Get_Entity(third_id));
}

class Moving_Test : public Node_Test {
protected:
    // A three-point path along x taking one second a segment, waiting for the "lift" event.
    Platform_Normal* Make_Lift(s32 loop_mode)
    {
        auto* lift = static_cast<Platform_Normal*>(m_entities->Create_Entity(9, {0.0f, 0.0f}, 0.0f, 0xFFFF));
        lift->Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("lift")));
        lift->Set_Attribute(Id("loop_mode"), Lua_Attribute_Value::Number(static_cast<float>(loop_mode)));
        lift->Set_Attribute(Id("rewind_delay"), Lua_Attribute_Value::Number(1.0f));
        Obj_Mover& mover = lift->Get_Path_Mover();
        // The points lie at x = 0, 4 and 8 with linear interpolation, which makes the full speed 4
        // units a second.
        for (int i = 0; i < 3; ++i) {
            Obj_Mover_Point* p = mover.Add_Point({4.0f * static_cast<float>(i), 0.0f}, 1.0f, -1);
            p->interpolation = Interpolation_Linear;
        }
        lift->Initialize();
        lift->Screen_Activate();
        return lift;
    }
    void Run_Lift(Platform_Normal& lift, float seconds)
    {
        // Rounds to the nearest step, as a quotient just under a whole number would lose a step if
        // it were cut off.
        const int steps = static_cast<int>(std::lround(seconds / Player_Test::Step));
        for (int i = 0; i < steps; ++i) {
            Dispatch();
            lift.Update(Player_Test::Step);
        }
    }
};

TEST_F(Moving_Test, With_An_Event_It_Rests_At_Point_Zero_Until_The_Event_And_Then_Moves)
{
    // Even a looping mode must wait here, because the event and not the mode starts the first run.
    Platform_Normal& lift = *Make_Lift(Loop_Back_And_Forth);
    Run_Lift(lift, 1.0f);
    EXPECT_EQ(0.0f, lift.Get_Position().x);
    EXPECT_EQ(Moving_Obj::move_idle, lift.Get_Move_State());
    Level_Obj_Support::Post_Invoke(&m_level_services, 1, -1, 0, 900, 14, Id("lift"));
    Run_Lift(lift, 0.5f);
    EXPECT_EQ(Moving_Obj::move_moving, lift.Get_Move_State());
    // At full speed half a second covers 2 units; asking for 0.5 leaves room for a gentle start.
    EXPECT_GT(lift.Get_Position().x, 0.5f);
}

TEST_F(Moving_Test, An_Off_Event_Eases_Out_Waits_And_Returns_To_Point_Zero_Where_Loop_Mode_Decides)
{
    struct Case {
        s32 loop_mode;
        s32 state_after;
    };
    for (const Case& c : {Case{Loop_Once, Moving_Obj::move_idle}, Case{Loop_Back_And_Forth, Moving_Obj::move_moving}}) {
        SCOPED_TRACE(c.loop_mode);
        Platform_Normal& lift = *Make_Lift(c.loop_mode);
        Level_Obj_Support::Post_Invoke(&m_level_services, 1, -1, 0, 900, 14, Id("lift"));
        // Full speed would give 6 units. Being past 4 means the lift is on its second segment, so
        // the way back leads over a point.
        Run_Lift(lift, 1.5f);
        const float reached = lift.Get_Position().x;
        ASSERT_GT(reached, 4.0f);
        Level_Obj_Support::Post_Invoke(&m_level_services, 0, -1, 0, 900, 14, Id("lift"));
        // Half of the one-second rewind_delay, so the lift has stopped but not yet turned back.
        Run_Lift(lift, 0.5f);
        EXPECT_EQ(Moving_Obj::move_waiting_to_return, lift.Get_Move_State());
        EXPECT_NEAR(reached, lift.Get_Position().x, 0.2f) << "stands while it waits";
        // Long enough for the rest of the delay and the whole way back to point zero.
        Run_Lift(lift, 4.0f);
        EXPECT_EQ(c.state_after, lift.Get_Move_State());
        // In the looping mode the lift has already set off again, so its position is checked only
        // for Loop_Once.
        if (c.loop_mode == Loop_Once) {
            EXPECT_NEAR(0.0f, lift.Get_Position().x, 1e-3f);
        }
        // The next case makes another lift with the same event id, so this one is removed to keep
        // it from answering too.
        lift.Kill();
        Dispatch();
    }
}

TEST_F(Moving_Test, Without_An_Event_It_Starts_Alone_And_Restarts_From_Point_Zero_On_Screen_Entry)
{
    // Made without Make_Lift, which would set an event and so keep the lift waiting.
    auto* lift = static_cast<Platform_Normal*>(m_entities->Create_Entity(9, {0.0f, 0.0f}, 0.0f, 0xFFFF));
    lift->Get_Path_Mover().Add_Point({0.0f, 0.0f}, 1.0f, -1);
    lift->Get_Path_Mover().Add_Point({4.0f, 0.0f}, 1.0f, -1);
    lift->Initialize();
    lift->Screen_Activate();
    Run_Lift(*lift, 0.5f);
    EXPECT_GT(lift->Get_Position().x, 0.5f);
    // Leaving and entering the screen puts the lift back at point zero at once, with no update in
    // between, and then it moves again by itself.
    lift->Screen_Deactivate();
    lift->Screen_Activate();
    EXPECT_EQ(0.0f, lift->Get_Position().x);
    Run_Lift(*lift, 0.5f);
    EXPECT_GT(lift->Get_Position().x, 0.5f);
    // Its bounds cover the whole path.
    EXPECT_LE(lift->Get_Bounding_Box().min_x, 0.0f);
    EXPECT_GE(lift->Get_Bounding_Box().max_x, 4.0f);
}

} // namespace
