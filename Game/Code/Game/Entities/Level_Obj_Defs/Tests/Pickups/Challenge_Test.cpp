// Challenge stations: the ready count by the players' invokes, indicators, the teleporter's ready
// messages, the goal's two messages, and which levels a teleporter unlocks.
#include "Pickup_Test_Support.h"

#include "Game/World/Game_Events.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Game/World/World_Topology.h"
#include "Installed_Texts.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "System/Save.h"

#include <algorithm>
#include <filesystem>

using namespace JQZ_ORVO;
using namespace Pickup_Test;

namespace {

/// Records the unlocks asked for.
class Recorded_Achievements : public Achievements {
public:
    // Notes each request, repeated ones too, so an achievement unlocked twice shows as two
    // entries.
    bool Unlock(s32 index, s32) override
    {
        m_unlocks.push_back(index);
        return true;
    }
    bool Is_Unlocked(s32 index) override { return std::find(m_unlocks.begin(), m_unlocks.end(), index) != m_unlocks.end(); }
    void Set_Stat_At_Least(s32, s32) override {}
    // Writes a 0 so that the caller never reads an unset number; out must not be null.
    void Get_Stat(s32, s32* out) override { *out = 0; }
    s32 Get_State() override { return 1; }
    s32 Get_Stats_Status() override { return 0; }
    void Request_Stats() override {}
    std::vector<s32> m_unlocks;
};

/// A topology of one challenge room (value 33) with its display name's text id.
class Rooms : public World_Topology {
public:
    // Three answers matter to the callers: 33 for the one challenge room, 0 for level id 0, and -1
    // for a level that is no challenge room.
    s32 Get_Coop_Room_Value(u32 level) const override
    {
        return level == Object_Test::Id("levels.room_1") ? 33 : (level == 0 ? 0 : -1);
    }
    // Gives the same text for any level, so a test can set the room's name through that one
    // string.
    s32 Get_Level_Text_Id(u32) const override { return Localization_Ids::Find_String_Id("level_name_unknown"); }
};

// Two logs record what the stations post, one for the goal's messages and one for the
// teleporter's. Players never walk in: Touch tells a station directly who is in it, and Step lets
// it react.
class Challenge_Test : public Pickup_Fixture {
protected:
    // The logs come after the base set-up and go before its tear-down, so they exist only while
    // the fixture they listen in is whole.
    void SetUp() override
    {
        Pickup_Fixture::SetUp();
        m_goals = std::make_unique<Typed_Log<Challenge_Goal_Event>>();
        m_ready = std::make_unique<Typed_Log<Challenge_Teleporter_Event>>();
    }
    void TearDown() override
    {
        m_ready.reset();
        m_goals.reset();
        Pickup_Fixture::TearDown();
    }
    /// A player's body starts (kind 1) or stops (kind 0) touching the station.
    static void Touch(Challenge_Base& station, s32 player, u32 kind)
    {
        // The invoke is addressed to the station's object id and has no event id (-1). The
        // sender's type and index say which player it is, so an index outside the game can be
        // tried too.
        Event_Invoke invoke{};
        invoke.m_kind = kind;
        invoke.m_dest_id = static_cast<s32>(station.Get_Obj_Id());
        invoke.m_sender_obj_id = player;
        invoke.m_sender_obj_type = entity_type_player;
        invoke.m_event_id = -1;
        station.On_Invoke(invoke);
    }
    // Dispatches after each update, so a message is in the log by the end of the step that posted
    // it.
    void Step(Challenge_Base& station, int steps = 1)
    {
        for (int i = 0; i < steps; ++i) {
            station.Update(Dt);
            Dispatch();
        }
    }
    std::unique_ptr<Typed_Log<Challenge_Goal_Event>> m_goals;
    std::unique_ptr<Typed_Log<Challenge_Teleporter_Event>> m_ready;
};

// The three indicators stand for nobody, some and all of the players inside: 0, 1 and 2. The 40
// steps give them time to fade fully to their new values.
TEST_F(Challenge_Test, A_Teleporter_Lights_By_The_Players_In_It_And_Tells_When_All_Are_Ready)
{
    Spawn({0.0f, 0.5f}, true);
    auto& teleporter = Place<Challenge_Teleporter>("challenge_teleporter", {5.0f, 1.0f});
    teleporter.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("tp_a")));
    teleporter.Set_Attribute(Id("level_id"), Lua_Attribute_Value::Id(Id("levels.room_1")));
    m_entities->Initialize();
    EXPECT_FALSE(teleporter.Is_Shown_On_Map());
    EXPECT_EQ(teleporter.Get_Map_Marker(), 11);
    EXPECT_EQ(teleporter.Get_Second_Map_Marker(), 19) << "a co-op game";

    Touch(teleporter, 0, 1);
    Step(teleporter, 40);
    EXPECT_EQ(teleporter.Get_Lit_Count(), 1);
    EXPECT_NEAR(teleporter.Get_Indicator_Value(1), 1.0f, 1e-5f) << "semi-active";
    EXPECT_NEAR(teleporter.Get_Indicator_Value(0), 0.0f, 1e-5f);
    EXPECT_TRUE(teleporter.Is_Shown_On_Map()) << "entered once";
    // One of two players is not enough, so nothing is posted.
    EXPECT_EQ(m_ready->Count(), 0u);

    Touch(teleporter, 1, 1);
    Step(teleporter, 40);
    EXPECT_NEAR(teleporter.Get_Indicator_Value(2), 1.0f, 1e-5f) << "active";
    // One message after 40 steps with both inside: it is sent when the readiness changes, not on
    // every update.
    ASSERT_EQ(m_ready->Count(), 1u);
    EXPECT_EQ(m_ready->At(0).m_level, Id("levels.room_1"));
    EXPECT_EQ(m_ready->At(0).m_object_id, Id("tp_a"));
    EXPECT_EQ(m_ready->At(0).m_valid, 1);

    // One player leaving is again a change, and is told with m_valid at 0.
    Touch(teleporter, 1, 0);
    Step(teleporter, 40);
    ASSERT_EQ(m_ready->Count(), 2u);
    EXPECT_EQ(m_ready->At(1).m_valid, 0);
    EXPECT_EQ(teleporter.Get_Lit_Count(), 1);
    EXPECT_NEAR(teleporter.Get_Indicator_Value(2), 0.0f, 1e-5f);
}

