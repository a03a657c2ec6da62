// Two co-op games of the hollow camp played from input frames, each machine's player fed its own
// file, their figures animating with the steps: the client's player falls to the camp's enemies,
// the host's climbs the ledge beside the body and holds the revive trigger, and both games see the
// same fall, revive and healing at the same steps, with equal step hashes throughout; and the
// client's player swings at an enemy, its sword trail sampled where the swing begins and hits; and
// both players beat the flying boss in its arena, bound by its co-op flow rules, alike in both games;
// and at the camp's ready
// teleporter station only the host's player is offered the teleport.
#include "Two_Games_Fixture.h"

#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Atk_Handler.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Level_Obj_Defs/Teleporter_Obj.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "Game/Gfx_Effects/Sword_Trail.h"
#include "Menu/Screens/Ingame/Screen_Game.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace Two_Games;

namespace {

std::string Revive_Play_File(const char* name)
{
    const char* dir = std::getenv("TESSERY_PLAY_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// What one game showed of its two players after one of its steps.
struct Revive_Sample {
    u32 step = 0;
    bool fallen_alive = true;
    float fallen_health = 0.0f;
    u32 reviver_state = 0;
    bool reviver_alive = true;
    bool reviver_doomed = false;
    float distance = 0.0f;
};

// The steps where each part of the revive happened in one game (0: never).
struct Revive_Milestones {
    u32 fallen = 0;        // the client's player died
    u32 near_waiting = 0;  // the host's player first stood within reach of the body without healing
    u32 healing = 0;       // the host's player began healing
    u32 healed = 0;        // the host's player left the healing state
    u32 revived = 0;       // the fallen player lived again

    bool operator==(const Revive_Milestones&) const = default;
};

// The hollow camp's games with animated figures, each machine's player fed its frames file.
class Two_Games_Frames_Test : public Two_Games_Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host_frames.Load({Revive_Play_File(Host_Frames())}));
        ASSERT_TRUE(m_client_frames.Load({Revive_Play_File(Client_Frames())}));
        m_host.Animate_Figures();
        m_client.Animate_Figures();
        m_host.Use_Input(m_host_frames);
        m_client.Use_Input(m_client_frames);
        Two_Games_Test::SetUp();
    }
    const char* Level_Name() const override { return "levels.hollow_camp"; }
    virtual const char* Host_Frames() const = 0;
    virtual const char* Client_Frames() const = 0;

    Input_Frame_Feed m_host_frames;
    Input_Frame_Feed m_client_frames;
};

class Two_Games_Revive_Test : public Two_Games_Frames_Test {
protected:
    const char* Host_Frames() const override { return "coop_revive_host.frames"; }
    const char* Client_Frames() const override { return "coop_revive_client.frames"; }

    // The machine's players after its latest step, when it took one since the last sample.
    static void Sample(Machine& machine, std::vector<Revive_Sample>& samples)
    {
        const u32 step = machine.Gameplay_Steps();
        if (step == 0 || (!samples.empty() && samples.back().step == step))
            return;
        Game_Context_Scope scope(machine.m_context);
        Player_Manager* players = machine.m_game->Get_Player_Manager();
        const Player_Actor* reviver = players->Get_Player(0);
        const Player_Actor* fallen = players->Get_Player(1);
        Revive_Sample s;
        s.step = step;
        s.fallen_alive = fallen->Is_Alive();
        s.fallen_health = fallen->Get_Health();
        s.reviver_state = reviver->Get_Cur_State_Id();
        s.reviver_alive = reviver->Is_Alive();
        s.reviver_doomed = reviver->Is_Doomed();
        const float dx = fallen->Get_Position().x - reviver->Get_Position().x;
        const float dy = fallen->Get_Position().y - reviver->Get_Position().y;
        s.distance = std::sqrt(dx * dx + dy * dy);
        samples.push_back(s);
    }

    static Revive_Milestones Milestones_Of(const std::vector<Revive_Sample>& samples)
    {
        Revive_Milestones m;
        for (const Revive_Sample& s : samples) {
            const bool healing = s.reviver_state == Player_States::State_Healing;
            if (m.fallen == 0 && !s.fallen_alive)
                m.fallen = s.step;
            if (m.fallen != 0 && m.healing == 0 && !healing && !s.fallen_alive && s.distance < Revive_Radius &&
                m.near_waiting == 0)
                m.near_waiting = s.step;
            if (m.fallen != 0 && m.healing == 0 && healing)
                m.healing = s.step;
            if (m.healing != 0 && m.healed == 0 && !healing)
                m.healed = s.step;
            if (m.fallen != 0 && m.revived == 0 && s.fallen_alive)
                m.revived = s.step;
        }
        return m;
    }

