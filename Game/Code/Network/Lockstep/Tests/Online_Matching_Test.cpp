// Online matching and lobbies between users of the online layer in one process: a host creates a
// lobby, a client finds and joins it, both learn the game parameters and say goodbye; forged joins
// and goodbyes move nothing; creates that time out or are cancelled end idle with an error.
#include "Core/Child_Command.h"
#include "Core/Log_Capture.h"
#include "Core/Poll_Until.h"
#include "Network/Lockstep/Tests/Real_Time_Step.h"
#include "Core/Scratch_Folder.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"
#include "Network/Lockstep/Network_Wire.h"
#include "Network/Session/Online_Matching_Steam.h"
#include "Online/Online_Context.h"
#include "System/Command_Line_Options.h"
#include "Util/Task_Sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace JQZ_ORVO;

namespace {

// Runs a host and a client as two separate sets of online objects in one process, steps them by
// hand and judges the outcome by matching states, player counts and the captured log. Each machine
// has its own online context, made current through a scope around its updates and the calls that
// start online work. The fixture puts both machines on one rendezvous folder, and Meet brings them
// into one lobby, where several tests begin. Tests without the fixture cover the seed arithmetic,
// parameter limits, failed creates and command-line invitations, and one fixture test joins a host
// in a child process.
constexpr float Matching_Step = 1.0f / 60.0f;

// One user: its online context, network, system events and matching.
struct Matching_Machine {
    // Members are declared in order of dependence: the later ones are built under the context or
    // hold raw pointers to earlier ones, so destruction in reverse order keeps those pointers
    // valid.
    std::unique_ptr<Online_Context> m_context;
    std::unique_ptr<Network_Impl> m_network;
    std::unique_ptr<Network_Event_Link> m_event_link;
    std::unique_ptr<Event_Manager> m_events;
    std::unique_ptr<Online_Matching_Steam> m_matching;

