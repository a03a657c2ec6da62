// Tests of the level start-up handshakes between two machines in one process: each has its own
// loopback network and system event manager, joined to the other's.
#include "Core/Log_Capture.h"
#include "Events/Event_Manager.h"
#include "Game/Level_Startup_Jobs.h"
#include "Loopback_Network.h"
#include "Network/Network_Event_Link.h"
#include "Util/Task_Sequence.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Runs the host's and the client's start-up queues against each other in one process and checks in
// which order the levels are destroyed and initialised. A Machine bundles a loopback network, an
// event manager, synchronizers and save data; Build makes the queue and starts it, and Run_Step
// moves everything on by one fixed step. Both machines write to one journal, so its order shows
// how their work interleaved. The tests cover the normal run, notifies that come too early and a
// partner that never starts.
constexpr float Handshake_Step = 1.0f / 60.0f;

// Writes what each machine did to its level into one shared journal.
class Journal_Level : public Level_Owner {
public:
    Journal_Level(const char* name, std::vector<std::string>& journal) : m_name(name), m_journal(journal) {}
    void Destroy_Level_For_Startup() override { m_journal.push_back(m_name + " destroy"); }
    void Initialize_Level_Entities() override { m_journal.push_back(m_name + " init"); }

private:
    std::string m_name;
    // A reference, not a copy: both levels write to the same vector, which must outlive them.
    std::vector<std::string>& m_journal;
};

struct Machine {
    // Links takes the addresses of the network and the event manager while the members are still
    // being set up, so both must stay declared before the synchronizers.
    Machine(bool client, const char* name, std::vector<std::string>& journal, Online_Matching& matching)
        : m_network(client), m_events(true, &m_network, &matching), m_level(name, journal),
          m_synchronizers(Links(matching), false)
    {
        Create_Save_Game_Data(m_data);
        m_links.m_network = &m_network;
        m_links.m_system_events = &m_events;
        m_links.m_synchronizers = &m_synchronizers;
    }
    Synchronizer_Links Links(Online_Matching& matching)
    {
        Synchronizer_Links links;
        links.m_events = &m_events;
        links.m_network = &m_network;
        links.m_matching = &matching;
        // The clock stands still and reads the same on both machines, so nothing here depends on
        // real time.
        links.m_clock = [] { return 100.0f; };
        return links;
    }
    // The queue's handshake part, in the game's order.
    void Build()
    {
        m_sequence = Ref_Ptr<Task_Sequence>(new Task_Sequence);
        // Both machines queue the same jobs with the same sync numbers. The syncs 2, 3 and 4 stand
        // between the phases, so that neither side starts the next phase while its partner is
        // still in the last one.
        m_sequence->Add_Task(new Job_Destroy_Level(m_level, m_links));
        m_sequence->Add_Task(new Job_Sync(2, m_links));
        // Source and target are the same data: the host sends its own, and the client's is
        // overwritten by what arrives.
        m_sequence->Add_Task(new Job_Serialize_World_State(m_data, m_data, &m_network));
        m_sequence->Add_Task(new Job_Sync(3, m_links));
        m_sequence->Add_Task(new Job_Level_Init(m_level, m_links));
        m_sequence->Add_Task(new Job_Sync(4, m_links));
        m_sequence->Start();
    }
    void Run_Step()
    {
        // The network goes first and the queue last, so that a job's tick can already act on what
        // arrived in this step.
        m_network.Update(Handshake_Step);
        m_events.Dispatch(Handshake_Step);
        m_synchronizers.Update(Handshake_Step);
        m_sequence->Tick(Handshake_Step);
    }
    // Failure and time-out count as done too, so the tests must check the state as well.
    bool Done() const { return m_sequence->Get_State() != Basic_Task::state_running; }

    Loopback_Network m_network;
    Linked_Event_Manager m_events;
    Journal_Level m_level;
    Network_Synchronizer_Manager m_synchronizers;
    Startup_Links m_links;
    Ref_Ptr<Save_Game_Data> m_data;
    Ref_Ptr<Task_Sequence> m_sequence;
};