    // How near the partner's body a revive reaches (the game's "coop_resurrect_radius").
    static constexpr float Revive_Radius = 5.0f;
};

// The client's player swings once, at an enemy.
class Two_Games_Swing_Test : public Two_Games_Frames_Test {
protected:
    const char* Host_Frames() const override { return "coop_revive_host.frames"; }
    const char* Client_Frames() const override { return "coop_swing_client.frames"; }

    // The swinging player's sword trail and swing after each of the machine's steps.
    struct Swing_Sample {
        u32 step;
        u32 samples;  // in the trail's strip of the player's flow
        bool swinging;
        bool struck;  // the swing's hit pass found an enemy and the hit is registered
    };
    static void Sample(Machine& machine, std::vector<Swing_Sample>& samples)
    {
        const u32 step = machine.Gameplay_Steps();
        if (step == 0 || (!samples.empty() && samples.back().step == step))
            return;
        Game_Context_Scope scope(machine.m_context);
        const Player_Actor* p = machine.m_game->Get_Player_Manager()->Get_Player(1);
        const Player_Atk_Handler& h = p->Get_Atk_Handler();
        const Trail_Strip& strip = p->Get_Gfx().Get_Sword_Trail().Get_Strip(u32(p->Get_Flow_Align() + 1));
        samples.push_back({step, strip.Get_Count(), h.Get_Attack_Id() != Attack_Params::attack_type_none,
                           h.Has_Hit_Started() && h.Get_Hit_Result().m_kind == Player_Hit_Result::kind_damaged &&
                               h.Get_Hit_Result().m_registered != 0});
    }
};

} // namespace