    // Makes the context current first, since everything after it is constructed under it. The
    // network and the matching refer to each other, so the matching gets the network through its
    // links and is handed back with Set_Matching once it exists.
    void Make(const Online_Config& config)
    {
        m_context = std::make_unique<Online_Context>(config);
        Online_Context_Scope scope(*m_context);
        m_network = std::make_unique<Network_Impl>();
        Matching_Links links;
        links.m_network = m_network.get();
        m_event_link = std::make_unique<Network_Event_Link>(m_network.get());
        m_events = std::make_unique<Event_Manager>(true, m_event_link.get());
        links.m_system_events = m_events.get();
        m_matching = std::make_unique<Online_Matching_Steam>(links);
        m_network->Set_Matching(m_matching.get());
    }
    // Steps one machine under its own context. The matching comes last, so it runs after the
    // network update and event dispatch of the same step. Needs a machine that was made and not
    // yet released, because the context is dereferenced unchecked.
    void Update(float dt = Matching_Step)
    {
        Online_Context_Scope scope(*m_context);
        m_network->Update(dt);
        m_events->Dispatch(dt);
        m_matching->Update(dt);
    }
    // Tears down in the reverse order of Make: the matching goes while the network it may still
    // send through exists. Returns at once when there is no context, so TearDown can call it again
    // after a test has already released the machine.
    void Release()
    {
        if (!m_context)
            return;
        Online_Context_Scope scope(*m_context);
        m_matching.reset();
        m_events.reset();
        m_event_link.reset();
        m_network.reset();
        m_context.reset();
    }
    u64 Id() const { return m_context->Get_User_Id().ConvertToUint64(); }
    // Hands raw bytes straight to the network, past the matching, so a test can send records the
    // matching itself would not build.
    void Send(u32 type, const void* data, u32 size)
    {
        Online_Context_Scope scope(*m_context);
        m_network->Send(type, data, size, true);
    }
};

// One public slot beside the host gives the two-player lobby that Meet waits for. The game values
// 1, 77 and 3 differ from one another, so a mix-up between fields shows in the comparisons.
Network_Properties Host_Properties()
{
    Network_Properties p;
    p.Set_Int(npk_user_index, 0);
    p.Set_Unsigned(npk_public_slots, 1);
    p.Set_Unsigned(npk_private_slots, 0);
    p.Set_Unsigned(npk_game_mode, 1);
    p.Set_Unsigned(npk_game_level, 77);
    p.Set_Unsigned(npk_arcade_chapter, 3);
    p.Set_Bool(npk_is_new_game, true);
    return p;
}

class Online_Matching_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = Testing::Make_Scratch_Folder("tessery-matching-");
        ASSERT_FALSE(m_root.empty());
        // Both machines get the same configuration; the shared rendezvous folder is what lets them
        // find each other, and a new scratch folder per test keeps lobbies of earlier tests out of
        // the search.
        Online_Config config;
        config.m_rendezvous_dir = m_root + "/rendezvous";
        config.m_pref_dir = m_root + "/pref/";
        m_host.Make(config);
        m_client.Make(config);
    }
    void TearDown() override
    {
        // The machines go before their folder is removed, since their contexts are configured to
        // use it.
        m_client.Release();
        m_host.Release();
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
    }
    // Steps both machines once before each look at the condition, with the fixed time step rather
    // than the clock. Neither machine may be released while this runs; tests that have ended one
    // side poll with the other's Update alone.
    bool Pump_Until(const std::function<bool()>& done)
    {
        return Testing::Poll_Until([&] {
            m_host.Update();
            m_client.Update();
            return done();
        });
    }
    // Host creates, client finds and joins: both in the lobby with two players.
    void Meet()
    {
        {
            Online_Context_Scope scope(*m_host.m_context);
            // A failed ASSERT returns from Meet alone, not from the test, which is why the callers
            // wrap Meet in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(m_host.m_matching->Create_Game(Host_Properties()));
        }
        ASSERT_TRUE(Pump_Until([&] { return m_host.m_matching->Get_State() == Online_Matching::state_lobby; }));
        Shared_Session_List_Ptr list = Shared_Session_List_Ptr::Create();
        {
            Online_Context_Scope scope(*m_client.m_context);
            Network_Properties filter;
            m_client.m_matching->Find_Game(filter, list);
        }
        // The search fills the list over later steps, so its status has to be polled before the
        // sessions are read.
        ASSERT_TRUE(Pump_Until([&] { return list->m_status == Available_Network_Session_List::status_ready; }));
        EXPECT_EQ(m_client.m_matching->Get_State(), Online_Matching::state_idle);
        ASSERT_EQ(list->m_sessions.Size(), 1u);
        // Kept in the fixture so that a test can inspect the advertised properties after Meet
        // returns.
        m_found = list->m_sessions[0];
        {
            Online_Context_Scope scope(*m_client.m_context);
            Network_Properties join;
            join.Set_Int(npk_user_index, 0);
            m_client.m_matching->Join_Game(join, m_found);
        }
        // Waits for both ends: the client being in the lobby does not by itself show that the host
        // has counted it.
        ASSERT_TRUE(Pump_Until([&] {
            return m_client.m_matching->Get_State() == Online_Matching::state_lobby &&
                   m_host.m_matching->Get_Current_Player_Cnt() == 2;
        }));
    }

    // Constructed with the fixture, before SetUp makes the machines, so it also captures what they
    // log while being built. Both machines log into it, so a count covers the two sides together.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    std::string m_root;
    Matching_Machine m_host, m_client;
    Ref_Ptr<Available_Network_Session> m_found;
    // Used by the search for the other process's lobby; Meet works with a list of its own.
    Shared_Session_List_Ptr m_list;
};

} // namespace

