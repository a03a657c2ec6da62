// Gates: the players counted in front open them partly and completely, the trigger strip starts the
// transition (event 28), co-op partners, aligned gates, boss doors and their keys, and a whole level
// change through the transition state machine with the gate of the next level opening and closing.
#include "Station_Test_Support.h"

#include "Flow_Test_Host.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Game_Events.h"
#include "Game/Transition_State_Machine.h"

#include <algorithm>

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

// A gate at x = 10 on the floor, players leaving towards +x: they are counted from x = 5.5 to 9.5
// (four units in front of the door), and its trigger strip runs from 8.5 to 9.5.
constexpr float Gate_X = 10.0f;

/// The trigger strip's width comes from the game variables script; the tests give it one unit.
class Strip_Width {
public:
    Strip_Width() : m_saved(g_transition_trigger_width) { g_transition_trigger_width = 1.0f; }
    ~Strip_Width() { g_transition_trigger_width = m_saved; }

private:
    float m_saved;
};

/// How far past the counting box the walk in ends; the game variables script sets it.
class Entry_Extra {
public:
    explicit Entry_Extra(float extra) : m_saved(g_transition_entry_extra) { g_transition_entry_extra = extra; }
    ~Entry_Extra() { g_transition_entry_extra = m_saved; }

private:
    float m_saved;
};

/// The running game as a gate's hint sees it: where the local player stands, and the hints given.
class Hint_Services : public Level_Obj_Services {
public:
    bool Is_Story() override { return true; }
    bool Get_Local_Player_Box(u32 index, AA_Box_2D& out) override
    {
        if (index != 0)
            return false;
        out = {m_player_x - 0.4f, 0.0f, m_player_x + 0.4f, 2.0f};
        return true;
    }
    bool Mark_Collected(u32, s32) override { return false; }
    void Queue_Tip_Id(s32 tip) override { m_given.push_back(tip); }
    void Show_Tip(s32 tip) override { m_given.push_back(tip); }

    float m_player_x = 50.0f;
    std::vector<s32> m_given;
};

class Gate_Test : public Station_Fixture {
protected:
    Transition_Obj& Make(bool coop, std::initializer_list<std::pair<const char*, Lua_Attribute_Value>> keys = {})
    {
        Spawn({0.0f, 0.5f}, coop);
        Run(2);
        auto& gate = Place<Transition_Obj>("transition", {Gate_X, 0.0f});
        gate.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("gate_east")));
        for (const auto& key : keys)
            EXPECT_TRUE(gate.Set_Attribute(Id(key.first), key.second)) << key.first;
        m_entities->Initialize();
        return gate;
    }
    void Put(u32 player, float x) { Player(player).Teleport({x, 0.5f}, true); }
    /// Steps the gate n times; the states it passed through, without repeats.
    std::vector<s32> States(Transition_Obj& gate, int n)
    {
        std::vector<s32> seen;
        for (int i = 0; i < n; ++i) {
            gate.Update(Dt);
            if (seen.empty() || seen.back() != gate.m_state)
                seen.push_back(gate.m_state);
        }
        Dispatch();
        return seen;
    }
    Strip_Width m_strip;
};

TEST_F(Gate_Test, One_Player_Opens_It_Walks_Into_The_Strip_And_Leaves_Through_It)
{
    Flow_Test::Event_Catcher gates(&m_system_events, Event_Ids::transition_gate);
    auto& gate = Make(false);
    EXPECT_EQ(States(gate, 3), (std::vector<s32>{Transition_Obj::state_closed}));

    Put(0, 6.5f);
    EXPECT_EQ(States(gate, 4), (std::vector<s32>{1, 2, 3, 4}));
    EXPECT_TRUE(gate.Is_Triggable());

    Put(0, 9.0f);
    EXPECT_EQ(States(gate, 1), (std::vector<s32>{Transition_Obj::state_open}));
    m_system_events.Dispatch(Dt);
    ASSERT_EQ(gates.m_payloads.size(), 1u);
    Transition_Gate_Event posted{};
    std::memcpy(&posted, gates.m_payloads[0].data(), sizeof(posted));
    EXPECT_EQ(posted.m_item_id, Id("gate_east"));
    EXPECT_GE(Logged("Transition triggered."), 1);
    EXPECT_FALSE(Player(0).Is_Input_Enabled()) << "the players walk out on their own";
    EXPECT_TRUE(Player(0).Is_Walking_Automatically());
    EXPECT_GT(gate.Get_Exit_Point().x, Gate_X);
    EXPECT_NE(gate.m_flags & Transition_Obj::flag_in_use, 0u);
}