class Handshake_Test : public ::testing::Test {
protected:
    Handshake_Test()
    {
        Loopback_Network::Connect(m_host.m_network, m_client.m_network);
        // Set on the host alone; finding 1234 and 56 on the client later proves that the world
        // state crossed over.
        Saved_Location checkpoint = {{1234, 56}};
        m_host.m_data->Get_Last_Checkpoint().Set(checkpoint);
    }
    // The guard keeps a stuck handshake from hanging the test: 2000 steps of 1/60 s are about 33
    // seconds of game time.
    bool Run_Both(int guard = 2000)
    {
        for (int i = 0; i < guard; ++i) {
            m_host.Run_Step();
            m_client.Run_Step();
            if (m_host.Done() && m_client.Done())
                return true;
        }
        return false;
    }

    // Declared first, so the capture is running before the machines are built and still there when
    // they are destroyed. The matching and the journal also come before the machines, which refer
    // to them.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Fixed_Online_Matching m_matching{2};
    std::vector<std::string> m_journal;
    Machine m_host{false, "host", m_journal, m_matching};
    Machine m_client{true, "client", m_journal, m_matching};
};

} // namespace

TEST_F(Handshake_Test, Client_Destroys_First_Gets_The_World_State_And_Initialises_After_The_Host)
{
    m_host.Build();
    m_client.Build();
    ASSERT_TRUE(Run_Both());
    EXPECT_EQ(m_host.m_sequence->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(m_client.m_sequence->Get_State(), Basic_Task::state_succeeded);
    // Comparing the whole journal also shows that each level was destroyed and initialised exactly
    // once.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"client destroy", "host destroy", "host init", "client init"}));
    EXPECT_EQ(m_client.m_data->Get_Last_Checkpoint().Get().m_words[0], 1234u);
    EXPECT_EQ(m_client.m_data->Get_Last_Checkpoint().Get().m_words[1], 56u);
    EXPECT_EQ(m_log->Count("Job_Destroy_Level: Finish 3"), 1);
    EXPECT_EQ(m_log->Count("Job_Destroy_Level: Finish 2"), 1);
    EXPECT_EQ(m_log->Count("Job_Serialize_World_State: Client received data."), 1);
}

TEST_F(Handshake_Test, Notifies_Out_Of_Step_Are_Ignored)
{
    m_host.Build();
    m_client.Build();
    // Forged before any synchronisation: "host finished" to the client, "client destroyed" and a
    // level-init to the host. None may move a job on.
    const Notify_Event done = {Startup_Notify::destroy_done};
    const Notify_Event client_destroyed = {Startup_Notify::destroy_client};
    const Notify_Event level_init = {Startup_Notify::level_init};
    // Posted locally, so a notify reaches just the machine it is posted on, as if it had come from
    // the partner.
    m_client.m_events.Post(Event_Ids::notify, &done, sizeof(done), Event_Post_Local);
    m_host.m_events.Post(Event_Ids::notify, &client_destroyed, sizeof(client_destroyed), Event_Post_Local);
    m_host.m_events.Post(Event_Ids::notify, &level_init, sizeof(level_init), Event_Post_Local);
    // Events are dispatched without a tick of the queues, so a journal entry at this point could
    // come only from a forged notify.
    m_host.m_events.Dispatch(Handshake_Step);
    m_client.m_events.Dispatch(Handshake_Step);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(m_log->Count("Job_Destroy_Level: notify"), 2);

    // The ignored notifies must leave no trace: the run still ends in the normal order.
    ASSERT_TRUE(Run_Both());
    EXPECT_EQ(m_host.m_sequence->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(m_client.m_sequence->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(m_journal, (std::vector<std::string>{"client destroy", "host destroy", "host init", "client init"}));
}

TEST_F(Handshake_Test, A_Missing_Partner_Times_The_Queue_Out)
{
    m_host.Build();
    // The client is neither built nor stepped. 60 * 31 steps are 31 seconds of game time, within
    // which the host has to give up.
    for (int i = 0; i < 60 * 31 && !m_host.Done(); ++i)
        m_host.Run_Step();
    EXPECT_EQ(m_host.m_sequence->Get_State(), Basic_Task::state_timed_out);
    // The host may not touch its level before the client has destroyed its own, so the journal
    // stays empty.
    EXPECT_TRUE(m_journal.empty());
}