TEST_F(Online_Matching_Test, A_Client_Finds_And_Joins_The_Hosts_Lobby_And_Both_Learn_The_Game)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    // The lobby advertised the game: the found session carries it.
    EXPECT_EQ(m_found->m_properties.Get_Unsigned(npk_game_mode), 1u);
    EXPECT_EQ(m_found->m_properties.Get_Unsigned(npk_game_level), 77u);
    EXPECT_EQ(m_found->m_properties.Get_Unsigned(npk_arcade_chapter), 3u);
    EXPECT_EQ(m_found->m_public_slots, 1u);
    EXPECT_NE(std::string(m_found->m_name.C_Str()).find("'s Lobby"), std::string::npos);
    EXPECT_EQ(m_found->m_host.m_steam_id, m_host.Id()) << "the join names the lobby owner as the host";

    Online_Matching& host = *m_host.m_matching;
    Online_Matching& client = *m_client.m_matching;
    EXPECT_TRUE(host.Is_Session_Host());
    EXPECT_FALSE(client.Is_Session_Host());
    EXPECT_EQ(client.Get_Current_Player_Cnt(), 2u);
    EXPECT_EQ(host.Get_Client_Gamer().m_steam_id, m_client.Id());
    EXPECT_EQ(client.Get_Host_Gamer().m_steam_id, m_host.Id());
    // Compares the two sides with each other, not with a fixed name: both must hold the same name
    // for each player.
    EXPECT_STREQ(host.Get_Client_Gamer_Name(), client.Get_Client_Gamer_Name());
    EXPECT_STREQ(host.Get_Host_Gamer_Name(), client.Get_Host_Gamer_Name());
    // The host's answer carried the game parameters to the client.
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_game_mode), 1u);
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_game_level), 77u);
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_arcade_chapter), 3u);
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_is_new_game), 1u);
    // Both sides need the same seed, and it must be the one that follows from the host's lobby id.
    EXPECT_EQ(host.Get_Session_Seed(), client.Get_Session_Seed());
    EXPECT_EQ(host.Get_Session_Seed(), Online_Matching_Steam::Session_Seed_Of(host.Get_Lobby_Id().ConvertToUint64()));
    EXPECT_EQ(m_log->Count("Online_Matching: Sent join response."), 1);

    // The client leaves: the host hears the goodbye and plays alone, the client ends idle.
    {
        Online_Context_Scope scope(*m_client.m_context);
        client.Close_Game();
    }
    // Waits for two separate effects of one Close_Game: the host dropping to one player and the
    // client getting back to idle.
    ASSERT_TRUE(Pump_Until([&] {
        return host.Get_Current_Player_Cnt() == 1 && client.Get_State() == Online_Matching::state_idle;
    }));
    EXPECT_FALSE(host.Is_Remote_Disconnected()) << "a goodbye is a leave, not a lost connection";
    // The capture covers both machines, so a count of one also shows that the host sent no goodbye
    // in return.
    EXPECT_EQ(m_log->Count("Received goodbye message from"), 1);
    EXPECT_FALSE(m_client.m_matching->Get_Lobby_Id().IsValid());
}

