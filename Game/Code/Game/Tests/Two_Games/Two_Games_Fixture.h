// Two co-op games of the built world side by side in one process, each under its own context, over a
// loopback pair whose link drops, holds back and reorders the input packets with a seed: the machines,
// their link and their scripted players, shared by the tests that run two games.
#pragma once

#include "Boot_Data_Test.h"
#include "Figure_Views.h"
#include "Loopback_Network.h"
#include "Story_Game.h"

#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Engine/Window_Settings.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Player/Player_Input_State.h"
#include "Game/Game_Manager.h"
#include "Main/Input_Frame_Feed.h"
#include "Network/Network_Event_Link.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"
#include "System/Game_Context.h"
#include "System/Input/Tessery_Controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Two_Games {

using namespace JQZ_ORVO;

constexpr float Step = 1.0f / 60.0f;

// One side of the pair. Reliable messages (syncs, world state, step hashes) arrive in order at the
// peer's next update, as the online layer's reliable channel delivers them; the others (the input
// packets) are dropped three times in ten, held back up to five updates and reordered, seeded so
// every run is the same.
class Lossy_Loopback : public Loopback_Network {
public:
    Lossy_Loopback(bool client, u32 seed) : Loopback_Network(client), m_state(seed) {}

    static void Connect(Lossy_Loopback& a, Lossy_Loopback& b)
    {
        Loopback_Network::Connect(a, b);
        a.m_other = &b;
        b.m_other = &a;
    }

    bool Send(u32 type, const void* data, u32 size, bool reliable) override
    {
        if (reliable)
            return Loopback_Network::Send(type, data, size, reliable);
        if (Next() % 100 < 30)
            return true; // lost on the way
        const auto* bytes = static_cast<const u8*>(data);
        std::vector<u8> message(bytes, bytes + size);
        if (m_tamper)
            m_tamper(message);
        m_in_flight.push_back({m_now + Next() % 6, {type, std::move(message), false}});
        return true;
    }
    void Update(float dt) override
    {
        ++m_now;
        Loopback_Network::Update(dt);
        // This side's packets due now join the peer's inbox in an order of the link's choosing.
        std::vector<Message> due;
        std::vector<Held> later;
        for (Held& held : m_in_flight)
            (held.m_due <= m_now ? due.push_back(held.m_message) : later.push_back(held));
        m_in_flight.swap(later);
        for (size_t i = due.size(); i > 1; --i)
            std::swap(due[i - 1], due[Next() % i]);
        for (Message& m : due)
            m_other->m_inbox.push_back(std::move(m));
    }
    bool Is_Active() const override { return true; }
    bool Is_Connected() const override { return m_connected; }
    // Rewrites this side's unreliable messages on their way out (a forging partner).
    std::function<void(std::vector<u8>&)> m_tamper;
    // What the link says of itself; the games must not depend on when it first says so.
    bool m_connected = true;
    u32 Get_Member_Count() const override { return 2; }
    void Record_Error(const Network_Error& error) override { m_error.Merge(error); }
    Network_Error Get_Error() const override { return m_error; }
    void Clear_Error() override { m_error = Network_Error(); }

private:
    struct Held {
        u32 m_due;
        Message m_message;
    };
    u32 Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }

    u32 m_state;
    u32 m_now = 0;
    std::vector<Held> m_in_flight;
    Lossy_Loopback* m_other = nullptr;
    Network_Error m_error;
};

// A player's input by its frame: runs, jumps and attacks, different for the two players so that
// their paths through the level differ.
class Scripted_Input : public Local_Sample_Source {
public:
    explicit Scripted_Input(bool client) : m_client(client) {}