// The box where the gate counts players is four units wide, in front of the door on the side they
// come from, whichever way the gate leads: a body whose near edge is 3.9 from the door is counted,
// one at 4.1 is not.
TEST_F(Gate_Test, It_Counts_The_Players_Within_Four_Units_In_Front_Of_The_Door)
{
    struct Case {
        int dir;
        float gap; // from the door to the body's nearer edge
        s32 counted;
    };
    const Case cases[] = {{1, 3.9f, 1}, {1, 4.1f, 0}, {0, 3.9f, 1}, {0, 4.1f, 0}, {1, 0.5f, 1}, {0, 0.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.dir << ", " << c.gap << " from the door");
        TearDown();
        SetUp();
        auto& gate = Make(false, {{"dir", Lua_Attribute_Value::Number(static_cast<float>(c.dir))}});
        // The trigger strip's far side is the door's face.
        const AA_Box_2D& strip = gate.Get_Trigger_Box();
        Put(0, Gate_X);
        const View_Box body = Player(0).Get_Bounds();
        const float half = (body.max_x - body.min_x) * 0.5f;
        Put(0, c.dir != 0 ? strip.max_x - c.gap - half : strip.min_x + c.gap + half);
        States(gate, 2);
        EXPECT_EQ(gate.Get_Players_In_Front(), c.counted);
        EXPECT_EQ(gate.m_state != Transition_Obj::state_closed, c.counted != 0);
    }
}