TEST_F(Online_Matching_Test, Forged_Joins_And_Goodbyes_Move_Nothing)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    Online_Matching& host = *m_host.m_matching;
    Online_Matching& client = *m_client.m_matching;
    // Copied into a string, so the later checks compare text with what the name was before the
    // forgeries.
    const std::string client_name = host.Get_Client_Gamer_Name();

    struct Row {
        const char* what;
        bool to_host;
        u32 type;
        std::vector<u8> bytes;
    };
    Network_Wire::Join_Message join;
    std::snprintf(join.m_name, sizeof join.m_name, "%s", "Mallory");
    // Takes the message by value, so setting the id leaves the shared template unchanged for the
    // next row.
    auto encode = [](Network_Wire::Join_Message m, u64 id) {
        m.m_steam_id = id;
        u8 bytes[Network_Wire::Join_Size];
        m.Encode(bytes);
        return std::vector<u8>(bytes, bytes + sizeof bytes);
    };
    // Carries the client's real id, so the unterminated name is left as the reason for refusal.
    // The 32 bytes overwritten are the whole name field.
    std::vector<u8> no_nul = encode(join, m_client.Id());
    std::fill(no_nul.begin(), no_nul.begin() + 32, 'A');
    std::vector<u8> short_join = encode(join, m_client.Id());
    short_join.pop_back();
    const Row rows[] = {
        {"a join naming a stranger", true, Network_Wire::type_join, encode(join, m_client.Id() + 1000)},
        {"a join naming the host itself", true, Network_Wire::type_join, encode(join, m_host.Id())},
        {"a join whose name has no end", true, Network_Wire::type_join, no_nul},
        {"a join one byte short", true, Network_Wire::type_join, short_join},
        {"a join answer to a client already in the lobby", false, Network_Wire::type_join, encode(join, m_host.Id())},
        {"a goodbye one byte short", true, Network_Wire::type_goodbye, std::vector<u8>(31, 0)},
        {"a goodbye whose name has no end", true, Network_Wire::type_goodbye, std::vector<u8>(32, 'B')},
    };
    for (const Row& row : rows) {
        Matching_Machine& from = row.to_host ? m_client : m_host;
        from.Send(row.type, row.bytes.data(), static_cast<u32>(row.bytes.size()));
        // Nothing is expected to happen, so there is no condition to poll for; twenty steps of
        // 1/60, a third of a second of stepped time, give the record its chance to arrive and act.
        for (int i = 0; i < 20; ++i) {
            m_host.Update();
            m_client.Update();
        }
        // The rows share one lobby, so the whole state is checked again after each; the row's text
        // tells which forgery changed it.
        EXPECT_EQ(host.Get_Current_Player_Cnt(), 2u) << row.what;
        EXPECT_EQ(client.Get_Current_Player_Cnt(), 2u) << row.what;
        EXPECT_EQ(host.Get_Client_Gamer_Name(), client_name) << row.what;
        EXPECT_EQ(host.Get_Client_Gamer().m_steam_id, m_client.Id()) << row.what;
        EXPECT_EQ(client.Get_Host_Gamer().m_steam_id, m_host.Id()) << row.what;
        EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_game_mode), 1u) << row.what;
    }
    // The goodbye's name is not what picks who leaves: only the partner's packets arrive, so the
    // partner leaves whatever name it gives.
    Network_Wire::Goodbye_Message goodbye;
    std::snprintf(goodbye.m_name, sizeof goodbye.m_name, "%s", "Nobody");
    u8 bytes[Network_Wire::Goodbye_Size];
    goodbye.Encode(bytes);
    // Sent past the client's matching, which has not been told to leave; just the host's reaction
    // is checked.
    m_client.Send(Network_Wire::type_goodbye, bytes, sizeof bytes);
    ASSERT_TRUE(Pump_Until([&] { return host.Get_Current_Player_Cnt() == 1; }));
    EXPECT_EQ(host.Get_Host_Gamer().m_steam_id, m_host.Id()) << "the host keeps its own record";
}

TEST_F(Online_Matching_Test, A_Host_That_Leaves_The_Lobby_Before_Its_Goodbye_Arrives_Is_Heard_Leaving)
{
    ASSERT_NO_FATAL_FAILURE(Meet());
    Online_Matching& host = *m_host.m_matching;
    Online_Matching& client = *m_client.m_matching;
    // The host quits: its goodbye is on its way while it leaves the lobby, before the client reads
    // either.
    {
        Online_Context_Scope scope(*m_host.m_context);
        host.Close_Game();
    }
    // Steps the host alone until it is idle. Pump_Until would also step the client, which could
    // then read the goodbye before the host had left the lobby.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_host.Update();
        return host.Get_State() == Online_Matching::state_idle;
    }));
    // Now the client alone is stepped, and it meets the goodbye and the departure together. It has
    // to count the host as having left, not as a lost connection.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_client.Update();
        return client.Get_Current_Player_Cnt() == 1;
    }));
    EXPECT_FALSE(client.Is_Remote_Disconnected()) << "the host said goodbye";
    EXPECT_EQ(m_log->Count("goodbye ignored"), 0);
}