    bool Frame_Sample(u32 frame, u32, u32 mapping, Controller_State& out) override
    {
        Player_Input_State input;
        std::memset(&input, 0, sizeof input);
        const u32 t = frame % 240;
        if (!m_client) {
            input.input_x = t < 120 ? 1.0f : (t < 180 ? -1.0f : 0.0f);
            input.jump_held = (t >= 30 && t < 45) || (t >= 150 && t < 160);
            input.attack_pressed = t == 100 || t == 200;
        } else {
            input.input_x = t < 60 ? 0.0f : (t < 200 ? 1.0f : -0.5f);
            input.jump_held = t >= 80 && t < 105;
            input.attack_pressed = t == 130 || t == 136;
        }
        input.jump_pressed = input.jump_held;
        out = Pad_State_From_Input(input, mapping);
        // The pause button pressed afresh every eight frames.
        if (m_pause_presses && frame % 8 < 4)
            out.values[Get_Default_Control_Button(s32(mapping), Action_Pause)] = 1.0f;
        return true;
    }

    bool m_pause_presses = false;

private:
    // The players' pause action.
    static constexpr u32 Action_Pause = 20;
    bool m_client;
};

// One machine of the pair: its context with its own network, matching, event managers,
// synchronizers and input, and its game.
struct Machine {
    Machine(bool client, u32 seed) : m_network(client, seed), m_input(client)
    {
        Game_Context_Scope scope(m_context);
        m_context.m_network = &m_network;
        m_matching = std::make_unique<Fixed_Online_Matching>(2);
        m_system_link = std::make_unique<Network_Event_Link>();
        m_game_link = std::make_unique<Network_Event_Link>();
        m_system_events = std::make_unique<Event_Manager>(true, m_system_link.get());
        m_game_events = std::make_unique<Event_Manager>(false, m_game_link.get());
        Set_Event_Managers(m_game_events.get(), m_system_events.get());
        Create_Network_Synchronizer_Manager(m_synchronizers);
        Set_Local_Sample_Source(&m_input);
    }
    ~Machine()
    {
        Game_Context_Scope scope(m_context);
        m_game.Reset();
        Set_Local_Sample_Source(nullptr);
        m_synchronizers.Reset();
        Set_Event_Managers(nullptr, nullptr);
    }

    // The figures of this machine's game animate with its steps from now on.
    void Animate_Figures()
    {
        m_views.m_game = &m_game;
        m_context.m_game_views = &m_views;
    }

    // This machine's player takes its input from source from now on (its scripted input before).
    void Use_Input(Local_Sample_Source& source)
    {
        Game_Context_Scope scope(m_context);
        Set_Local_Sample_Source(&source);
    }

    void Start(u32 level)
    {
        Game_Context_Scope scope(m_context);
        Create_Game_Manager(m_game, New_Story_Game(level, true), false);
    }

    // One frame of this machine under its scope, as the game screen runs it; the gameplay step's
    // hash is kept when the frame took one.
    void Run_Frame()
    {
        if (!m_game)
            return;
        Game_Context_Scope scope(m_context);
        m_network.Update(Step);
        m_system_events->Dispatch(Step);
        m_synchronizers->Update(Step);
        const u32 before = Gameplay_Steps();
        m_game->Update(Step);
        if (Gameplay_Steps() > before) {
            const u32 step = Gameplay_Steps();
            m_hashes[step] = m_game->Compute_Step_Hash();
            m_transition[step] = m_game->Is_Transition_Active();
            // The page a step asked for (the screen would open it), by the player who asked: 1 is
            // this machine's own, 2 the partner's.
            u32 origin = 0;
            u32 reason = 0;
            m_game->Take_Goal_Result(origin, reason);
            const u32 local = m_network.Is_Client() ? 1 : 0;
            if (origin != 0)
                m_pages[step] = {origin == 1 ? local : 1 - local, reason};
        }
    }

    u32 Gameplay_Steps() const
    {
        const Step_Hash_Exchange* exchange = m_game->Get_Step_Hash_Exchange();
        return exchange != nullptr ? exchange->Get_Step() : 0;
    }