// Arriving players (and a game continued beside a gate) stand where the walk in ends, which the entry
// extra puts past the counting box: with the game's extra, more than half a body, the gate stays shut
// for them; with none they would stand in the box and open it.
TEST_F(Gate_Test, A_Player_Standing_Where_The_Walk_In_Ends_Opens_It_Only_Without_The_Entry_Extra)
{
    struct Case {
        float extra;
        s32 counted;
    };
    const Case cases[] = {{0.2f, 0}, {0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry extra " << c.extra);
        TearDown();
        SetUp();
        Entry_Extra extra(c.extra);
        auto& gate = Make(false);
        EXPECT_NEAR(gate.m_walk_in_x, Gate_X - 4.5f - c.extra, 1e-4f) << "the door's half width, four units, the extra";
        Put(0, gate.m_walk_in_x);
        States(gate, 30);
        EXPECT_EQ(gate.Get_Players_In_Front(), c.counted);
        EXPECT_EQ(gate.m_state != Transition_Obj::state_closed, c.counted != 0);
    }
}

TEST_F(Gate_Test, Walking_Back_Out_Closes_It)
{
    auto& gate = Make(false);
    Put(0, 6.5f);
    States(gate, 4);
    Put(0, 0.0f);
    EXPECT_EQ(States(gate, 3), (std::vector<s32>{Transition_Obj::state_closing, Transition_Obj::state_closed}));
    EXPECT_FALSE(gate.Is_Triggable());
}

TEST_F(Gate_Test, In_Co_Op_One_Player_Opens_It_Only_Partly_And_A_Leaving_Partner_Closes_It_Partly)
{
    auto& gate = Make(true);
    Put(0, 6.5f);
    Put(1, 20.0f);
    EXPECT_EQ(States(gate, 6), (std::vector<s32>{1, 2}));
    EXPECT_FALSE(gate.Is_Triggable());

    Put(1, 7.5f);
    EXPECT_EQ(States(gate, 3), (std::vector<s32>{3, 4}));
    EXPECT_TRUE(gate.Is_Triggable());

    Put(1, 20.0f);
    EXPECT_EQ(States(gate, 1), (std::vector<s32>{Transition_Obj::state_opening_partially}));
    EXPECT_FALSE(gate.Is_Triggable());
    Put(0, 9.0f);
    States(gate, 3);
    EXPECT_NE(gate.m_state, Transition_Obj::state_open) << "one player cannot trigger it in co-op";
}

TEST_F(Gate_Test, An_Aligned_Gate_Counts_Only_Players_Of_Its_Alignment)
{
    struct Case {
        s32 player;
        bool opens;
    };
    const Case cases[] = {{Flow_Align::DARK, false}, {Flow_Align::LIGHT, true}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        auto& gate = Make(false, {{"flow_align", Lua_Attribute_Value::Number(static_cast<float>(Flow_Align::LIGHT))}});
        Player(0).Grant_Ability(0x8);
        Player(0).Grant_Ability(0x20);
        Player(0).Set_Player_Flow(c.player);
        Put(0, 6.5f);
        States(gate, 2);
        EXPECT_EQ(gate.m_state != Transition_Obj::state_closed, c.opens) << c.player;
    }
}

TEST_F(Gate_Test, A_Boss_Door_Opens_For_A_Key_Holder_Nearby_And_Spends_The_Key)
{
    auto& door = Make(false, {{"boss_mode", Lua_Attribute_Value::Number(2.0f)}});
    EXPECT_NEAR(door.Get_Glow(), 0.2f, 1e-5f) << "locked and dark";
    Put(0, 6.5f);
    EXPECT_EQ(States(door, 3), (std::vector<s32>{Transition_Obj::state_closed})) << "no key";

    // The shaman's key is the second boss key.
    const u32 key = Collectable_Kind::boss_key_golem + 1;
    Player(0).Get_Progress().m_collected[key] = 1;
    EXPECT_EQ(States(door, 4), (std::vector<s32>{1, 2, 3, 4}));
    EXPECT_NE(door.m_flags & Transition_Obj::flag_unlocked, 0u);
    EXPECT_TRUE(door.Are_Boss_Lights_On());
    Put(0, 9.0f);
    States(door, 1);
    EXPECT_EQ(door.m_state, Transition_Obj::state_open);
    EXPECT_EQ(Player(0).Get_Progress().m_collected[key], 0u) << "the key is spent";
}

// A player coming near a locked boss door is told which boss's key it needs (hint 18 + boss mode),
// over the door and four units and a door's width either side of it; a key holder is told nothing,
// nor is anyone at a plain gate.
TEST_F(Gate_Test, A_Boss_Door_Hints_At_Its_Key_To_A_Player_Near_It_Until_Someone_Holds_The_Key)
{
    const struct {
        const char* what;
        float boss_mode; // 0: a plain gate
        bool has_key;
        float near_x;
        std::vector<s32> given;
    } cases[] = {
        {"the shaman's door, no key, at the door", 2.0f, false, 10.0f, {20}},
        {"the shaman's door, no key, 4.5 before it", 2.0f, false, 5.5f, {20}},
        {"the shaman's door, no key, 4.5 past it", 2.0f, false, 14.5f, {20}},
        {"the shaman's door, no key, 6 before it", 2.0f, false, 4.0f, {}},
        {"the last door, no key", 5.0f, false, 10.0f, {23}},
        {"the shaman's door, its key held", 2.0f, true, 10.0f, {}},
        {"a plain gate", 0.0f, false, 10.0f, {}},
    };
    const u32 key = Collectable_Kind::boss_key_golem + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Hint_Services hints;
        m_level_services.level_objects = &hints;
        auto& door = c.boss_mode > 0.0f ? Make(false, {{"boss_mode", Lua_Attribute_Value::Number(c.boss_mode)}})
                                        : Make(false);
        Player(0).Get_Progress().m_collected[key] = c.has_key ? 1 : 0;
        for (const float x : {50.0f, c.near_x, c.near_x, 50.0f}) {
            hints.m_player_x = x;
            door.Update(Dt);
        }
        EXPECT_EQ(hints.m_given, c.given);
        m_level_services.level_objects = nullptr;
    }
}