// Either side's program ends in the lobby (its matching goes with the game): the partner hears its
// goodbye and leaves at once, without a connection test.
TEST_F(Online_Matching_Test, A_Program_That_Ends_In_The_Lobby_Says_Goodbye_To_Its_Partner)
{
    for (const bool host_ends : {true, false}) {
        SCOPED_TRACE(host_ends ? "the host ends" : "the client ends");
        // The first round leaves the host released, so the second builds both machines again on
        // the same folder. Releasing the host a second time does nothing.
        if (!host_ends) {
            m_client.Release();
            m_host.Release();
            Online_Config config;
            config.m_rendezvous_dir = m_root + "/rendezvous";
            config.m_pref_dir = m_root + "/pref/";
            m_host.Make(config);
            m_client.Make(config);
        }
        ASSERT_NO_FATAL_FAILURE(Meet());
        // Baselines taken after Meet, because the capture runs through both rounds: the second
        // round's goodbye adds to the first one's.
        const int goodbyes = m_log->Count("Received goodbye message from");
        const int tests = m_log->Count("Connection test started");
        Matching_Machine& ender = host_ends ? m_host : m_client;
        Matching_Machine& partner = host_ends ? m_client : m_host;
        // Close_Game is not called, so the goodbye has to go out while the machine is being torn
        // down.
        ender.Release();
        // Steps the partner alone; the ender has no context left, and its Update would dereference
        // null.
        ASSERT_TRUE(Testing::Poll_Until([&] {
            partner.Update();
            return partner.m_matching->Get_Current_Player_Cnt() == 1;
        }));
        EXPECT_EQ(m_log->Count("Received goodbye message from"), goodbyes + 1);
        EXPECT_EQ(m_log->Count("Connection test started"), tests) << "the partner tested the connection";
        EXPECT_FALSE(partner.m_matching->Is_Remote_Disconnected());
    }
}

TEST_F(Online_Matching_Test, Each_Hosted_Session_Is_Seeded_By_Its_Own_Lobby)
{
    // Sessions one after another, as one program hosts them: each seed is the current lobby's,
    // not one kept from the last.
    Online_Matching& host = *m_host.m_matching;
    // Keeps all earlier lobby ids, so the third session is compared with the first as well as the
    // second.
    std::vector<u64> lobbies;
    for (int session = 0; session < 3; ++session) {
        {
            Online_Context_Scope scope(*m_host.m_context);
            ASSERT_TRUE(host.Create_Game(Host_Properties()));
        }
        ASSERT_TRUE(Pump_Until([&] { return host.Get_State() == Online_Matching::state_lobby; }));
        const u64 lobby = host.Get_Lobby_Id().ConvertToUint64();
        EXPECT_EQ(host.Get_Session_Seed(), Online_Matching_Steam::Session_Seed_Of(lobby)) << session;
        for (u64 earlier : lobbies)
            EXPECT_NE(earlier, lobby) << "a new lobby for every session";
        lobbies.push_back(lobby);
        {
            Online_Context_Scope scope(*m_host.m_context);
            host.Close_Game();
        }
        // The same matching object hosts all three sessions, so it must be idle again before the
        // next Create_Game.
        ASSERT_TRUE(Pump_Until([&] { return host.Get_State() == Online_Matching::state_idle; }));
    }
}

// With q = id / (2^32 - 1), the seed is the low 32 bits of id + q. That equals the id's remainder
// on division by 2^32 - 1, so 0xFFFFFFFF cannot come out. For 0x01860000086C4A04, q is 0x01860000
// and 0x086C4A04 + 0x01860000 gives 0x09F24A04.
TEST(Online_Matching_Seed, Is_The_Lobby_Ids_Low_Word_Plus_The_Id_Over_Two_To_The_32_Less_One)
{
    // The rows sit where a shortcut would go wrong: taking the high word as the quotient gives 0
    // for 0xFFFFFFFF, where the division gives 1, and 0x01860001 for 0x01860001FFFFFFF0, where it
    // gives 0x01860002.
    const struct {
        u64 lobby;
        u32 seed;
    } rows[] = {
        {0x0000000000000000ull, 0x00000000u},
        {0x00000000FFFFFFFEull, 0xFFFFFFFEu}, // quotient 0
        {0x00000000FFFFFFFFull, 0x00000000u}, // quotient 1: the sum wraps
        {0x0000000100000000ull, 0x00000001u}, // low word 0, quotient 1
        {0x01860000086C4A04ull, 0x09F24A04u}, // a lobby id: quotient 0x01860000 (the division truncates)
        {0x0186000100000000ull, 0x01860001u},
        {0x01860001FFFFFFF0ull, 0x0185FFF2u}, // low word 0xFFFFFFF0 plus 0x01860002 wraps
        {0xFFFFFFFF00000000ull, 0x00000000u}, // quotient 2^32: only its low word counts
        {0xFFFFFFFFFFFFFFFFull, 0x00000000u}, // 0xFFFFFFFF plus 0x100000001
    };
    for (const auto& row : rows)
        EXPECT_EQ(Online_Matching_Steam::Session_Seed_Of(row.lobby), row.seed) << std::hex << row.lobby;
}

