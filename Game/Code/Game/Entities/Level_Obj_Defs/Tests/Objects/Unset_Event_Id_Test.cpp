// Level objects whose event ids are left unset: an invoke of id 0 names none of them, and those
// that report their state tell no one.
#include "Object_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Button_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Door_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Rain_Emitter_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Trigger_Obj.h"

#include <functional>
#include <string>

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// Players stand on a floor at y = 0; the objects lie about x = 10.
class Unset_Event_Id_Test : public Object_Fixture {
protected:
    // The base fixture is prepared before the floor goes in, so that every test starts with ground
    // for its players to stand on.
    void SetUp() override
    {
        Object_Fixture::SetUp();
        Add_Floor();
    }
    using Keys = std::vector<std::pair<const char*, Lua_Attribute_Value>>;
    // Builds an object ready to run. Level services and keys are set before Initialize, so that it
    // finds the event ids and modes in place; a key set afterwards would come too late for it. The
    // caller owns the result, and these tests drive it through Step.
    template <class T> std::unique_ptr<T> Place(u32 obj_id, const Keys& keys = {})
    {
        auto object = std::make_unique<T>(obj_id, Vec2{10.0f, 1.0f}, 0.0f);
        object->Set_Level(&m_level_services);
        for (const auto& key : keys)
            object->Set_Attribute(Id(key.first), key.second);
        object->Set_Box_Size(4.0f, 2.0f);
        object->Initialize();
        return object;
    }
    // Each round delivers waiting events before the update, so an invoke posted just before the
    // call is dispatched ahead of the first update. Step(object, 4) makes four updates and five
    // dispatches.
    void Step(Entity_Base& object, int n)
    {
        for (int i = 0; i < n; ++i) {
            Dispatch();
            object.Update(Player_Test::Step);
        }
        // Delivers what the last update posted. Without it a log read straight after Step could
        // miss that event.
        Dispatch();
    }
    // Teleports to the height of the floor. An x of 10 puts the player at the objects, and an x of
    // 0 takes it away from them.
    void Move(u32 player, float x) { Player(player).Teleport({x, 0.0f}, true); }
};

// What an invoke could change of a state object.
std::string Read(const State_Obj& object)
{
    // Joins the fields into one text, so that a single comparison covers them and a failure prints
    // which one moved. The flags come out as 0 or 1.
    return "state " + std::to_string(object.Get_State()) + ", activated " + std::to_string(object.Is_Activated()) +
           ", enabled " + std::to_string(object.Is_Enabled()) + ", requests " +
           std::to_string(object.Get_Request_Count()) + ", persistent " + std::to_string(object.Get_Persistent_State());
}

// Four types, each both deactivated and activated, make eight objects; each gets two invokes,
// sixteen in all. Both starting states are needed because a wrong match could activate an idle
// object or deactivate an active one.
TEST_F(Unset_Event_Id_Test, An_Invoke_Of_Id_Zero_Changes_No_Object_Whose_Ids_Are_Unset)
{
    // Each state object waits for events to close (mode 2), so that both its activating and its
    // deactivating match would be open to an id of 0.
    const auto by_event = Lua_Attribute_Value::Number(static_cast<float>(State_Obj::deactivate_by_event));
    const auto no_collision = Lua_Attribute_Value::Bool(false);
    // The factory returns a new object on each call, so the activated round does not inherit
    // anything from the deactivated one.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<State_Obj>()> make;
    };
    const Case cases[] = {
        {"trigger (the state object's own handler)",
         [&] { return Place<Trigger_Obj>(0x51, {{"deactivation_mode", by_event}}); }},
        {"door", [&] { return Place<Door_Obj>(0x52, {{"close_mode", by_event}}); }},
        {"button",
         [&] { return Place<Button_Obj>(0x53, {{"deactivation_mode", by_event}, {"collision_enabled", no_collision}}); }},
        {"switch", [&] { return Place<Switch_Obj>(0x54, {{"deactivation_mode", by_event}}); }},
    };
    for (const Case& c : cases) {
        for (bool activated : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (activated ? ", activated" : ", deactivated"));
            std::unique_ptr<State_Obj> object = c.make();
            // Activation is called directly, not through an event, because the object has no event
            // id to be activated by.
            if (activated)
                object->Activate();
            // Lets the object settle first, so that its own changes after activation are not taken
            // for effects of the invoke. The assertion then makes sure that it still is in the
            // state this round is about.
            Step(*object, 4);
            ASSERT_EQ(activated, object->Is_Activated());
            const std::string before = Read(*object);
            // The text taken before is not renewed between the kinds, so the invoke of kind 0 is
            // also held against the state from before the invoke of kind 1.
            for (u32 kind : {1u, 0u}) {
                Post_Invoke(kind, 0);
                Step(*object, 4);
                EXPECT_EQ(before, Read(*object)) << "after an invoke of id 0 and kind " << kind;
            }
        }
    }
}