    Game_Context m_context;
    Lossy_Loopback m_network;
    Scripted_Input m_input;
    Figure_Views m_views;
    std::unique_ptr<Fixed_Online_Matching> m_matching;
    std::unique_ptr<Network_Event_Link> m_system_link;
    std::unique_ptr<Network_Event_Link> m_game_link;
    std::unique_ptr<Event_Manager> m_system_events;
    std::unique_ptr<Event_Manager> m_game_events;
    Owner_Ptr<Network_Synchronizer_Manager> m_synchronizers;
    Owner_Ptr<Game_Manager> m_game;
    std::map<u32, u32> m_hashes;
    // After each step: whether a transition ran, and the page asked for (player, reason).
    std::map<u32, bool> m_transition;
    std::map<u32, std::pair<u32, u32>> m_pages;
};

// The world's data loaded once for the process (the one data file, its scripts and resources are
// shared by both games), then a host and a client each with a game of the first level.
class Two_Games_Test : public Boot_Data_Test {
protected:
    void SetUp() override
    {
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Load_Boot_Sets(true));
        m_interval = JQZ_Ombrelite_Jul_2007::Get_Step_Hash_Interval();
        // Every step is exchanged and compared, so a divergence is caught at the step it happens.
        JQZ_Ombrelite_Jul_2007::Set_Step_Hash_Interval(1);
        Lossy_Loopback::Connect(m_host.m_network, m_client.m_network);
        const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5(Level_Name());
        m_host.Start(level);
        m_client.Start(level);
    }
    // The level both games start in.
    virtual const char* Level_Name() const { return "levels.meadow_gate"; }
    void TearDown() override
    {
        m_host.m_game.Reset();
        m_client.m_game.Reset();
        JQZ_Ombrelite_Jul_2007::Set_Step_Hash_Interval(m_interval);
        m_sets.clear();
        Boot_Data_Test::TearDown();
    }
    void Step_More() override
    {
        m_host.Run_Frame();
        m_client.Run_Frame();
    }
    // One frame of both machines with the loaders' share.
    void Frame()
    {
        Update_Loaders();
        Step_More();
    }

    // Both games into gameplay. The time the data takes to arrive from the loader threads is the
    // machine's, not the game's (an emulated one is slow), so the guard only catches a hang.
    bool Both_In_Gameplay()
    {
        const bool ended = Testing::Poll_Until(
            [&] {
                Frame();
                return (m_host.m_game->Is_In_Gameplay() && m_client.m_game->Is_In_Gameplay()) ||
                       m_host.m_game->Get_Error_Text_Id() >= 0 || m_client.m_game->Get_Error_Text_Id() >= 0;
            },
            std::chrono::minutes(5));
        return ended && m_host.m_game->Is_In_Gameplay() && m_client.m_game->Is_In_Gameplay();
    }

    // Both games out of gameplay (a level's end or a restart's fade); the guard only catches a hang.
    bool Both_Left_Gameplay()
    {
        return Testing::Poll_Until(
            [&] {
                Frame();
                return !m_host.m_game->Is_In_Gameplay() && !m_client.m_game->Is_In_Gameplay();
            },
            std::chrono::minutes(2));
    }

    // Frames of both machines until each has taken steps gameplay steps (false: a guard of frames
    // ran out first, which only a stalled lock-step does).
    bool Run_Steps(u32 steps, const std::function<void()>& each_frame = {})
    {
        for (u32 frame = 0; frame < steps * 20; ++frame) {
            if (m_host.Gameplay_Steps() >= steps && m_client.Gameplay_Steps() >= steps)
                return true;
            Update_Loaders();
            m_host.Run_Frame();
            m_client.Run_Frame();
            if (each_frame)
                each_frame();
        }
        return false;
    }

    s32 m_interval = 0;
    Machine m_host{false, 12345};
    Machine m_client{true, 54321};
};

} // namespace Two_Games