// The limits are tested from both sides: mode 2 passes and 3 does not, flag 1 passes and 2 does
// not, chapter 5 passes and 6 does not. The values 0xFFFFFFFF and 0x80000000 would be negative as
// signed numbers and slip under an upper limit, so they must be compared unsigned.
TEST(Online_Matching_Parameters, Only_Known_Modes_Flags_And_Chapters_Pass)
{
    const struct {
        u32 mode, new_game, chapter;
        bool valid;
    } rows[] = {
        {0, 0, 0, true}, {2, 1, 5, true}, {3, 0, 0, false}, {0xFFFFFFFF, 0, 0, false},
        {0, 2, 0, false}, {0, 0, 6, false}, {1, 1, 0x80000000, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Online_Matching::Are_Game_Parameters_Valid(r.mode, r.new_game, r.chapter), r.valid)
            << r.mode << " " << r.new_game << " " << r.chapter;
}

namespace {

// A back end whose lobby never answers.
class Silent_Task : public Basic_Task {
public:
    // Sets the state after the base class's Start, so running is the state that stands when Start
    // returns.
    void Start() override
    {
        Basic_Task::Start();
        Set_State(state_running);
    }
    // Does nothing, so the task does not finish by itself; the create can end by time-out or
    // cancellation.
    void Update(float) override {}
};

// Replaces the back end's create step alone; states, time-outs and errors are those of
// Online_Matching, which is what the test is about.
class Silent_Matching : public Online_Matching {
public:
    explicit Silent_Matching(const Matching_Links& links) : Online_Matching(links) {}

protected:
    void On_Create_Game(Task_Sequence& task, const Network_Properties&) override { task.Add_Task(new Silent_Task); }
};

} // namespace

TEST(Online_Matching_Create, A_Create_That_Times_Out_Or_Is_Cancelled_Ends_Idle_With_An_Error)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    // The log capture lives outside this loop, so the count checked at its end is 1 after the
    // timed-out round and 2 after the cancelled one.
    for (const bool cancel : {false, true}) {
        // Declared before the matching that links to it, so it is destroyed after it.
        Network_Impl network;
        Matching_Links links;
        links.m_network = &network;
        Silent_Matching matching(links);
        // The test does not call matching.Update: the create has to run its course through
        // network.Update, which reaches the matching by this pointer.
        network.Set_Matching(&matching);
        Network_Properties properties = Host_Properties();
        Ref_Ptr<Task_Sequence> task = matching.Create_Game(properties);
        ASSERT_TRUE(task);
        // Five steps of 1/60, under a tenth of a second, bring the create into its waiting state
        // without coming near the time-out.
        for (int i = 0; i < 5; ++i)
            network.Update(Matching_Step);
        ASSERT_EQ(matching.Get_State(), Online_Matching::state_creating);
        if (cancel)
            task->Cancel();
        // Steps of a whole second pass the time-out quickly. The loop stops as soon as the state
        // changes, and the limit of 40 makes a create that hangs fail below rather than loop
        // forever.
        for (int i = 0; i < 40 && matching.Get_State() == Online_Matching::state_creating; ++i)
            network.Update(1.0f);
        EXPECT_EQ(matching.Get_State(), Online_Matching::state_idle) << "cancel " << cancel;
        Network_Error error;
        matching.Get_Error(error);
        // The two endings must stay distinguishable: create_end for a cancel, timeout for silence.
        EXPECT_EQ(error.Get_Code(), cancel ? s32(Network_Error::create_end) : s32(Network_Error::timeout));
        // The create was given user index 0, so -1 shows the host record was reset.
        EXPECT_EQ(matching.Get_Host_Gamer().m_user_index, -1) << "no half-made session is left";
        // The queue goes on: a later operation still runs.
        matching.Start_Game();
        // Start_Game does not fit the idle state. Its complaint in the log is the proof wanted
        // here: the task was reached, so the ended create does not block the queue.
        network.Update(Matching_Step);
        network.Update(Matching_Step);
        EXPECT_EQ(log->Count("Incorrect state on start task entry."), cancel ? 2 : 1);
    }
}

