// State objects: the request queue, the update by state, events, screen restore and persistence.
#include "Object_Test_Support.h"

#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/State_Obj.h"
#include "System/Entity_Variables.h"

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// A state object whose transitions end when the test says so.
class Test_State_Obj : public State_Obj {
public:
    // Type 20 at the origin, with no level set: the tests below drive the object through its own
    // calls and the dispatched events alone.
    explicit Test_State_Obj(u32 obj_id = 0x10) : State_Obj(20, obj_id, {0.0f, 0.0f}, 0.0f) {}
    // The state argument is ignored, so one flag answers for each kind of transition. While it is
    // true, a transition entered by one Update is left by the next, which is why these tests count
    // two updates per request.
    bool Is_Transition_Done(s32) override { return m_done; }
    bool Can_Deactivate() override { return m_can_deactivate; }
    bool m_done = true;
    bool m_can_deactivate = true;
};

// A and D are opposites, and so are E and X. The queue rules below turn on that pairing: a request
// equal to the last one merges with it, and its opposite takes the last one's place.
constexpr s32 A = State_Obj::state_activating, D = State_Obj::state_deactivating, E = State_Obj::state_enabling,
              X = State_Obj::state_disabling;

class State_Obj_Test : public Object_Fixture {};

// The object starts deactivated and enabled with an empty queue. Is_Activated and Is_Enabled
// answer for where the requests will lead, not for the state now running, so they change in the
// call itself, before any Update.
TEST_F(State_Obj_Test, Requests_Merge_Replace_Or_Append_And_Count_At_Once)
{
    struct Case {
        const char* what;
        std::vector<char> calls; // a activate, d deactivate, e enable, x disable, u update
        std::vector<s32> queue;
        bool activated;
        bool enabled;
    };
    // Two rows traced: in a, d, u, u the D replaces the queued A, and both updates leave it there
    // because the object is already deactivated. In a, u, x the update takes A first, so the
    // disable finds an activated object and queues D ahead of X.
    const Case cases[] = {
        {"activate queues", {'a'}, {A}, true, true},
        {"an equal request merges", {'a', 'a'}, {A}, true, true},
        {"deactivate on a deactivated object is ignored", {'d'}, {}, false, true},
        {"enable on an enabled object is ignored", {'e'}, {}, false, true},
        {"the opposite replaces the last", {'a', 'd'}, {D}, false, true},
        {"the deactivated state does not take a deactivate request", {'a', 'd', 'u', 'u'}, {D}, false, true},
        {"a disable waits behind it", {'a', 'd', 'x'}, {D, X}, false, false},
        {"a later activate replaces it and is taken", {'a', 'd', 'a', 'u'}, {}, true, true},
        {"disable of an activated object queues deactivate first", {'a', 'u', 'x'}, {D, X}, false, false},
        {"activate on a disabled object is ignored", {'x', 'u', 'a'}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Test_State_Obj obj;
        for (char call : c.calls) {
            switch (call) {
            case 'a': obj.Activate(); break;
            case 'd': obj.Deactivate(); break;
            case 'e': obj.Enable(); break;
            case 'x': obj.Disable(); break;
            default: obj.Update(Player_Test::Step); break;
            }
        }
        // The queue is read from its oldest request to its newest, so the comparison checks order
        // as well as content.
        std::vector<s32> queue;
        for (u32 i = 0; i < obj.Get_Request_Count(); ++i)
            queue.push_back(obj.Get_Request(i));
        EXPECT_EQ(c.queue, queue);
        EXPECT_EQ(c.activated, obj.Is_Activated());
        EXPECT_EQ(c.enabled, obj.Is_Enabled());
    }
}

// A state object that exposes its queue to fill it past its room.
class Queue_Obj : public Test_State_Obj {
public:
    using State_Obj::Push_Request;
};

TEST_F(State_Obj_Test, Past_Eight_Requests_The_Request_Is_Refused_With_An_Error_Line)
{
    Queue_Obj obj;
    // A and E alternate because neighbours that are neither equal nor opposite can't merge or
    // replace, so each push needs a place of its own. The ninth finds all eight taken.
    const s32 kinds[] = {A, E, A, E, A, E, A, E, A};
    for (s32 kind : kinds)
        obj.Push_Request(kind);
    EXPECT_EQ(State_Obj::max_requests, obj.Get_Request_Count());
    // Index 7 is the last place and holds the eighth push, an E. The refused A has overwritten
    // nothing.
    EXPECT_EQ(E, obj.Get_Request(7));
    EXPECT_EQ(1, Logged("request queue full"));
    // Merging and replacing still work on a full queue.
    obj.Push_Request(E);
    // X is the opposite of the E in the last place, so it takes that place and needs no free one.
    // The count of error lines therefore stays at 1.
    obj.Push_Request(X);
    EXPECT_EQ(X, obj.Get_Request(7));
    EXPECT_EQ(1, Logged("request queue full"));
}

TEST_F(State_Obj_Test, Disabling_An_Activated_Object_Passes_Deactivating_Deactivated_Disabling_To_Disabled)
{
    Test_State_Obj obj;
    obj.Activate();
    // The first update takes the request and enters activating; the second finds the transition
    // done and enters activated.
    obj.Update(Player_Test::Step);
    obj.Update(Player_Test::Step);
    ASSERT_EQ(State_Obj::state_activated, obj.Get_State());
    // Both flags drop in this call, although the state is still activated until the next update
    // takes the queued deactivate.
    obj.Disable();
    EXPECT_FALSE(obj.Is_Enabled());
    EXPECT_FALSE(obj.Is_Activated());
    std::vector<s32> states;
    // Update by update: D is taken (6), its transition ends (1), X is taken (8), its transition
    // ends (3), and with the queue empty the fifth update stays in 3.
    for (int i = 0; i < 5; ++i) {
        obj.Update(Player_Test::Step);
        states.push_back(obj.Get_State());
    }
    EXPECT_EQ((std::vector<s32>{6, 1, 8, 3, 3}), states);
    // Enabling passes 7 and the passing enabled state into deactivated.
    obj.Enable();
    obj.Update(Player_Test::Step);
    EXPECT_EQ(State_Obj::state_enabling, obj.Get_State());
    // One update leads from enabling to deactivated, so a caller who looks between updates doesn't
    // see the enabled state here.
    obj.Update(Player_Test::Step);
    EXPECT_EQ(State_Obj::state_deactivated, obj.Get_State());
}

TEST_F(State_Obj_Test, A_Transition_Lasts_Until_The_Subclass_Reports_It_Done)
{
    Test_State_Obj obj;
    // With the flag down the request is still taken, but the object can't leave the state it led
    // to, however many updates follow.
    obj.m_done = false;
    obj.Activate();
    for (int i = 0; i < 3; ++i)
        obj.Update(Player_Test::Step);
    EXPECT_EQ(State_Obj::state_activating, obj.Get_State());
    // The flag belongs to the request and not to the finished transition, so it is already true
    // while the object is still activating.
    EXPECT_TRUE(obj.Is_Activated_Flag());
    obj.m_done = true;
    obj.Update(Player_Test::Step);
    EXPECT_EQ(State_Obj::state_activated, obj.Get_State());
}

TEST_F(State_Obj_Test, A_Timed_Object_Deactivates_After_Its_Time_Even_When_The_Condition_Turns_False)
{
    Test_State_Obj obj;
    // Timed mode takes its length from deactivation_time, here 2 seconds. The short steps below
    // first bring the object to activated, as the time doesn't run from the request.
    obj.Set_Deactivation_Mode(State_Obj::deactivate_timed);
    ASSERT_TRUE(obj.Set_Attribute(Id("deactivation_time"), Lua_Attribute_Value::Number(2.0f)));
    obj.Activate();
    obj.Update(0.1f); // takes the request
    obj.Update(0.1f); // activated
    obj.Update(0.1f); // starts the timer
    // The condition had to hold for the timer to start. Turning it false now shows that a running
    // timer isn't cancelled by it.
    obj.m_can_deactivate = false;
    // 1.8 s stays below the 2 s and the next 0.3 s passes them, whether or not the 0.1 s step that
    // started the timer is counted.
    obj.Update(1.8f);
    EXPECT_TRUE(obj.Is_Activated());
    obj.Update(0.3f);
    EXPECT_FALSE(obj.Is_Activated());
}

TEST_F(State_Obj_Test, Events_Activate_By_Own_Id_And_Deactivate_By_Mode_Two_Rules)
{
    struct Case {
        const char* what;
        u32 deactivate_id;
        u32 off_kind;
        u32 off_event;
        bool activated_after;
    };
    // An id of 0 stands for no deactivate id. Then the object's own id serves both ways, and the
    // kind decides: 1 turns it on, 0 turns it off. With 88 set, an invoke of 77 with kind 0 is
    // ignored and 88 has to come with kind 1.
    const Case cases[] = {
        {"no deactivate id: own id with kind 0 deactivates", 0, 0, 77, false},
        {"no deactivate id: own id with kind 1 does not", 0, 1, 77, true},
        {"a deactivate id: only it with kind 1 deactivates", 88, 1, 88, false},
        {"a deactivate id: own id with kind 0 does not", 88, 0, 77, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Test_State_Obj obj;
        obj.Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(77));
        obj.Set_Attribute(Id("activate_event_id"), Lua_Attribute_Value::Id(77));
        obj.Set_Attribute(Id("deactivate_event_id"), Lua_Attribute_Value::Id(c.deactivate_id));
        // Post_Invoke also dispatches, so the activate request is queued before the two updates
        // that carry it out.
        Post_Invoke(1, 77);
        obj.Update(Player_Test::Step);
        obj.Update(Player_Test::Step);
        ASSERT_TRUE(obj.Is_Activated());
        // No update follows: the event handler changes both the flag and the persistent word
        // itself. The two expected words differ in bit 0x4, which is set while the object counts
        // as activated.
        Post_Invoke(c.off_kind, c.off_event);
        EXPECT_EQ(c.activated_after, obj.Is_Activated());
        EXPECT_EQ(c.activated_after ? 0x6u : 0x2u, obj.Get_Persistent_State());
    }
}

// A state object that can snap, as an animated one can.
class Snapping_Obj : public Test_State_Obj {
public:
    // Answering true lets Screen_Activate put the object straight into its final state, without an
    // update or a transition.
    bool Snap_Activate() override { return true; }
    bool Snap_Deactivate() override { return true; }
};

TEST_F(State_Obj_Test, Activated_Off_Screen_It_Shows_Activated_On_Screen_And_Is_Seen_From_Then)
{
    Snapping_Obj obj;
    obj.Activate(); // off screen: queued, and it already counts
    obj.Update_Persistent_State();
    EXPECT_EQ(0x6u, obj.Get_Persistent_State());
    EXPECT_FALSE(obj.Is_Shown_On_Map());
    obj.Set_Attribute(Id("show_on_map"), Lua_Attribute_Value::Bool(true));
    // Coming on screen carries out the queued activate at once and empties the queue. It also adds
    // bit 0x8 to the word, 0x6 becoming 0xE, and that bit stays when the object leaves the screen
    // again.
    obj.Screen_Activate();
    EXPECT_EQ(State_Obj::state_activated, obj.Get_State());
    EXPECT_EQ(0u, obj.Get_Request_Count());
    EXPECT_EQ(0xEu, obj.Get_Persistent_State());
    EXPECT_TRUE(obj.Is_Shown_On_Map());
    obj.Screen_Deactivate();
    EXPECT_EQ(0xEu, obj.Get_Persistent_State());
}

TEST_F(State_Obj_Test, The_Persistent_Word_Round_Trips_Through_The_Entity_Variables)
{
    auto variables = std::make_unique<Entity_Variables>();
    Test_State_Obj saved;
    saved.Activate();
    saved.Update_Persistent_State();
    {
        // Saving and restoring must name the same pair, 5 and 0x1234, since that is where the word
        // is stored and looked up.
        Entity_State_Visitor visitor(variables.get(), 5, 0x1234, false);
        saved.Visit_State(visitor);
    }
    // The restored object can snap, so Screen_Activate alone is enough to turn the restored word
    // into a state.
    Snapping_Obj restored;
    {
        Entity_State_Visitor visitor(variables.get(), 5, 0x1234, false);
        restored.Restore_State(visitor);
    }
    EXPECT_EQ(0x6u, restored.Get_Persistent_State());
    restored.Screen_Activate();
    EXPECT_EQ(State_Obj::state_activated, restored.Get_State());
}

TEST_F(State_Obj_Test, A_Bool_Restored_From_Its_Four_Byte_Slot_Changes_Only_Its_Own_Byte)
{
    // The stored value is four bytes wide and a bool is one. Copying the whole slot onto the flag
    // would run over the three bytes laid out after it.
    auto variables = std::make_unique<Entity_Variables>();
    struct Members {
        bool flag;
        u8 after[3];
    };
    Members saved{true, {0, 0, 0}};
    {
        Entity_State_Visitor visitor(variables.get(), 1, 2, false);
        Level_Obj_Support::Offer_Persistent(visitor, Id("m_flag"), saved.flag);
    }
    EXPECT_EQ(1, variables->Get(1, 2));
    // The flag starts false so that the read has to change it, and the three bytes get distinct
    // non-zero values so that a stray write of zeros would show.
    Members restored{false, {0xAB, 0xCD, 0xEF}};
    {
        Entity_State_Visitor visitor(variables.get(), 1, 2, false);
        EXPECT_TRUE(Level_Obj_Support::Read_Persistent(visitor, restored.flag));
    }
    EXPECT_TRUE(restored.flag);
    EXPECT_EQ(0xAB, restored.after[0]);
    EXPECT_EQ(0xCD, restored.after[1]);
    EXPECT_EQ(0xEF, restored.after[2]);
    // Nothing stored: the member stays.
    bool untouched = true;
    // Nothing was stored under 3. The member starts true, so a read that wrote a default of zero
    // would be noticed.
    Entity_State_Visitor empty(variables.get(), 1, 3, false);
    EXPECT_FALSE(Level_Obj_Support::Read_Persistent(empty, untouched));
    EXPECT_TRUE(untouched);
}

} // namespace
