// Player checkers, triggers, buttons without collision and ability zones with players entering and
// leaving; the line an object writes when a player meets it.
#include "Object_Test_Support.h"

#include "Core/Log_Capture.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Ability_Zone_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Button_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Level_Obj_Defs/Trigger_Obj.h"
#include "Game/Entities/Player/Player_Progression.h"

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// Players stand on a floor at y = 0; the objects' volumes lie about x = 10, players start at x = 0.
class Trigger_Test : public Object_Fixture {
protected:
    // The base SetUp goes first, because it prepares the collision world and the level services
    // that the tests' objects and players share.
    void SetUp() override
    {
        Object_Fixture::SetUp();
        Add_Floor();
    }
    // The attributes, flow and box are set before Initialize, and the caller owns the result.
    // Being a local of the test, the trigger is gone before TearDown resets the entity manager.
    // Players put at x = 10 or 10.5 count as inside; those at -2, 0 or 20 count as outside.
    std::unique_ptr<Trigger_Obj> Make_Trigger(u32 required, bool pass_through, s32 flow = Flow_Align::NEUTRAL)
    {
        auto trigger = std::make_unique<Trigger_Obj>(0x31, Vec2{10.0f, 1.0f}, 0.0f);
        trigger->Set_Level(&m_level_services);
        trigger->Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("zone_event")));
        // The number of players travels as an Id value, the attribute form used here for unsigned
        // whole numbers.
        trigger->Set_Attribute(Id("players_required"), Lua_Attribute_Value::Id(required));
        trigger->Set_Attribute(Id("pass_through"), Lua_Attribute_Value::Bool(pass_through));
        trigger->Set_Flow_Align(flow);
        trigger->Set_Box_Size(4.0f, 2.0f);
        trigger->Initialize();
        return trigger;
    }
    void Move(u32 player, float x) { Player(player).Teleport({x, 0.0f}, true); }
    /// One step of the trigger after the events of the step before.
    void Step_Trigger(Trigger_Obj& trigger)
    {
        // The two dispatches have different jobs: this one hands the trigger what happened since
        // its last step, and the one after Update delivers the invokes it has just posted, so that
        // m_invokes can be read right after the call.
        Dispatch();
        trigger.Update(Player_Test::Step);
        Dispatch();
    }
};

TEST_F(Trigger_Test, Coop_One_Required_Enter_Is_Sent_Once_And_Exit_When_The_Last_Leaves)
{
    Spawn({0.0f, 0.5f}, true);
    auto trigger = Make_Trigger(1, false);
    // Both players come in before the same step, yet one enter is expected: with one player
    // required, the second adds nothing to a condition already met.
    Move(0, 10.0f);
    Move(1, 10.5f);
    Step_Trigger(*trigger);
    // Player 1 is still inside, so the condition holds and neither an exit nor another enter is
    // sent. The exit, kind 0, waits for player 1 to go.
    Move(0, 0.0f);
    Step_Trigger(*trigger);
    EXPECT_EQ((std::vector<u32>{1}), m_invokes->Kinds_Of(Id("zone_event")));
    Move(1, -2.0f);
    Step_Trigger(*trigger);
    EXPECT_EQ((std::vector<u32>{1, 0}), m_invokes->Kinds_Of(Id("zone_event")));
    const Event_Invoke sent = m_invokes->At(0);
    // No target item was set, so the invoke carries -1 as its destination. Sender id and type are
    // those of the trigger itself.
    EXPECT_EQ(-1, sent.m_dest_id);
    EXPECT_EQ(0x31, sent.m_sender_obj_id);
    EXPECT_EQ(Trigger_Obj::type_id, sent.m_sender_obj_type);
}