// Player 1 touches the station and then dies in it. The touch is remembered but not counted, so
// after the revival the station is ready without a second touch.
TEST_F(Challenge_Test, Dead_Players_And_Other_Senders_Do_Not_Count)
{
    Spawn({0.0f, 0.5f}, true);
    auto& teleporter = Place<Challenge_Teleporter>("challenge_teleporter", {5.0f, 1.0f});
    m_entities->Initialize();
    Touch(teleporter, 0, 1);
    // A game of two has no player 7, so this touch must not fill the second place.
    Touch(teleporter, 7, 1);
    Touch(teleporter, 1, 1);
    Player(1).Set_Alive(false);
    EXPECT_EQ(teleporter.Count_Ready(), 1);
    Step(teleporter, 5);
    EXPECT_EQ(m_ready->Count(), 0u);
    Player(1).Set_Alive(true);
    Step(teleporter, 1);
    EXPECT_EQ(m_ready->Count(), 1u);
}

TEST_F(Challenge_Test, A_Player_Alone_Lights_Half_A_Station_And_Never_Fires_It)
{
    // A game of one player never counts two: the co-op trials need a partner at the entrance and
    // at the goal alike, however long the player stands in them.
    Spawn({0.0f, 0.5f});
    auto& teleporter = Place<Challenge_Teleporter>("challenge_teleporter", {5.0f, 1.0f});
    teleporter.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("tp_a")));
    teleporter.Set_Attribute(Id("level_id"), Lua_Attribute_Value::Id(Id("levels.room_1")));
    auto& goal = Place<Challenge_Event_Obj>("challenge_goal", {-5.0f, 1.0f});
    m_entities->Initialize();
    EXPECT_EQ(teleporter.Get_Second_Map_Marker(), 18) << "a game of one player";

    Touch(teleporter, 0, 1);
    Step(teleporter, 40);
    EXPECT_EQ(teleporter.Count_Ready(), 1);
    EXPECT_EQ(teleporter.Get_Lit_Count(), 1);
    EXPECT_NEAR(teleporter.Get_Indicator_Value(1), 1.0f, 1e-5f) << "semi-active";
    EXPECT_NEAR(teleporter.Get_Indicator_Value(2), 0.0f, 1e-5f) << "never active";
    EXPECT_EQ(m_ready->Count(), 0u) << "no ready message";
    EXPECT_TRUE(teleporter.Is_Shown_On_Map()) << "entered once, it is on the map";
    // No message follows the leaving, because the station was never ready and so nothing has to be
    // taken back.
    Touch(teleporter, 0, 0);
    Step(teleporter, 40);
    EXPECT_EQ(m_ready->Count(), 0u);
    EXPECT_NEAR(teleporter.Get_Indicator_Value(0), 1.0f, 1e-5f) << "back to inactive";

    Touch(goal, 0, 1);
    // Far longer than the goal takes to end a challenge with two players, so the silence is not
    // just a delay still running.
    Step(goal, 180);
    EXPECT_EQ(goal.Get_Lit_Count(), 1);
    EXPECT_EQ(m_goals->Count(), 0u) << "the goal never stops the clock for a lone player";
}

