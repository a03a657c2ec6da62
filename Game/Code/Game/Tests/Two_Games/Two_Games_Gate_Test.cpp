// Two co-op games of the golem's arena in lock-step, the players standing still: the west gate the
// arena shuts as the golem wakes holds both partners in the fight, whether both stood before it as
// it shut (they are set down in the arena beside it) or only one of them did.
#include "Two_Games_Fixture.h"

#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

#include "Core/Log_Capture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace JQZ_ORVO;
using namespace Two_Games;

namespace {

// The golem's waking, on which the arena's script shuts its west gate.
constexpr u32 Golem_Awake = 0x28747036u;
constexpr float Floor_Y = -6.0f;

// A player who never touches the controls.
class Idle_Input : public Local_Sample_Source {
public:
    bool Frame_Sample(u32, u32, u32 mapping, Controller_State& out) override
    {
        Player_Input_State input;
        std::memset(&input, 0, sizeof input);
        out = Pad_State_From_Input(input, mapping);
        return true;
    }
};

class Two_Games_Gate_Test : public Two_Games_Test {
protected:
    void SetUp() override
    {
        m_host.Use_Input(m_idle[0]);
        m_client.Use_Input(m_idle[1]);
        Two_Games_Test::SetUp();
    }
    const char* Level_Name() const override { return "levels.golem_arena"; }

    // Runs both games until each has taken `step` steps, doing `act` in each between its steps
    // `step` and `step` + 1, so that both games take it at the same step.
    ::testing::AssertionResult At_Step(u32 step, const std::function<void(Machine&)>& act)
    {
        Machine* const machines[2] = {&m_host, &m_client};
        bool done[2] = {false, false};
        u32 at[2] = {0, 0};
        const auto each_frame = [&] {
            for (int i = 0; i < 2; ++i)
                if (!done[i] && machines[i]->Gameplay_Steps() >= step) {
                    Game_Context_Scope scope(machines[i]->m_context);
                    at[i] = machines[i]->Gameplay_Steps();
                    act(*machines[i]);
                    done[i] = true;
                }
        };
        if (!Run_Steps(step, each_frame) || !done[0] || !done[1])
            return ::testing::AssertionFailure() << "the lock-step stalled before step " << step;
        if (at[0] != step || at[1] != step)
            return ::testing::AssertionFailure() << "taken at steps " << at[0] << " and " << at[1];
        return ::testing::AssertionSuccess();
    }
    u32 Now() const { return std::max(m_host.Gameplay_Steps(), m_client.Gameplay_Steps()); }

    static Transition_Obj& West_Gate(Machine& machine)
    {
        Entity_Base* gate = machine.m_game->Get_Entity_Manager()->Find_Entity_By_Item_Id(
            Transition_Obj::type_id, JQZ_Core_Dec_2005::Generate_MiniMD5("portal_west"));
        EXPECT_NE(nullptr, gate);
        return *static_cast<Transition_Obj*>(gate);
    }
    // Puts player i at x on the floor, x counted from the west gate.
    static void Put(Machine& machine, u32 i, float from_gate)
    {
        const float x = West_Gate(machine).Get_Position().x + from_gate;
        machine.m_game->Get_Player_Manager()->Get_Player(i)->Teleport({x, Floor_Y + 0.5f}, true);
    }
    // Where the test puts the players, no blow of the golem's ends the game.
    static void Unhurt(Machine& machine) { machine.m_game->Get_Player_Manager()->Set_Invincible(1000.0f); }
    static void Fight_Begins(Machine& machine)
    {
        Level_Obj_Support::Post_Invoke(&machine.m_game->Get_Level_Services(), 1u, -1, 0, -1, 0, Golem_Awake);
    }
    size_t Logged(const char* part) const { return m_log->Find(part).size(); }