TEST_F(Trigger_Test, A_Light_Trigger_Counts_A_Dark_Player_Once_It_Turns_Light_Inside)
{
    Player_Actor& player = Spawn({0.0f, 0.5f});
    player.Set_Player_Flow(Flow_Align::DARK);
    auto trigger = Make_Trigger(1, false, Flow_Align::LIGHT);
    Move(0, 10.0f);
    // Two steps are run so that a dark player is refused while staying inside as well as on
    // entering.
    Step_Trigger(*trigger);
    Step_Trigger(*trigger);
    EXPECT_TRUE(m_invokes->Kinds_Of(Id("zone_event")).empty());
    // The player doesn't move here. The trigger has to look at the flow of those inside on its
    // steps, and not just at the moment they enter.
    player.Set_Player_Flow(Flow_Align::LIGHT);
    Step_Trigger(*trigger);
    EXPECT_EQ((std::vector<u32>{1}), m_invokes->Kinds_Of(Id("zone_event")));
}

TEST_F(Trigger_Test, A_Pass_Through_Trigger_Fires_Once_When_Both_Players_Have_Passed)
{
    Spawn({0.0f, 0.5f}, true);
    auto trigger = Make_Trigger(2, true);
    // Player 0 goes in and out again before player 1 arrives, so the two are never inside
    // together. A pass-through trigger has to remember who has been in it.
    Move(0, 10.0f);
    Step_Trigger(*trigger);
    Move(0, 20.0f);
    Step_Trigger(*trigger);
    EXPECT_TRUE(m_invokes->Kinds_Of(Id("zone_event")).empty());
    Move(1, 10.0f);
    Step_Trigger(*trigger);
    Move(1, 0.0f);
    Step_Trigger(*trigger);
    Move(1, 10.0f);
    Step_Trigger(*trigger);
    // The list is read at the end, so the test fixes how many invokes are sent and not which step
    // sends them. One 1 and no 0 means that leaving sends nothing and coming back doesn't fire it
    // again.
    EXPECT_EQ((std::vector<u32>{1}), m_invokes->Kinds_Of(Id("zone_event")));
    EXPECT_TRUE(trigger->Has_Fired());
}

TEST_F(Trigger_Test, The_Invoke_Names_The_Target_Item_When_It_Lives_And_No_Target_Otherwise)
{
    Spawn({0.0f, 0.5f});
    // Type 20 falls to the factory's default case and gives a plain level object. That type is
    // what the invoke is expected to carry in m_value when the target is found.
    Entity_Base* target = m_entities->Create_Entity(20, {0.0f, 5.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(nullptr, target);
    target->Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("the_target")));
    for (const char* item : {"the_target", "nobody"}) {
        SCOPED_TRACE(item);
        // The log is emptied so that At(0) below is this round's invoke and not the one left by
        // the round before.
        m_invokes->m_payloads.clear();
        auto trigger = Make_Trigger(1, false);
        // The item is named after Initialize has run, so the trigger must look it up later than
        // that.
        trigger->Set_Attribute(Id("entity_item_id"), Lua_Attribute_Value::Id(Id(item)));
        Move(0, 10.0f);
        Step_Trigger(*trigger);
        // The player is taken out without another step, so this trigger sends no exit, and the
        // next one starts with nobody inside.
        Move(0, 0.0f);
        ASSERT_EQ(1u, m_invokes->Kinds_Of(Id("zone_event")).size());
        const bool found = std::string(item) == "the_target";
        EXPECT_EQ(found ? static_cast<s32>(target->Get_Obj_Id()) : -1, m_invokes->At(0).m_dest_id);
        EXPECT_EQ(found ? 20u : 0u, m_invokes->At(0).m_value);
    }
}

TEST_F(Trigger_Test, Ground_Checker_Counts_Exactly_In_Coop_And_One_Alone)
{
    Spawn({0.0f, 0.5f}, true);
    // Without a level there are no players to ask for, and the checker has to cope: it counts 0,
    // and a need of one isn't met.
    Ground_Checker checker(nullptr);
    checker.Update();
    EXPECT_EQ(0u, checker.Count());
    EXPECT_FALSE(checker.Is_Satisfied(1));
    // These arrays mark who is touching, by player index. A marked player still has to match the
    // flow asked for: with player 0 light and player 1 dark, both marks give two for NEUTRAL but
    // one for LIGHT, which is too few for a need of two.
    const u8 both[2] = {1, 1};
    const u8 first[2] = {1, 0};
    Player(0).Set_Player_Flow(Flow_Align::LIGHT);
    Player(1).Set_Player_Flow(Flow_Align::DARK);
    EXPECT_TRUE(Checker_Util::Are_Enough_Players(&m_level_services, 2, both, Flow_Align::NEUTRAL));
    EXPECT_FALSE(Checker_Util::Are_Enough_Players(&m_level_services, 2, both, Flow_Align::LIGHT));
    EXPECT_TRUE(Checker_Util::Are_Enough_Players(&m_level_services, 1, first, Flow_Align::LIGHT));
    EXPECT_FALSE(Checker_Util::Are_Enough_Players(&m_level_services, 1, first, Flow_Align::DARK));
}