// The goal posts kind 1 in the first step with all players in and kind 2 about a second later.
// From the first message on it runs by itself, and the achievement comes with the second.
TEST_F(Challenge_Test, The_Goal_Stops_The_Timer_Then_Ends_The_Challenge_A_Second_Later_Once)
{
    // The goal is never handed this object, yet its unlock is expected in it, so it has to exist
    // before the goal fires.
    Recorded_Achievements achievements;
    Spawn({0.0f, 0.5f}, true);
    auto& goal = Place<Challenge_Event_Obj>("challenge_goal", {5.0f, 1.0f});
    goal.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("goal_a")));
    m_entities->Initialize();
    Touch(goal, 0, 1);
    Touch(goal, 1, 1);
    Step(goal);
    ASSERT_EQ(m_goals->Count(), 1u);
    EXPECT_EQ(m_goals->At(0).m_unused, Id("goal_a"));
    EXPECT_EQ(m_goals->At(0).m_kind, 1u);

    // Once every player was in, leaving changes nothing.
    Touch(goal, 1, 0);
    // With the first step this makes 56 updates without the second message; ten more make 66 and
    // bring it.
    Step(goal, 55);
    EXPECT_EQ(m_goals->Count(), 1u);
    // Still 2 although player 1 has left: a complete count is held.
    EXPECT_EQ(goal.Count_Ready(), 2);
    EXPECT_TRUE(achievements.m_unlocks.empty()) << "not before the end";
    Step(goal, 10);
    ASSERT_EQ(m_goals->Count(), 2u);
    EXPECT_EQ(m_goals->At(1).m_kind, 2u);
    Step(goal, 120);
    EXPECT_EQ(m_goals->Count(), 2u);
    // Comparing the whole list also rules out a second unlock during the extra 120 steps.
    EXPECT_EQ(achievements.m_unlocks, std::vector<s32>{achievement_dont_go_alone});
}