TEST_F(Two_Games_Revive_Test, A_Fallen_Partner_Is_Revived_By_The_Held_Trigger_Alike_In_Both_Games)
{
    ASSERT_TRUE(Both_In_Gameplay());
    std::vector<Revive_Sample> host_samples, client_samples;
    constexpr u32 steps = 900;
    ASSERT_TRUE(Run_Steps(steps, [&] {
        Sample(m_host, host_samples);
        Sample(m_client, client_samples);
    })) << "the lock-step stalled";
    EXPECT_GT(m_host.m_views.m_updates, 0u) << "the figures animated";

    const Revive_Milestones host = Milestones_Of(host_samples);
    const Revive_Milestones client = Milestones_Of(client_samples);
    EXPECT_EQ(host, client) << "both games saw the revive at the same steps";
    ASSERT_NE(0u, host.fallen) << "the client's player fell";
    ASSERT_NE(0u, host.near_waiting) << "the host's player reached the body";
    ASSERT_NE(0u, host.healing) << "the held trigger started the healing";
    ASSERT_NE(0u, host.healed);
    ASSERT_NE(0u, host.revived) << "the fallen player lived again";
    // Standing by the body is not enough: the revive waits for the trigger.
    EXPECT_GE(host.healing, host.near_waiting + 20);
    // The healing lasts the figure's healing animation (one second) and ends with its event.
    EXPECT_GE(host.healed, host.healing + 50);
    EXPECT_LE(host.healed, host.healing + 80);
    // The health ball that the healing sends flies to the body and brings the player back.
    EXPECT_GT(host.revived, host.healing);

    for (const Revive_Sample& s : host_samples) {
        SCOPED_TRACE(s.step);
        if (s.step == host.healing) {
            EXPECT_LT(s.distance, Revive_Radius);
            EXPECT_FALSE(s.reviver_doomed) << "the healer's doom ends with the revive";
        }
        if (s.step >= host.fallen && s.step < host.revived) {
            EXPECT_FALSE(s.fallen_alive);
            EXPECT_LE(s.fallen_health, 0.0f);
        }
        if (s.step >= host.revived && s.step < host.revived + 60) {
            EXPECT_TRUE(s.fallen_alive);
            EXPECT_GT(s.fallen_health, 0.0f) << "revived with health";
        }
        EXPECT_TRUE(s.reviver_alive) << "the healer never fell, its doom stopped";
    }
    ASSERT_GE(steps, host.revived + 60) << "the run covers a second after the revive";

    for (u32 step = 1; step <= steps; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_FALSE(machine->m_game->Get_Step_Hash_Exchange()->Has_Failed());
}


TEST_F(Two_Games_Swing_Test, The_Sword_Trail_Starts_In_The_Hand_And_Catches_Up_At_The_First_Hit)
{
    // Each frame adds one blade sample to the trail (with three placeholders between samples for
    // the smoothing). Beginning a swing adds one more, where the blade is as the swing begins; so
    // does the first hit of the swing, before that frame's own.
    ASSERT_TRUE(Both_In_Gameplay());
    std::vector<Swing_Sample> host_samples, client_samples;
    ASSERT_TRUE(Run_Steps(330, [&] {
        Sample(m_host, host_samples);
        Sample(m_client, client_samples);
    }));
    for (const std::vector<Swing_Sample>* samples : {&host_samples, &client_samples}) {
        SCOPED_TRACE(samples == &host_samples ? "the host's game" : "the client's game");
        size_t begun = 0, struck = 0;
        for (size_t i = 1; i < samples->size() && struck == 0; ++i) {
            const Swing_Sample& s = (*samples)[i];
            if (begun == 0 && s.swinging)
                begun = i;
            if (begun != 0 && s.struck)
                struck = i;
        }
        ASSERT_NE(0u, begun) << "the player swung";
        ASSERT_NE(0u, struck) << "the swing struck an enemy";
        EXPECT_EQ(0u, (*samples)[begun - 1].samples) << "no trail before the first swing";
        EXPECT_EQ(1u + 4u, (*samples)[begun].samples) << "the swing's own sample, then the frame's";
        for (size_t i = begun + 1; i < struck; ++i) {
            EXPECT_EQ((*samples)[i - 1].samples + 4u, (*samples)[i].samples) << "step " << (*samples)[i].step;
        }
        ASSERT_LT((*samples)[struck].samples, Trail_Strip::max_samples) << "the trail has room to count";
        EXPECT_EQ((*samples)[struck - 1].samples + 8u, (*samples)[struck].samples)
            << "the first hit's sample and the frame's";
    }
}

// The flying boss's arena in co-op: both players run the recorded single-player fight
// (dragon_arena.frames), side by side from the arena's entry, ahead of both chases, onto the lift
// and up to the boss's nodes; both games see the boss beaten and dead, and their step hashes agree
// at every step of the fight.
class Two_Games_Dragon_Test : public Two_Games_Frames_Test {
protected:
    const char* Level_Name() const override { return "levels.dragon_arena"; }
    const char* Host_Frames() const override { return "dragon_arena.frames"; }
    const char* Client_Frames() const override { return "dragon_arena.frames"; }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{8};
};

TEST_F(Two_Games_Dragon_Test, The_Flying_Boss_Falls_Alike_In_Both_Games)
{
    ASSERT_TRUE(Both_In_Gameplay());
    // The frames up to a few seconds after the boss's death.
    constexpr u32 steps = 6000;
    ASSERT_TRUE(Run_Steps(steps)) << "the lock-step stalled at steps " << m_host.Gameplay_Steps() << " and "
                                  << m_client.Gameplay_Steps();
    u32 beaten = 0, dead = 0;
    for (const std::string& line : m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Normal)) {
        beaten += line.find("entities.dragon: beaten") != std::string::npos ? 1 : 0;
        dead += line.find("entities.dragon: dead") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(2u, beaten) << "beaten in each game";
    EXPECT_EQ(2u, dead) << "dead in each game";
    // The arena binds co-op partners: the barrier stands between them, each one's flow switch goes
    // to the other (the first press leaves their flows apart, weakening their blows, the second
    // brings them together again), and once the boss is beaten the barrier goes down and the first
    // player holds the switch for both, its marker over it; in each game.
    const auto count = [&](const char* part) {
        u32 n = 0;
        for (const std::string& line : m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Normal))
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(2u, count("Player_Manager: flow barrier on"));
    EXPECT_EQ(2u, count("Player_Manager: flow barrier off"));
    EXPECT_EQ(2u, count("Player_Manager: player 0's flow switch goes to player 1"));
    EXPECT_EQ(2u, count("Player_Manager: player 1's flow switch goes to player 0"));
    EXPECT_EQ(2u, count("Player_Manager: same-flow attacks off: their flows differ"));
    EXPECT_EQ(2u, count("Player_Manager: same-flow attacks on: the players share a flow"));
    EXPECT_EQ(2u, count("Player_Manager: the flow switcher's marker over player 0"));
    std::string lines;
    for (const std::string& line : m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Normal))
        lines += line;
    const size_t barrier = lines.find("Player_Manager: flow barrier on");
    const size_t swapped = lines.find("Player_Manager: player 0's flow switch goes to player 1");
    const size_t over = lines.find("levels.dragon_arena: the boss is beaten");
    const size_t marker = lines.find("Player_Manager: the flow switcher's marker over player 0");
    EXPECT_LT(barrier, swapped);
    EXPECT_LT(swapped, over);
    EXPECT_LT(over, marker) << "the switch is held once the boss is beaten";
    const size_t down = lines.find("Player_Manager: flow barrier off");
    EXPECT_LT(over, down) << "the barrier goes down once the boss is beaten";
    for (u32 step = 1; step <= steps; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_FALSE(machine->m_game->Get_Step_Hash_Exchange()->Has_Failed());
}

namespace {

// Steers its machine's own player to a point of the ground and holds it there.
class Walk_To : public Local_Sample_Source {
public:
    Walk_To(Machine& machine, float x) : m_machine(machine), m_x(x) {}

    bool Frame_Sample(u32, u32, u32 mapping, Controller_State& out) override
    {
        Player_Input_State input;
        std::memset(&input, 0, sizeof input);
        Player_Manager* players = m_machine.m_game ? m_machine.m_game->Get_Player_Manager() : nullptr;
        if (const Player_Actor* player = players != nullptr ? players->Get_Local_Player() : nullptr) {
            const float dx = m_x - player->Get_Position().x;
            // At full speed from afar (through the camp's lesson area without stopping), gently near.
            const float speed = std::fabs(dx) > 1.5f ? 1.0f : 0.4f;
            input.input_x = dx > 0.3f ? speed : (dx < -0.3f ? -speed : 0.0f);
        }
        out = Pad_State_From_Input(input, mapping);
        return true;
    }

private:
    Machine& m_machine;
    float m_x;
};

// The hollow camp, both players walking from the entry into the teleporter station beside it.
class Two_Games_Station_Test : public Two_Games_Test {
protected:
    void SetUp() override
    {
        m_host.Use_Input(m_host_walk);
        m_client.Use_Input(m_client_walk);
        Two_Games_Test::SetUp();
    }
    const char* Level_Name() const override { return "levels.hollow_camp"; }

    // The machine's local player stands in a station that is ready to send the players away.
    static bool At_Ready_Station(Machine& machine)
    {
        Game_Context_Scope scope(machine.m_context);
        const Player_Actor* local = machine.m_game->Get_Player_Manager()->Get_Local_Player();
        const Teleporter_Obj* station = local != nullptr ? local->Get_Teleporter() : nullptr;
        return station != nullptr && station->Is_Ready();
    }

    // Where the machine's players are, for a failure's message.
    static std::string Where(Machine& machine)
    {
        Game_Context_Scope scope(machine.m_context);
        std::string text = "step " + std::to_string(machine.Gameplay_Steps());
        Player_Manager* players = machine.m_game->Get_Player_Manager();
        for (u32 i = 0; players != nullptr && i < players->Get_Player_Count(); ++i) {
            const Player_Actor* p = players->Get_Player(i);
            text += ", player " + std::to_string(i) + " at " + std::to_string(p->Get_Position().x) + " " +
                    std::to_string(p->Get_Position().y) + (p->Get_Teleporter() != nullptr ? " in a station" : "");
        }
        return text;
    }

    // Where the camp's station stands.
    static constexpr float Station_X = -26.0f;
    Walk_To m_host_walk{m_host, Station_X};
    Walk_To m_client_walk{m_client, Station_X};
};

} // namespace

TEST_F(Two_Games_Station_Test, Only_The_Host_At_A_Ready_Station_Is_Offered_The_Teleport)
{
    // A client's teleport choice is the host's to take, so a client at the same ready station gets
    // neither the prompt nor the teleporting world map; the host's player, with the map teleport,
    // gets both.
    ASSERT_TRUE(Both_In_Gameplay());
    bool ready = false;
    for (u32 steps = 60; steps <= 1200 && !ready; steps += 60) {
        ASSERT_TRUE(Run_Steps(steps));
        ready = At_Ready_Station(m_host) && At_Ready_Station(m_client);
    }
    ASSERT_TRUE(ready) << "both players stand in the camp's ready station: " << Where(m_host) << "; " << Where(m_client);
    // The teleport's button-help flag among the play prompts.
    constexpr u32 Teleport_Prompt = 1u << 22;
    for (Machine* machine : {&m_host, &m_client}) {
        const bool host = machine == &m_host;
        SCOPED_TRACE(host ? "the host's game" : "the client's game");
        Game_Context_Scope scope(machine->m_context);
        const Player_Actor* local = machine->m_game->Get_Player_Manager()->Get_Local_Player();
        ASSERT_TRUE(local->Has_Ability(Player_Ability::at_map_teleport));
        EXPECT_EQ(host, local->Can_Show_Button_Help(0));
        EXPECT_EQ(host, machine->m_game->Can_Local_Player_Teleport()) << "the world map that teleports";
        EXPECT_EQ(host ? Teleport_Prompt : 0u, Get_Play_Prompt_Flags(*machine->m_game) & Teleport_Prompt);
    }
    const u32 steps = std::min(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    for (u32 step = 1; step <= steps; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
}
