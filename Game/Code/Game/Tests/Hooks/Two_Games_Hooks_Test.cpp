// Two co-op games of the built world in one process, host and client: what each machine's own
// player sees of a spawner that waits for the players to leave its box, and of a tutorial popup's
// pages, with the game's own answers (no hook a test installs).
#include "Two_Games_Fixture.h"

#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Tutorial_Popups.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace Two_Games;

namespace {

u32 Hook_Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Its machine's player stands still until told where to walk; the test may also hold one pad
// button down.
class Told_Input : public Local_Sample_Source {
public:
    explicit Told_Input(Machine& machine) : m_machine(machine) {}

    bool Frame_Sample(u32, u32, u32 mapping, Controller_State& out) override
    {
        Player_Input_State input;
        std::memset(&input, 0, sizeof input);
        Player_Manager* players = m_machine.m_game ? m_machine.m_game->Get_Player_Manager() : nullptr;
        const Player_Actor* player = players != nullptr ? players->Get_Local_Player() : nullptr;
        if (m_walking && player != nullptr) {
            const float dx = m_x - player->Get_Position().x;
            input.input_x = dx > 0.3f ? 1.0f : (dx < -0.3f ? -1.0f : 0.0f);
        }
        out = Pad_State_From_Input(input, mapping);
        if (m_button >= 0)
            out.values[Get_Default_Control_Button(s32(mapping), u32(m_button))] = 1.0f;
        return true;
    }
    void Walk_To(float x)
    {
        m_walking = true;
        m_x = x;
    }
    // The pad button of a game action held down (negative: none).
    s32 m_button = -1;

private:
    Machine& m_machine;
    bool m_walking = false;
    float m_x = 0.0f;
};

class Two_Games_Hooks_Test : public Two_Games_Test {
protected:
    void SetUp() override
    {
        m_host.Use_Input(m_host_input);
        m_client.Use_Input(m_client_input);
        Two_Games_Test::SetUp();
    }

    // Frames of both machines, each running at on its game once, right after its step number step
    // (so both games are changed at the same step); false when a guard of frames ran out first.
    bool Run_To_Step(u32 step, const std::function<void(Machine&)>& at = {})
    {
        bool done[2] = {false, false};
        return Run_Steps(step + 1, [&] {
            Machine* machines[2] = {&m_host, &m_client};
            for (u32 i = 0; i < 2; ++i)
                if (!done[i] && machines[i]->Gameplay_Steps() >= step) {
                    ASSERT_EQ(machines[i]->Gameplay_Steps(), step) << "a frame takes one step at most";
                    done[i] = true;
                    if (at) {
                        Game_Context_Scope scope(machines[i]->m_context);
                        at(*machines[i]);
                    }
                }
        });
    }

    // Checks each machine's tutorial popups under its context, the machine named in a failure; a
    // game whose popups are not shown is a fatal failure.
    void Check_Shown_Popups(const std::function<void(bool host, const Machine&, const Tutorial_Popups&)>& check)
    {
        for (Machine* machine : {&m_host, &m_client}) {
            const bool host = machine == &m_host;
            SCOPED_TRACE(host ? "the host's game" : "the client's game");
            Game_Context_Scope scope(machine->m_context);
            const Tutorial_Popups* popups = machine->m_game->Get_Tutorial_Popups();
            ASSERT_TRUE(popups->Is_Shown());
            check(host, *machine, *popups);
        }
    }