TEST_F(Trigger_Test, A_Button_Without_Collision_Is_Pressed_While_A_Player_Is_In_It_And_Rises_When_Released)
{
    Spawn({0.0f, 0.5f});
    Button_Obj button(0x41, {10.0f, 0.5f}, 0.0f);
    button.Set_Level(&m_level_services);
    button.Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("plate")));
    // With its collision off there is nothing to stand on, so the press has to come from the
    // player being inside the box.
    button.Set_Attribute(Id("collision_enabled"), Lua_Attribute_Value::Bool(false));
    button.Set_Box_Size(2.0f, 1.0f);
    button.Initialize();
    // Events are dispatched before each update so the button sees the latest contacts. The last
    // dispatch delivers what the final update posted, or the log would miss it.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Dispatch();
            button.Update(Player_Test::Step);
        }
        Dispatch();
    };
    step(3);
    EXPECT_EQ(State_Obj::state_deactivated, button.Get_State());
    Move(0, 10.0f);
    step(3);
    EXPECT_TRUE(button.Is_Pressed());
    EXPECT_EQ(State_Obj::state_activated, button.Get_State());
    Move(0, 0.0f);
    // Releasing runs through a transition too, so several steps are allowed. The log then holds
    // exactly one press and one release.
    step(4);
    EXPECT_EQ(State_Obj::state_deactivated, button.Get_State());
    EXPECT_EQ((std::vector<u32>{1, 0}), m_invokes->Kinds_Of(Id("plate")));
}

class Ability_Zone_Test : public Trigger_Test {};

TEST_F(Ability_Zone_Test, Wall_Jumping_Is_Taken_Inside_And_Given_Back_Outside)
{
    Player_Actor& player = Spawn({0.0f, 0.5f});
    Ability_Zone_Obj zone(0x51, {10.0f, 1.0f}, 0.0f);
    zone.Set_Level(&m_level_services);
    // True names an ability the zone takes away, not one it grants.
    zone.Set_Attribute(Id("wall_jump"), Lua_Attribute_Value::Bool(true));
    zone.Set_Box_Size(4.0f, 2.0f);
    zone.Initialize();
    zone.Screen_Activate();
    // If wall jumping were off from the start, the check inside the zone would pass without the
    // zone doing anything.
    ASSERT_TRUE(player.Is_Wall_Jump_Allowed());
    // The player's body touching the zone tells it, through the collision world's overlap pass.
    Move(0, 10.0f);
    // The zone isn't updated by hand: running the fixture is what lets the collision world report
    // the contact, and later its end.
    Run(2);
    EXPECT_TRUE(zone.Is_Inside(0));
    EXPECT_FALSE(player.Is_Wall_Jump_Allowed());
    Move(0, 0.0f);
    Run(2);
    EXPECT_FALSE(zone.Is_Inside(0));
    EXPECT_TRUE(player.Is_Wall_Jump_Allowed());
}