    // Both games took the same steps, and neither game's exchange of them failed.
    void Expect_Games_Alike()
    {
        const u32 steps = std::min(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
        for (u32 step = 1; step <= steps; ++step)
            ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
        for (Machine* machine : {&m_host, &m_client})
            EXPECT_FALSE(machine->m_game->Get_Step_Hash_Exchange()->Has_Failed());
    }

    Idle_Input m_idle[2];
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{8};
};

} // namespace

// The gate's west side is the way out: the players stand east of it, its counting box from 0.5 to
// 4.5 east of it, its strip from 0.5 to 1.5.
TEST_F(Two_Games_Gate_Test, Partners_Before_The_Gate_As_The_Fight_Begins_Are_Set_Down_In_The_Arena_And_Stay_In)
{
    ASSERT_TRUE(Both_In_Gameplay());
    const u32 start = Now() + 10;
    ASSERT_TRUE(At_Step(start, [](Machine& m) {
        Unhurt(m);
        Put(m, 0, 2.5f);
        Put(m, 1, 3.5f);
    }));
    // Both before it: it opens completely for them, ready to lead them out.
    ASSERT_TRUE(At_Step(start + 60, [](Machine& m) {
        EXPECT_EQ(Transition_Obj::state_open_completely, West_Gate(m).m_state);
        EXPECT_TRUE(West_Gate(m).Is_Triggable());
        Fight_Begins(m);
    }));
    // Half a second on: set down past the box, nobody before the gate, which has closed, locked.
    ASSERT_TRUE(At_Step(start + 90, [](Machine& m) {
        Transition_Obj& gate = West_Gate(m);
        EXPECT_EQ(Transition_Obj::state_closed, gate.m_state);
        EXPECT_EQ(0u, gate.m_flags & Transition_Obj::flag_unlocked) << "locked";
        EXPECT_EQ(0, gate.Get_Players_In_Front());
        for (u32 i = 0; i < 2; ++i)
            EXPECT_GT(m.m_game->Get_Player_Manager()->Get_Player(i)->Get_Position().x - gate.Get_Position().x, 4.5f)
                << "player " << i << " set down past the box";
        // Back before it, one of them in its strip: it stays shut.
        Put(m, 0, 1.0f);
        Put(m, 1, 2.5f);
    }));
    EXPECT_EQ(2u, Logged("they are set down beside it")) << "once in each game";
    ASSERT_TRUE(At_Step(start + 270, [](Machine& m) {
        EXPECT_EQ(Transition_Obj::state_closed, West_Gate(m).m_state);
        EXPECT_FALSE(West_Gate(m).Is_Triggable());
        EXPECT_EQ(0u, West_Gate(m).m_flags & Transition_Obj::flag_in_use);
        EXPECT_FALSE(m.m_game->Is_Transition_Active());
    }));
    EXPECT_EQ(0u, Logged("Transition triggered."));
    Expect_Games_Alike();
}

TEST_F(Two_Games_Gate_Test, A_Partner_Before_The_Gate_As_The_Fight_Begins_Cannot_Open_It_Even_When_The_Other_Comes)
{
    ASSERT_TRUE(Both_In_Gameplay());
    const u32 start = Now() + 10;
    // The host's player in the arena, the client's before the gate: a gate opens only partly for one
    // of two partners.
    ASSERT_TRUE(At_Step(start, [](Machine& m) {
        Unhurt(m);
        Put(m, 0, 8.0f);
        Put(m, 1, 2.5f);
    }));
    ASSERT_TRUE(At_Step(start + 60, [](Machine& m) {
        EXPECT_EQ(Transition_Obj::state_open_partially, West_Gate(m).m_state);
        Fight_Begins(m);
    }));
    // The other partner comes to it too, the first steps into its strip: locked, it opens no further.
    ASSERT_TRUE(At_Step(start + 120, [](Machine& m) {
        EXPECT_EQ(0u, West_Gate(m).m_flags & Transition_Obj::flag_unlocked) << "locked";
        Put(m, 0, 3.0f);
        Put(m, 1, 1.0f);
    }));
    ASSERT_TRUE(At_Step(start + 300, [](Machine& m) {
        Transition_Obj& gate = West_Gate(m);
        EXPECT_EQ(2, gate.Get_Players_In_Front());
        EXPECT_LE(gate.m_state, Transition_Obj::state_open_partially);
        EXPECT_FALSE(gate.Is_Triggable());
        EXPECT_EQ(0u, gate.m_flags & Transition_Obj::flag_in_use);
        EXPECT_FALSE(m.m_game->Is_Transition_Active());
    }));
    EXPECT_EQ(0u, Logged("they are set down beside it")) << "one partner alone is not moved";
    EXPECT_EQ(0u, Logged("Transition triggered."));
    Expect_Games_Alike();
}