// A boss door answers to its key alone: given enable and disable events, neither moves it. The
// disable event neither keeps a key holder out nor shuts the door open before one; the enable event
// neither unlocks it for a player without the key nor lights it.
TEST_F(Gate_Test, A_Boss_Door_Is_Deaf_To_Its_Enable_And_Disable_Events)
{
    const struct {
        const char* when;
        bool has_key;
        const char* first;  // sent before the player comes, if any
        const char* second; // sent once the player has stood before it a while, if any
        bool opens;
    } cases[] = {
        {"disabled, then a key holder comes", true, "door_off", nullptr, true},
        {"a key holder before it, then disabled", true, nullptr, "door_off", true},
        {"enabled, then a player without the key comes", false, "door_on", nullptr, false},
        {"disabled and enabled, no key", false, "door_off", "door_on", false},
    };
    // The shaman's key, the second boss key, is the one boss mode 2 asks for.
    const u32 key = Collectable_Kind::boss_key_golem + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TearDown();
        SetUp();
        auto& door = Make(false, {{"boss_mode", Lua_Attribute_Value::Number(2.0f)},
                                  {"enable_event_id", Lua_Attribute_Value::Id(Id("door_on"))},
                                  {"disable_event_id", Lua_Attribute_Value::Id(Id("door_off"))}});
        if (c.first != nullptr)
            Post_Invoke(1, Id(c.first));
        EXPECT_EQ(door.m_flags & Transition_Obj::flag_unlocked, 0u) << "a boss door starts locked";
        Player(0).Get_Progress().m_collected[key] = c.has_key ? 1 : 0;
        Put(0, 6.5f);
        States(door, 4);
        if (c.second != nullptr)
            Post_Invoke(1, Id(c.second));
        const std::vector<s32> seen = States(door, 4);
        EXPECT_EQ(c.opens, seen.back() == Transition_Obj::state_open_completely);
        EXPECT_EQ(c.opens, door.Is_Triggable());
        EXPECT_EQ(c.opens, (door.m_flags & Transition_Obj::flag_unlocked) != 0) << "only the key unlocks it";
        for (int i = 0; i < 60; ++i)
            door.Update_Graphics(Dt);
        EXPECT_NEAR(door.Get_Glow(), c.opens ? 1.0f : 0.2f, 1e-5f);
    }
}

TEST_F(Gate_Test, An_Enable_And_A_Disable_Event_Unlock_And_Lock_A_Gate)
{
    auto& gate = Make(false, {{"enable_event_id", Lua_Attribute_Value::Id(Id("gate_on"))},
                              {"disable_event_id", Lua_Attribute_Value::Id(Id("gate_off"))}});
    Post_Invoke(1, Id("gate_off"));
    EXPECT_EQ(gate.m_flags & Transition_Obj::flag_unlocked, 0u);
    Put(0, 6.5f);
    EXPECT_EQ(States(gate, 3), (std::vector<s32>{Transition_Obj::state_closed}));
    Post_Invoke(1, Id("gate_on"));
    EXPECT_EQ(States(gate, 2), (std::vector<s32>{1, 2}));
}