TEST_F(Ability_Zone_Test, A_Dark_Zone_Makes_A_Light_Capable_Player_Light_Inside_And_Restores_Its_Flow)
{
    Player_Actor& player = Spawn({0.0f, 0.5f});
    Player_Progression& progress = player.Get_Progress();
    // Both flows are added to the owned and to the enabled abilities, so the player has a light
    // flow to change to when the zone takes the dark one.
    progress.m_abilities |= Player_Ability::at_light_flow | Player_Ability::at_dark_flow;
    progress.m_abilities_enabled |= Player_Ability::at_light_flow | Player_Ability::at_dark_flow;
    player.Set_Player_Flow(Flow_Align::DARK);
    Ability_Zone_Obj zone(0x52, {10.0f, 1.0f}, 0.0f);
    zone.Set_Level(&m_level_services);
    zone.Set_Attribute(Id("dark_flow"), Lua_Attribute_Value::Bool(true));
    zone.Set_Attribute(Id("disable_event_id"), Lua_Attribute_Value::Id(Id("zone_off")));
    zone.Set_Attribute(Id("enable_event_id"), Lua_Attribute_Value::Id(Id("zone_on")));
    // Telling the zone directly replaces the collision pass, so it needs no box, Initialize or
    // Screen_Activate here.
    zone.Set_Player_Inside(player, true);
    EXPECT_EQ(Flow_Align::LIGHT, player.Get_Flow_Align());
    EXPECT_FALSE(player.Has_Ability(Player_Ability::at_dark_flow));
    EXPECT_TRUE(player.Has_Ability(Player_Ability::at_light_flow));
    // Disabled by its event, it gives everything back to the player inside.
    Post_Invoke(1, Id("zone_off"));
    EXPECT_EQ(Flow_Align::DARK, player.Get_Flow_Align());
    EXPECT_TRUE(player.Has_Ability(Player_Ability::at_dark_flow));
    // The player was not reported again in between. The zone still knows who is inside, so
    // enabling it takes the dark flow away a second time.
    Post_Invoke(1, Id("zone_on"));
    EXPECT_EQ(Flow_Align::LIGHT, player.Get_Flow_Align());
    zone.Set_Player_Inside(player, false);
    EXPECT_EQ(Flow_Align::DARK, player.Get_Flow_Align());
    EXPECT_TRUE(player.Has_Ability(Player_Ability::at_dark_flow));
}

} // namespace

TEST_F(Trigger_Test, Each_Player_Meeting_A_Trigger_Is_Logged_Once_And_Only_Players_Strikes_Count)
{
    // The recorded plays' coverage counts a kind as met by these lines: one per player, however
    // long it stays, and none for a player who never came in.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    Spawn({0.0f, 0.5f}, true);
    auto trigger = Make_Trigger(1, false);
    Step_Trigger(*trigger);
    EXPECT_EQ(0, log->Count("met by player")) << "nobody inside yet";
    Move(0, 10.0f);
    // Five steps inside must give the same single line as one would.
    for (int i = 0; i < 5; ++i)
        Step_Trigger(*trigger);
    EXPECT_EQ(1, log->Count("met by player"));
    EXPECT_TRUE(log->Has_Line("trigger 0x00000031: met by player 0 (enters it)"));
    Move(0, 0.0f);
    Step_Trigger(*trigger);
    // Player 0 comes back while player 1 enters for the first time. The total of 2 is therefore
    // one line for each player, and leaving doesn't make the trigger forget whom it has met.
    Move(0, 10.0f);
    Move(1, 10.5f);
    Step_Trigger(*trigger);
    EXPECT_EQ(2, log->Count("met by player")) << "player 0 again writes nothing";
    EXPECT_TRUE(log->Has_Line("trigger 0x00000031: met by player 1 (enters it)"));

    // A hit's attacker is a player only by a player's index: no attacker, an enemy's object id
    // and an index past the players are no meeting.
    struct Case {
        s32 attacker;
        bool met;
    };
    // Two players are spawned, so 0 and 1 are the valid indices and 2 is the first one past them.
    const Case cases[] = {{-1, false}, {0x00010005, false}, {2, false}, {1, true}};
    for (const Case& c : cases) {
        log->Clear();
        // A new log for each case, since one that had already written its line for a player would
        // stay silent for that player.
        Player_Meeting_Log hits("switch");
        hits.Check_Hit(0x44, c.attacker, &m_level_services, "strikes it");
        EXPECT_EQ(c.met ? 1 : 0, log->Count("switch 0x00000044: met by player")) << "attacker " << c.attacker;
    }
}