    // The two games took the same steps alike.
    void Expect_Equal_Hashes()
    {
        const u32 steps = std::min(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
        for (u32 step = 1; step <= steps; ++step)
            ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    }

    Told_Input m_host_input{m_host};
    Told_Input m_client_input{m_client};
};

// What one game showed of the test's spawner after one of its steps.
struct Spawner_Sample {
    u32 step;
    bool player_inside; // a player's collision box overlaps the spawner's screen box
    s32 state;
    u32 spawned;
};

} // namespace

TEST_F(Two_Games_Hooks_Test, A_Spawner_Waits_While_A_Player_Stands_In_Its_Box_And_Spawns_Once_They_Leave)
{
    ASSERT_TRUE(Both_In_Gameplay());
    // The players have landed by then; a spawner of drifters placed where the host's player stands,
    // with the overlap check it has unless a level says otherwise.
    constexpr u32 Placed_Step = 120;
    u32 spawner_ids[2] = {0, 0};
    float spawner_x = 0.0f;
    ASSERT_TRUE(Run_To_Step(Placed_Step, [&](Machine& machine) {
        Game_Manager& game = *machine.m_game;
        const Vec2 at = game.Get_Player_Manager()->Get_Player(0)->Get_Position();
        Entity_Base* spawner = game.Get_Entity_Manager()->Create_Entity(Hook_Id("entity_generator"), at, 0.0f, 0xFFFF);
        ASSERT_NE(spawner, nullptr);
        ASSERT_TRUE(spawner->Set_Attribute(Hook_Id("entity_id"), Lua_Attribute_Value::Id(Hook_Id("entities.drifter"))));
        ASSERT_TRUE(spawner->Set_Attribute(Hook_Id("keep_active"), Lua_Attribute_Value::Id(1)));
        ASSERT_TRUE(spawner->Set_Attribute(Hook_Id("spawn_interval"), Lua_Attribute_Value::Number(0.0f)));
        ASSERT_TRUE(spawner->Set_Attribute(Hook_Id("kills_required"), Lua_Attribute_Value::Id(0)));
        spawner_ids[&machine == &m_host ? 0 : 1] = spawner->Get_Obj_Id();
        spawner_x = at.x;
    }));
    ASSERT_NE(spawner_ids[0], 0u);
    ASSERT_EQ(spawner_ids[0], spawner_ids[1]);

    std::vector<Spawner_Sample> samples[2];
    auto sample = [&] {
        Machine* machines[2] = {&m_host, &m_client};
        for (u32 i = 0; i < 2; ++i) {
            Machine& machine = *machines[i];
            const u32 step = machine.Gameplay_Steps();
            if (step <= Placed_Step || (!samples[i].empty() && samples[i].back().step == step))
                continue;
            Game_Context_Scope scope(machine.m_context);
            Game_Manager& game = *machine.m_game;
            auto* spawner = dynamic_cast<Entity_Generator*>(game.Get_Entity_Manager()->Get_Entity(spawner_ids[i]));
            ASSERT_NE(spawner, nullptr);
            bool inside = false;
            if (Viewport_Ref* view = spawner->Get_Viewport_Obj()) {
                AA_Box_2D box;
                view->Get_Box(box);
                inside = game.Get_Player_Manager()->Is_Any_Player_In_Box(box);
            }
            samples[i].push_back({step, inside, spawner->Get_Spawn_State(), spawner->Get_Active_Entities().Size()});
        }
    };
    // A second of standing in the box: the spawner gets ready and holds.
    ASSERT_TRUE(Run_Steps(Placed_Step + 60, sample));
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the host's game" : "the client's game");
        ASSERT_FALSE(samples[i].empty());
        const Spawner_Sample& last = samples[i].back();
        EXPECT_TRUE(last.player_inside);
        EXPECT_EQ(last.state, Entity_Generator::spawn_ready);
        EXPECT_EQ(last.spawned, 0u) << "nothing spawns while a player stands in the box";
    }
    // Both players walk away east, out of the box.
    m_host_input.Walk_To(spawner_x + 8.0f);
    m_client_input.Walk_To(spawner_x + 8.0f);
    ASSERT_TRUE(Run_Steps(Placed_Step + 300, sample));
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the host's game" : "the client's game");
        // A step's spawner sees the players where the step before left them.
        u32 spawned_at = 0;
        for (size_t k = 1; k < samples[i].size(); ++k) {
            const Spawner_Sample& before = samples[i][k - 1];
            const Spawner_Sample& now = samples[i][k];
            ASSERT_EQ(before.step + 1, now.step);
            if (spawned_at == 0 && now.spawned > 0) {
                spawned_at = now.step;
                EXPECT_FALSE(before.player_inside) << "spawned at step " << now.step << " with a player in the box";
                ASSERT_GE(k, 2u);
                EXPECT_TRUE(samples[i][k - 2].player_inside) << "the first step after they left, not later";
            }
        }
        EXPECT_NE(spawned_at, 0u) << "a drifter spawned once the players had left";
    }
    Expect_Equal_Hashes();
}

TEST_F(Two_Games_Hooks_Test, The_Clients_Popup_Page_Is_Its_Own_And_Its_Yes_Quits_Only_The_Client)
{
    ASSERT_TRUE(Both_In_Gameplay());
    // The health hint, for everybody, shown in both games at the same step (as the level script
    // shows it in a step).
    constexpr u32 Shown_Step = 60;
    constexpr s32 Health_Hint = 13;
    ASSERT_TRUE(Run_To_Step(Shown_Step, [&](Machine& machine) { machine.m_game->Get_Tutorial_Popups()->Show(Health_Hint, -1); }));
    ASSERT_NO_FATAL_FAILURE(Check_Shown_Popups([](bool host, const Machine&, const Tutorial_Popups& popups) {
        EXPECT_EQ(host, popups.Get_Page(0)->Is_Local()) << "page 0 is the host's player's";
        EXPECT_EQ(!host, popups.Get_Page(1)->Is_Local()) << "page 1 is the client's player's";
    }));
    // Past the reading delay the client's player confirms the hint, asks to quit and says yes;
    // the host's player reads on. The presses reach both games; only the client's game quits.
    ASSERT_TRUE(Run_Steps(Shown_Step + 60));
    constexpr u32 Continue = 22, Quit_Game = 50, Yes = 18;
    u32 steps = Shown_Step + 60;
    for (const u32 action : {Continue, Quit_Game, Yes}) {
        m_client_input.m_button = s32(action);
        ASSERT_TRUE(Run_Steps(steps += 6));
        m_client_input.m_button = -1;
        ASSERT_TRUE(Run_Steps(steps += 6));
    }
    ASSERT_TRUE(Run_Steps(steps += 20));
    ASSERT_NO_FATAL_FAILURE(Check_Shown_Popups([](bool host, const Machine& machine, const Tutorial_Popups& popups) {
        EXPECT_EQ(popups.Get_Page(1)->Get_State(), Tutorial_Popup_Page::Closed) << "the client's page said yes";
        EXPECT_EQ(popups.Get_Page(0)->Get_State(), Tutorial_Popup_Page::Reading);
        EXPECT_EQ(!host, machine.m_game->Is_Quit_Requested()) << "only the machine whose player said yes quits";
    }));
    Expect_Equal_Hashes();
}