// Locking takes away what opens a gate, not the gate's open state: locked while it stands open
// for a player, it stays open and lets that player through; once nobody stands before it, it
// closes and stays shut until it is unlocked.
TEST_F(Gate_Test, A_Gate_Locked_While_It_Stands_Open_Stays_Open_Until_Its_Player_Leaves)
{
    const struct {
        const char* when;
        bool walks_away;
    } cases[] = {{"the player walks on into the strip", false}, {"the player walks away and back", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TearDown();
        SetUp();
        auto& gate = Make(false, {{"enable_event_id", Lua_Attribute_Value::Id(Id("gate_on"))},
                                  {"disable_event_id", Lua_Attribute_Value::Id(Id("gate_off"))}});
        Put(0, 6.5f);
        States(gate, 4);
        ASSERT_EQ(gate.m_state, Transition_Obj::state_open_completely);
        Post_Invoke(1, Id("gate_off"));
        EXPECT_EQ(gate.m_flags & Transition_Obj::flag_unlocked, 0u);
        EXPECT_EQ(States(gate, 2).back(), Transition_Obj::state_open_completely) << "still open";
        EXPECT_TRUE(gate.Is_Triggable());
        if (!c.walks_away) {
            Put(0, 9.0f);
            EXPECT_EQ(States(gate, 1).back(), Transition_Obj::state_open);
            continue;
        }
        Put(0, 0.0f);
        EXPECT_EQ(States(gate, 3).back(), Transition_Obj::state_closed);
        Put(0, 6.5f);
        EXPECT_EQ(States(gate, 4), (std::vector<s32>{Transition_Obj::state_closed})) << "locked, it stays shut";
        Post_Invoke(1, Id("gate_on"));
        EXPECT_EQ(States(gate, 4).back(), Transition_Obj::state_open_completely);
    }
}

// The whole level change: the gate of the first level posts event 28, the transition state machine
// waits for it, walks the players out and asks for the new level; there the gate they arrive through
// opens at once and closes behind them.
TEST(Gate_Level_Change, Event_28_Leads_Through_The_Gate_Into_The_Next_Level_And_Its_Gate_Closes_Behind)
{
    const Strip_Width strip;
    Flow_Test::Host host;
    host.m_players.Set_Input_Enabled(false);
    Transition_State_Machine machine(host);
    Flow_Test::Event_Catcher execute(host.m_system_events.Get(), Event_Ids::transition_execute);
    const auto id = [](const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); };

    // The gates are the level's entities: the state machine finds them there.
    Transition_Obj* leaving = &host.Add_Gate(id("portal_east"), Vec2{Gate_X, 0.0f});
    leaving->Initialize();
    Player_Actor& player = *host.m_players.Get_Player(0);
    player.Teleport({6.5f, 0.5f}, true);
    for (int i = 0; i < 4; ++i)
        leaving->Update(Dt);
    player.Teleport({9.0f, 0.5f}, true);
    leaving->Update(Dt);
    ASSERT_EQ(leaving->m_state, Transition_Obj::state_open);

    host.Dispatch();
    EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_waiting_door);
    machine.Update(Dt);
    EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_waiting_ground) << "the gate is open";
    machine.Update(Dt);
    EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_running_out);
    EXPECT_TRUE(player.Is_Walking_Automatically());
    EXPECT_EQ(player.Get_Auto_Walk().Get_Target_X(), leaving->Get_Exit_Point().x);
    player.Teleport({leaving->Get_Exit_Point().x, 0.5f}, true); // the walk's end, past the door
    machine.Update(Dt);
    machine.Pre_Update(10.0f);
    host.Dispatch();
    ASSERT_EQ(execute.m_payloads.size(), 1u) << "the level change is asked for";

    // The next level: its gate is named by the connection's entry.
    host.Clear_Gates();
    Transition_Obj& arriving = host.Add_Gate(id("portal_west"));
    arriving.Set_Attribute(id("dir"), Lua_Attribute_Value::Number(0.0f));
    arriving.Initialize();
    EXPECT_GT(arriving.Get_Entry_Point().x, 0.0f) << "inside the level, east of a gate leading west";
    machine.Level_Start(id("portal_west"));
    EXPECT_EQ(arriving.m_state, Transition_Obj::state_entering);
    arriving.Update(Dt);
    EXPECT_EQ(arriving.m_state, Transition_Obj::state_entered) << "open at once, without moving";
    machine.Update(Dt);
    EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_waiting_players);
    EXPECT_EQ(player.Get_Auto_Walk().Get_Target_X(), arriving.Get_Entry_Point().x) << "the players walk in";
    EXPECT_EQ(host.m_players.Get_Respawn_Pos().x, arriving.Get_Entry_Point().x)
        << "a player who falls out of the level comes back beside the gate, not at the level's entry";
    player.Get_Auto_Walk().Deactivate(); // arrived
    machine.Update(Dt);
    arriving.Update(Dt);
    EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_none);
    EXPECT_EQ(arriving.m_state, Transition_Obj::state_closed) << "closed behind the players";
}

} // namespace