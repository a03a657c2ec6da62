// Tests of the lock-step buffer on its own: one player never waits; with two, only the partner's
// frame of a step within the window releases it, and each released step hands out both frames.
#include "Events/Event_Manager.h"
#include "Network/Controller_Buffer.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

namespace {

class Buffer_Test : public ::testing::Test {
protected:
    Buffer_Test()
    {
        Create_Event_Manager(m_system_events, true);
        Create_Event_Manager(m_game_events, false);
        Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
    }
    ~Buffer_Test() override { Set_Event_Managers(nullptr, nullptr); }

    void Arrive(u32 step, u32 player, u32 request)
    {
        Player_Input_Data_Event data = {};
        data.m_step = step;
        data.m_player = player;
        data.m_frame.m_request = request;
        m_system_events->Post(Event_Ids::player_input_data, &data, sizeof(data), Event_Post_Local);
        m_system_events->Dispatch(0.0f);
    }

    Owner_Ptr<Event_Manager> m_system_events;
    Owner_Ptr<Event_Manager> m_game_events;
};

} // namespace

TEST_F(Buffer_Test, One_Player_Never_Waits_And_Gets_An_Empty_Second_Frame)
{
    Controller_Buffer buffer(1, false);
    for (u32 step = 0; step < 3; ++step) {
        EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 0, step + 1, 0.0f), 1u);
        EXPECT_EQ(buffer.Get_Player_Frame(0).m_request, step + 1);
        EXPECT_EQ(buffer.Get_Player_Frame(1).m_request, 0u);
    }
}

TEST_F(Buffer_Test, Only_The_Partners_Frame_Of_A_Step_In_The_Window_Releases_It)
{
    struct Row {
        const char* what;
        u32 step, player, request; // a frame that arrives before the push (player 9: none)
        u32 released;              // Push_Local_Frame's answer
        u32 partner_request;       // the partner's request in the released frames
    };
    const Row rows[] = {
        {"nothing yet", 0, 9, 0, 0, 0},
        {"our own player's id is not the partner", 0, 0, 5, 0, 0},
        {"a step far ahead is dropped", 40, 1, 5, 0, 0},
        {"the partner's step 0", 0, 1, 7, 1, 7},
        {"a stale step 0 does not release step 1", 0, 1, 8, 0, 0},
        {"step 2 ahead of step 1 waits", 2, 1, 2, 0, 0},
        {"step 1", 1, 1, 1, 1, 1},
        {"step 2 was kept", 0, 9, 0, 1, 2},
    };
    // The host plays player 0: its own request travels in frame 0.
    Controller_Buffer buffer(2, false);
    for (const Row& row : rows) {
        if (row.player != 9)
            Arrive(row.step, row.player, row.request);
        EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 0, 3, 0.0f), row.released) << row.what;
        if (row.released == 1) {
            EXPECT_EQ(buffer.Get_Player_Frame(0).m_request, 3u) << row.what;
            EXPECT_EQ(buffer.Get_Player_Frame(1).m_request, row.partner_request) << row.what;
        }
    }
    EXPECT_EQ(buffer.Get_Step(), 3u);
}

TEST_F(Buffer_Test, The_Client_Plays_The_Second_Player)
{
    Controller_Buffer buffer(2, true);
    Arrive(0, 1, 4); // the client's own player: not the partner
    EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 0, 6, 0.0f), 0u);
    Arrive(0, 0, 4);
    EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 0, 9, 0.0f), 1u);
    EXPECT_EQ(buffer.Get_Player_Frame(0).m_request, 4u);
    EXPECT_EQ(buffer.Get_Player_Frame(1).m_request, 6u) << "the frame taken when the step was first held";
}
