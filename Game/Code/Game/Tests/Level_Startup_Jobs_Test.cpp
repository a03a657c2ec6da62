// The world state a host hands its co-op partner when a level starts: the client takes the host's,
// refuses forged ones and waits for the job's turn.
#include "Core/Log_Capture.h"
#include "Game/Game_Save_Data.h"
#include "Game/Level_Startup_Jobs.h"
#include "Loopback_Network.h"

#include <gtest/gtest.h>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Checks the job that passes a host's save data to its co-op partner, with the two jobs joined by
// loopback networks. Data is compared through its written image, byte by byte, so a change in any
// saved part shows. The tests send a real world state, then images that were damaged in one way
// each, then records that come before the job has started or to the host. Forged images are
// delivered straight into the client's network, without a host job.
constexpr float Jobs_Step = 1.0f / 60.0f;

// The image serves both as the yardstick for equal data and as the record itself: tests deliver
// these bytes as a world state.
std::vector<u8> Jobs_Image_Of(Save_Game_Data& data)
{
    Byte_Array bytes;
    data.Write_Image(bytes);
    return std::vector<u8>(bytes.Begin(), bytes.End());
}

} // namespace

namespace {

class World_State_Test : public ::testing::Test {
protected:
    World_State_Test()
    {
        Loopback_Network::Connect(m_host_net, m_client_net);
        Create_Save_Game_Data(m_host_data);
        Create_Save_Game_Data(m_host_target);
        Create_Save_Game_Data(m_client_data);
        Player_Progress progress = Player_Progress::Make_Default();
        // One progress byte and the checkpoint make the host's data differ from the client's fresh
        // data; if they were equal, a transfer that did nothing would pass.
        progress.m_bytes[50] = 9;
        m_host_data->Get_Player_Progress_1().Set(progress);
        m_host_data->Get_Last_Checkpoint().Set(Saved_Location{{77, 5}});
        // Taken before any job runs, as the state that a refused record must leave in place.
        m_client_before = Jobs_Image_Of(*m_client_data);
    }