// The states are read right after Post_Invoke, with no step between. The invoke of "rocks" is the
// proof that invokes do arrive this way; without it, an unchanged state after id 0 would show
// nothing.
TEST_F(Unset_Event_Id_Test, An_Invoke_Of_Id_Zero_Neither_Starts_Nor_Stops_A_Rain_Whose_Ids_Are_Unset)
{
    // With its start id unset, a plain comparison of ids would find 0 equal to 0 and start it.
    auto idle = Place<Rain_Obj>(0x55);
    Post_Invoke(1, 0);
    EXPECT_EQ(Rain_Obj::state_idle, idle->Get_State()) << "an unset start id";
    // Started by its own id, it goes on when an id of 0 meets its unset stop id.
    auto started = Place<Rain_Obj>(0x56, {{"start_event_id", Lua_Attribute_Value::Id(Id("rocks"))}});
    Post_Invoke(1, Id("rocks"));
    ASSERT_EQ(Rain_Obj::state_warning, started->Get_State());
    Post_Invoke(1, 0);
    EXPECT_EQ(Rain_Obj::state_warning, started->Get_State()) << "an unset stop id";
}

// Each case runs twice, with the id and without. The first run shows that the steps really switch
// the object on and off, so that the silence of the second comes from the missing id.
TEST_F(Unset_Event_Id_Test, An_Object_Without_An_Event_Id_Posts_No_Invoke)
{
    // The player begins at x = 0, away from the objects, so moving it to x = 10 is a real entry.
    Spawn({0.0f, 0.5f});
    struct Case {
        const char* what;
        // Makes the object, with the event id "told" when asked, and runs it through an on and an off.
        std::function<void(bool with_id)> run;
        // In the order expected: 1 for switching on, then 0 for switching off.
        std::vector<u32> kinds_with_id;
    };
    // Without an id the key is still written, with the value 0, so both runs set the same keys and
    // differ in the id alone.
    const auto told = [](bool with_id) { return Lua_Attribute_Value::Id(with_id ? Id("told") : 0u); };
    const auto enter_and_leave = [&](Entity_Base& object) {
        Move(0, 10.0f);
        Step(object, 4);
        Move(0, 0.0f);
        Step(object, 4);
    };
    const Case cases[] = {
        {"trigger",
         [&](bool with_id) {
             auto trigger = Place<Trigger_Obj>(0x61, {{"event_id", told(with_id)}});
             enter_and_leave(*trigger);
         },
         {1, 0}},
        {"button",
         [&](bool with_id) {
             auto button = Place<Button_Obj>(0x62, {{"event_id", told(with_id)},
                                                    {"collision_enabled", Lua_Attribute_Value::Bool(false)}});
             enter_and_leave(*button);
         },
         {1, 0}},
        {"switch, hit and timed back",
         [&](bool with_id) {
             // The switch is turned on by a hit and turned off by its timer, so no player has to
             // move. The 30 updates have to outlast the deactivation time of 0.1, or the closing 0
             // would be missing.
             const float timed = static_cast<float>(State_Obj::deactivate_timed);
             auto sw = Place<Switch_Obj>(0x63, {{"event_id", told(with_id)},
                                                {"deactivation_mode", Lua_Attribute_Value::Number(timed)},
                                                {"deactivation_time", Lua_Attribute_Value::Number(0.1f)}});
             Damage_Info hit = Default_Damage_Info();
             hit.m_damage = 1.0f;
             hit.m_attacker_id = 0xFFFF;
             hit.m_attack_type = 1;
             sw->Receive_Damage(hit);
             Step(*sw, 30);
         },
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each run keeps the invokes of one run out of the count of the next.
        m_invokes = std::make_unique<Invoke_Log>();
        c.run(true);
        EXPECT_EQ(c.kinds_with_id, m_invokes->Kinds_Of(Id("told"))) << "with an event id it reports";
        m_invokes = std::make_unique<Invoke_Log>();
        c.run(false);
        // Counts the invokes of all ids, not just "told", so one posted with id 0 would fail here
        // too.
        EXPECT_EQ(0u, m_invokes->Count()) << "without one it posts nothing, least of all an id of 0";
    }
}

} // namespace