TEST_F(Challenge_Test, Entering_A_Teleporter_Unlocks_Its_Challenge_Once_With_A_Message_And_Saves_It)
{
    // The text has a percent sign of its own beside %s. It has to come through as it stands, so
    // the name must be put in without treating the rest as a format.
    const Installed_Texts texts({{"hint_unlocked_challenge", "Challenge %s unlocked (100%)"},
                                 {"level_name_unknown", "The Quarry"}});
    const std::string folder = std::filesystem::current_path().string() + "/";
    Save_Setup setup;
    // The setup takes a plain pointer into folder, so the string has to stay alive and unchanged
    // while the setup is in use.
    setup.m_preference_path = folder.c_str();
    JQZ_ORVO::Owner_Ptr<Save> save;
    Create_Save(save, setup);
    Hud_Overlay hud(true);
    const Rooms rooms;

    // Neither a level that is no challenge room nor level id 0 may unlock anything, and the tip
    // count below shows that both stay silent.
    EXPECT_FALSE(Challenge_Teleporter::Unlock_For_Level(*save, &rooms, Id("levels.meadow"), &hud)) << "no room";
    EXPECT_FALSE(Challenge_Teleporter::Unlock_For_Level(*save, &rooms, 0, &hud)) << "no level";
    EXPECT_EQ(hud.Get_Tip_Count(), 0);

    EXPECT_TRUE(Challenge_Teleporter::Unlock_For_Level(*save, &rooms, Id("levels.room_1"), &hud));
    ASSERT_EQ(hud.Get_Tip_Count(), 1);
    EXPECT_EQ(hud.Get_Tip(0), "Challenge The Quarry unlocked (100%)");
    // Challenge 33 is bit 1 of byte 4, since 33 = 4 * 8 + 1, and so the byte becomes 0x02.
    EXPECT_EQ(save->Get_Global_Unlocks().Get().m_bytes[4], 0x02);

    // The bit is already set, so the call returns false and adds no second tip.
    EXPECT_FALSE(Challenge_Teleporter::Unlock_For_Level(*save, &rooms, Id("levels.room_1"), &hud));
    EXPECT_EQ(hud.Get_Tip_Count(), 1) << "an unlocked challenge shows no message";
}

TEST_F(Challenge_Test, Only_A_Challenge_Room_Has_A_Bit_To_Unlock_And_Only_Once)
{
    // Level id 0 answers room value 0: a level that does not exist must not take bit 0.
    const Rooms rooms;
    EXPECT_EQ(Challenge_Teleporter::Challenge_Number(&rooms, Id("levels.room_1")), 33);
    EXPECT_EQ(Challenge_Teleporter::Challenge_Number(&rooms, 0), -1);
    EXPECT_EQ(Challenge_Teleporter::Challenge_Number(&rooms, Id("levels.meadow")), -1);
    // Without a topology there is no room to ask for, and the answer is -1 as for any other level.
    EXPECT_EQ(Challenge_Teleporter::Challenge_Number(nullptr, Id("levels.room_1")), -1);

    JQZ_Ombrelite_Jul_2007::Serialized_Block_16 unlocks{};
    // The block has 16 bytes, so its bits run from 0 to 127. Both -1 and 128 lie just outside and
    // must be refused before a byte is touched.
    EXPECT_FALSE(Challenge_Teleporter::Unlock_Challenge(unlocks, -1));
    EXPECT_FALSE(Challenge_Teleporter::Unlock_Challenge(unlocks, 128));
    EXPECT_TRUE(Challenge_Teleporter::Unlock_Challenge(unlocks, 33));
    EXPECT_FALSE(Challenge_Teleporter::Unlock_Challenge(unlocks, 33)) << "already unlocked";
    // Goes through all the bytes, so a refused number that had still written somewhere would be
    // found.
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(unlocks.m_bytes[i], i == 4 ? 0x02 : 0x00) << i;
}

TEST_F(Challenge_Test, A_Visited_Teleporter_Stays_On_The_Map_After_A_Reload)
{
    const u32 level = Id("pickup_level");
    Spawn({0.0f, 0.5f}, true);
    auto& teleporter = Place<Challenge_Teleporter>("challenge_teleporter", {5.0f, 1.0f});
    teleporter.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("tp_a")));
    m_entities->Initialize();
    // No step follows the touch, so the visit has to be noted while the invoke is handled and not
    // in an update.
    Touch(teleporter, 0, 1);
    Entity_Variables variables;
    variables.Begin_Save();
    teleporter.Store_State(&variables, level, false);
    variables.End();

    m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
    // Has the same item id as the first one but is never touched, so its place on the map can come
    // only from the loaded state.
    auto& again = Place<Challenge_Teleporter>("challenge_teleporter", {5.0f, 1.0f});
    again.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("tp_a")));
    m_entities->Initialize();
    variables.Begin_Load();
    again.Load_State(&variables, level);
    variables.End();
    EXPECT_TRUE(again.Is_Shown_On_Map());
}

} // namespace