    // The client starts first and is waiting when the host sends. The host sends and finishes
    // within Start, so it needs no tick; the client's network then delivers the record, and its
    // tick completes the job.
    void Run_Pair(Job_Serialize_World_State& host, Job_Serialize_World_State& client)
    {
        client.Start();
        host.Start();
        m_client_net.Update(Jobs_Step);
        client.Tick(Jobs_Step);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Fixed_Online_Matching m_matching{2};
    Loopback_Network m_host_net{false};
    Loopback_Network m_client_net{true};
    Ref_Ptr<Save_Game_Data> m_host_data;
    Ref_Ptr<Save_Game_Data> m_host_target;
    Ref_Ptr<Save_Game_Data> m_client_data;
    std::vector<u8> m_client_before;
};

} // namespace

TEST_F(World_State_Test, Client_Receives_The_Hosts_World_State)
{
    Ref_Ptr<Job_Serialize_World_State> host(new Job_Serialize_World_State(m_host_data, m_host_target, &m_host_net));
    Ref_Ptr<Job_Serialize_World_State> client(
        new Job_Serialize_World_State(m_client_data, m_client_data, &m_client_net));
    Run_Pair(*host, *client);
    EXPECT_EQ(host->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(client->Get_State(), Basic_Task::state_succeeded);
    ASSERT_EQ(m_host_net.m_sent.size(), 1u);
    EXPECT_EQ(m_host_net.m_sent[0].m_type, World_State_NLID);
    EXPECT_TRUE(m_host_net.m_sent[0].m_reliable);
    EXPECT_EQ(Jobs_Image_Of(*m_client_data), Jobs_Image_Of(*m_host_data));
    // The host's target takes the state as well, straight from its source, since the one message
    // sent went to the client.
    EXPECT_EQ(Jobs_Image_Of(*m_host_target), Jobs_Image_Of(*m_host_data));
}

TEST_F(World_State_Test, Forged_World_States_Are_Refused_And_Change_Nothing)
{
    // The damaged images start from one that is accepted, so that the refusal can be put down to
    // the single change.
    const std::vector<u8> good = Jobs_Image_Of(*m_host_data);
    std::vector<u8> bad_magic = good;
    bad_magic[0] ^= 0xFF;
    std::vector<u8> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<u8> grown = good;
    // A single byte left over after a complete image is enough for refusal.
    grown.push_back(0);
    std::vector<u8> huge_count = good;
    // Bytes 4 to 7 become FF FF FF 7F, which read in little-endian order is 0x7FFFFFFF, far more
    // elements than the image can hold.
    huge_count[4] = 0xFF;
    huge_count[5] = 0xFF;
    huge_count[6] = 0xFF;
    huge_count[7] = 0x7F;
    std::vector<u8> too_many_keys;
    {
        Ref_Ptr<Save_Game_Data> forged;
        Create_Save_Game_Data(forged);
        Entity_Variables variables;
        const u32 count = Entity_Variables_Max_Entries + 1;
        // The count lies behind the room for all entries, at 12 bytes an entry. It is written
        // straight into the object's bytes, one above the limit, while the image around it stays
        // well formed.
        std::memcpy(reinterpret_cast<u8*>(&variables) + Entity_Variables_Max_Entries * 12, &count, 4);
        forged->Get_Entity_Variables().Set(variables);
        too_many_keys = Jobs_Image_Of(*forged);
    }
    std::vector<u8> bad_state;
    {
        Ref_Ptr<Save_Game_Data> forged;
        Create_Save_Game_Data(forged);
        Entity_Variables variables;
        const u32 state = 3;
        // The state word follows the 4-byte count, hence the + 4. A value of 3 must be refused.
        std::memcpy(reinterpret_cast<u8*>(&variables) + Entity_Variables_Max_Entries * 12 + 4, &state, 4);
        forged->Get_Entity_Variables().Set(variables);
        bad_state = Jobs_Image_Of(*forged);
    }
    std::vector<u8> unsorted_keys;
    {
        Ref_Ptr<Save_Game_Data> forged;
        Create_Save_Game_Data(forged);
        Entity_Variables variables;
        // The first four words are two keys of 8 bytes, the fifth is the count of 2. The second
        // word of a key decides the order first, so (1, 2) before (5, 1) is wrong although 1 is
        // less than 5.
        const u32 words[5] = {1, 2, 5, 1, 2}; // keys (1, 2) then (5, 1): item 2 before item 1
        std::memcpy(reinterpret_cast<u8*>(&variables), words, 16);
        std::memcpy(reinterpret_cast<u8*>(&variables) + Entity_Variables_Max_Entries * 12, &words[4], 4);
        forged->Get_Entity_Variables().Set(variables);
        unsorted_keys = Jobs_Image_Of(*forged);
    }
    const struct {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"entity variable count", too_many_keys}, {"entity variable state", bad_state},
        {"entity variable keys out of order", unsorted_keys},
        {"bad magic", bad_magic}, {"truncated", truncated}, {"one byte more", grown},
        {"element count", huge_count}, {"empty", {}},
    };
    // A new job is made for each case but the client's data is shared, so damage done by one
    // record would show up in the following cases too.
    for (const auto& c : cases) {
        Ref_Ptr<Job_Serialize_World_State> client(
            new Job_Serialize_World_State(m_client_data, m_client_data, &m_client_net));
        client->Start();
        m_client_net.Deliver(World_State_NLID, c.bytes.data(), static_cast<u32>(c.bytes.size()));
        client->Tick(Jobs_Step);
        EXPECT_EQ(client->Get_State(), Basic_Task::state_failed) << c.what;
        // Failing is not enough: a record must be checked in full before any of it is stored.
        EXPECT_EQ(Jobs_Image_Of(*m_client_data), m_client_before) << c.what;
    }
}

TEST_F(World_State_Test, Early_World_State_Waits_For_The_Jobs_Turn_And_The_Host_Takes_None)
{
    const std::vector<u8> good = Jobs_Image_Of(*m_host_data);
    // Differs from the host's image, so the client's data shows at the end which of the two
    // records was used.
    const std::vector<u8> other = m_client_before;
    // The host got there first: the client holds the first record until its job starts, and a
    // second one is not taken.
    Ref_Ptr<Job_Serialize_World_State> client(
        new Job_Serialize_World_State(m_client_data, m_client_data, &m_client_net));
    // The job exists but has not been started; it accepts a record from its construction on and
    // must not apply it yet.
    m_client_net.Deliver(World_State_NLID, good.data(), static_cast<u32>(good.size()));
    m_client_net.Deliver(World_State_NLID, other.data(), static_cast<u32>(other.size()));
    EXPECT_EQ(client->Get_State(), Basic_Task::state_new);
    EXPECT_EQ(Jobs_Image_Of(*m_client_data), m_client_before);
    client->Start();
    // Start finds the held record and finishes at once, without a tick or a network update.
    EXPECT_EQ(client->Get_State(), Basic_Task::state_succeeded);
    EXPECT_EQ(Jobs_Image_Of(*m_client_data), good);
    // The host never takes one.
    Ref_Ptr<Job_Serialize_World_State> host(new Job_Serialize_World_State(m_host_data, m_host_target, &m_host_net));
    host->Start();
    // Delivered after the host has filled its target. If the host took it, the target would go
    // back to the fresh data.
    m_host_net.Deliver(World_State_NLID, other.data(), static_cast<u32>(other.size()));
    EXPECT_EQ(Jobs_Image_Of(*m_host_target), good);
}