TEST(Online_Matching_Invitation, Connect_Lobby_Becomes_An_Invitation_Only_For_A_Lobby_Id)
{
    const struct {
        const char* id;
        bool invited;
    } rows[] = {
        {"109775241058468612", true}, // the lobby kind, account 0x086C4A04
        {"12345", false},
        {"76561197960265728", false}, // a user's id
        {"109775240917155840", false}, // the lobby kind with no account part
    };
    for (const auto& r : rows) {
        // The options outlive a loop turn, so without this reset an earlier row's lobby id could
        // still be set for the next row.
        Reset_Command_Line_Option_Values();
        // The option and its value are parsed as two separate arguments, so the id belongs to the
        // word before it.
        Get_Command_Line_Options()->Parse_Arg("+connect_lobby");
        Get_Command_Line_Options()->Parse_Arg(r.id);
        // Built after the options are parsed, and checked without an update, so the constructor
        // has to pick up the invitation.
        Online_Matching_Steam matching;
        EXPECT_EQ(matching.Get_Invite_Status() == Online_Matching::invite_status_pending, r.invited) << r.id;
        EXPECT_EQ(matching.Is_Invite_Accepted(), r.invited) << r.id;
        if (r.invited) {
            bool invited = false;
            // Checks both that the key is present and that its value is true; a missing key would
            // leave the local at false.
            EXPECT_TRUE(matching.Get_Invite()->m_properties.Try_Get_Bool(npk_invited, invited) && invited);
            EXPECT_EQ(matching.Get_Invite()->m_sort_key, -1.0f);
        }
    }
    // Leaves no lobby id behind for later tests in this process, whose matchings would otherwise
    // start with an invitation.
    Reset_Command_Line_Option_Values();
}

TEST_F(Online_Matching_Test, A_Client_Joins_A_Host_In_Another_Process)
{
    // This process's host side stays out of it: the lobby to find is the other process's.
    m_host.Release();
    const std::vector<std::string> words =
        Testing::Child_Command(MATCHING_PEER, {m_root + "/rendezvous", m_root + "/pref/"});
    std::vector<char*> argv;
    // posix_spawn takes pointers to non-const characters, so argv points into this copy. The
    // strings must stay alive and unchanged until the spawn.
    std::vector<std::string> storage = words;
    for (std::string& word : storage)
        argv.push_back(word.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] serves as the program's path, since posix_spawn does not search PATH. The pid may be
    // used only once this has succeeded.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = -1;
    // With WNOHANG, waitpid returns 0 while the child runs. The call that sees the end also reaps
    // the child, and later calls return -1, so this is true just once; status keeps the result.
    auto exited = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
    // The other process lives by the clock: so do this side's steps, or its time-outs would run
    // many times faster than the peer it waits on.
    Real_Time_Step clock;
    auto pump = [&](const std::function<bool()>& done) {
        // Polls with a limit of 240000 ms, four minutes, because a separate program has to start
        // up and run in real time.
        return Testing::Poll_Until(
            [&] {
                m_client.Update(clock.Next());
                return done();
            },
            std::chrono::milliseconds(240000));
    };

    // Search until the other process's lobby shows up.
    Online_Matching& client = *m_client.m_matching;
    Ref_Ptr<Available_Network_Session> found;
    ASSERT_TRUE(pump([&] {
        // A search is still under way; wait for it rather than start another on top.
        if (client.Get_State() != Online_Matching::state_idle)
            return false;
        // The list is null before the first search. A finished search with no sessions falls
        // through to a new one, as the other process may not have made its lobby yet.
        if (m_list.Get() != nullptr && m_list->m_status == Available_Network_Session_List::status_ready &&
            m_list->m_sessions.Size() > 0) {
            found = m_list->m_sessions[0];
            return true;
        }
        // Ends the wait early if the peer has gone; found is then still null, and the assertion
        // after the loop reports the status.
        if (exited())
            return true;
        Online_Context_Scope scope(*m_client.m_context);
        m_list = Shared_Session_List_Ptr::Create();
        client.Find_Game(Network_Properties(), m_list);
        return false;
    }));
    ASSERT_TRUE(found) << "the peer process ended first, status " << status;
    {
        Online_Context_Scope scope(*m_client.m_context);
        Network_Properties join;
        join.Set_Int(npk_user_index, 0);
        client.Join_Game(join, found);
    }
    ASSERT_TRUE(pump([&] { return client.Get_State() == Online_Matching::state_lobby || exited(); }));
    // The wait above also ends when the peer exits, so the state has to be checked separately.
    ASSERT_EQ(client.Get_State(), u32(Online_Matching::state_lobby));
    EXPECT_EQ(client.Get_Current_Player_Cnt(), 2u);
    // The values 2, 4242, 1 and 0 all differ from Host_Properties, so they must have come from the
    // other process.
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_game_mode), 2u);
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_game_level), 4242u);
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_arcade_chapter), 1u);
    EXPECT_EQ(client.Get_Session_Properties().Get_Unsigned(npk_is_new_game), 0u);
    {
        Online_Context_Scope scope(*m_client.m_context);
        client.Close_Game();
    }
    ASSERT_TRUE(pump(exited));
    // False if a signal ended the child; WEXITSTATUS has meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the host saw the client join and leave with a goodbye";
}

namespace {

// Waits for one lobby creation. m_lobby is 0 until the answer comes, 1 if the creation failed and
// the lobby's id otherwise. The object must stay alive until the answer, because the call result
// calls back into it.
struct Lobby_Maker {
    CCallResult<Lobby_Maker, LobbyCreated_t> m_created;
    u64 m_lobby = 0;
    void On_Created(LobbyCreated_t* r, bool) { m_lobby = r->m_result == Online_Result_OK ? r->m_lobby : 1; }
};

} // namespace

TEST_F(Online_Matching_Test, Only_The_Lobbies_A_Search_Asked_About_Count_Against_It)
{
    // The other user's lobbies: one listed without a name, one private with a name.
    CSteamID unnamed, decoy;
    for (const Lobby_Type type : {Lobby_Type_Public, Lobby_Type_Private}) {
        Lobby_Maker maker;
        {
            Online_Context_Scope scope(*m_host.m_context);
            // Creates the lobby directly, not through the matching, so it carries none of the data
            // the matching would set. The call must be made under the host's context for the host
            // to own the lobby.
            maker.m_created.Set(SteamMatchmaking()->CreateLobby(type, 2), &maker, &Lobby_Maker::On_Created);
        }
        ASSERT_TRUE(Pump_Until([&] { return maker.m_lobby != 0; }));
        // Tells the failure marker from a real id, since the wait above ends on either.
        ASSERT_NE(maker.m_lobby, 1u);
        (type == Lobby_Type_Public ? unnamed : decoy) = CSteamID(maker.m_lobby);
    }
    {
        // Lobby data can be set by the lobby's owner alone, hence the host's context.
        Online_Context_Scope scope(*m_host.m_context);
        ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(decoy, "name", "Decoy"));
    }
    Shared_Session_List_Ptr list = Shared_Session_List_Ptr::Create();
    {
        Online_Context_Scope scope(*m_client.m_context);
        m_client.m_matching->Find_Game(Network_Properties(), list);
    }
    // Some other part of the program keeps asking for the decoy's data while the search runs.
    ASSERT_TRUE(Pump_Until([&] {
        Online_Context_Scope scope(*m_client.m_context);
        // Asked again on every step, so answers about the decoy keep reaching the client during
        // its search. The search must not take them for answers about lobbies it listed itself, or
        // it could finish early or report the decoy as a session.
        SteamMatchmaking()->RequestLobbyData(decoy);
        return list->m_status == Available_Network_Session_List::status_ready;
    }));
    EXPECT_EQ(list->m_sessions.Size(), 0u) << "neither the unnamed lobby nor the decoy is a session";
    // The unnamed lobby is public, so the search lists it and then drops it for its lack of data,
    // which is logged once.
    EXPECT_EQ(m_log->Count("lobbies without data"), 1);
}
