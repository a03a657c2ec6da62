// Two co-op games of the built world side by side in one process, each under its own context, over a
// loopback pair whose link drops, holds back and reorders the input packets with a seed: they step
// in lock-step with equal step hashes, and a position nudged in one game is reported at its step.
#include "Two_Games_Fixture.h"

#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Engine/Window_Settings.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Energy_Ball.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/World/Game_Events.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Script.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/Step_Hash.h"
#include "Game/World/Viewport_Checker.h"
#include "Main/Input_Frame_Feed.h"
#include "Network/Network_Event_Link.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"
#include "System/Game_Resources.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Game_Context.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace Two_Games;

namespace {

constexpr u32 Steps = 600;

} // namespace

TEST_F(Two_Games_Test, Lock_Step_Games_Over_A_Lossy_Link_Keep_Equal_Step_Hashes)
{
    ASSERT_TRUE(Both_In_Gameplay());
    // Each game is the game of its own context, and each level's parts are its own.
    {
        Game_Context_Scope scope(m_host.m_context);
        EXPECT_EQ(m_host.m_game.Get(), Game_Manager::Get());
    }
    {
        Game_Context_Scope scope(m_client.m_context);
        EXPECT_EQ(m_client.m_game.Get(), Game_Manager::Get());
    }
    EXPECT_NE(m_host.m_game->Get_Entity_Manager(), m_client.m_game->Get_Entity_Manager());

    ASSERT_TRUE(Run_Steps(Steps));
    for (u32 step = 1; step <= Steps; ++step) {
        ASSERT_EQ(1u, m_host.m_hashes.count(step)) << step;
        ASSERT_EQ(1u, m_client.m_hashes.count(step)) << step;
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    }
    // The games moved: the players' paths differ, so the hash is not one of an idle level.
    EXPECT_NE(m_host.m_hashes[1], m_host.m_hashes[Steps]);
    // The games' own exchange compared the steps too, and found no mismatch.
    for (Machine* machine : {&m_host, &m_client}) {
        const Step_Hash_Exchange* exchange = machine->m_game->Get_Step_Hash_Exchange();
        EXPECT_FALSE(exchange->Has_Failed());
        EXPECT_GE(exchange->Get_Checks_Passed(), Steps - Step_Hash_Exchange::history_size);
        EXPECT_TRUE(machine->m_network.Get_Error().Is_None()) << machine->m_network.Get_Error().Get_Code();
    }
}

TEST_F(Two_Games_Test, A_Position_Nudged_In_One_Game_Is_Reported_At_Its_Step)
{
    ASSERT_TRUE(Both_In_Gameplay());
    constexpr u32 nudged_step = 300;
    // The client's player moves a quarter unit between its steps 299 and 300, where the host's does not.
    bool nudged = false;
    Run_Steps(nudged_step + 10, [&] {
        if (nudged || m_client.Gameplay_Steps() != nudged_step - 1)
            return;
        Game_Context_Scope scope(m_client.m_context);
        Player_Actor* player = m_client.m_game->Get_Player_Manager()->Get_Player(0);
        ASSERT_NE(nullptr, player);
        const Vec2 at = player->Get_Position();
        player->Set_Position(Vec2{at.x + 0.25f, at.y});
        nudged = true;
    });
    ASSERT_TRUE(nudged);
    EXPECT_EQ(m_host.m_hashes[nudged_step - 1], m_client.m_hashes[nudged_step - 1]);
    EXPECT_NE(m_host.m_hashes[nudged_step], m_client.m_hashes[nudged_step]);
    // Both games' exchanges name the step of the divergence and end the session.
    for (Machine* machine : {&m_host, &m_client}) {
        const Step_Hash_Exchange* exchange = machine->m_game->Get_Step_Hash_Exchange();
        EXPECT_TRUE(exchange->Has_Failed());
        EXPECT_EQ(nudged_step, exchange->Get_Mismatch_Step());
        EXPECT_EQ(u32(Network_Error::synchronize), machine->m_network.Get_Error().Get_Code());
    }
}

TEST_F(Two_Games_Test, Hashes_Are_Compared_Though_The_Link_Was_Not_Yet_Reported_Connected_At_The_Start)
{
    m_host.m_network.m_connected = false;
    m_client.m_network.m_connected = false;
    ASSERT_TRUE(Both_In_Gameplay());
    m_host.m_network.m_connected = true;
    m_client.m_network.m_connected = true;
    ASSERT_TRUE(Run_Steps(120));
    for (Machine* machine : {&m_host, &m_client}) {
        const Step_Hash_Exchange* exchange = machine->m_game->Get_Step_Hash_Exchange();
        EXPECT_FALSE(exchange->Has_Failed());
        EXPECT_GE(exchange->Get_Checks_Passed(), 100u) << "the hashes were exchanged and compared";
    }
}

TEST_F(Two_Games_Test, A_Partner_That_Loads_Far_More_Slowly_Within_The_Startups_Limit_Still_Joins_The_Level)
{
    // Both begin the level's start-up; then the client's machine stalls for 20 s of the host's game
    // time (a slow load): two thirds of the whole start-up's 30 s, waited for.
    auto frame = [&](bool client) {
        Update_Loaders();
        m_host.Run_Frame();
        if (client)
            m_client.Run_Frame();
    };
    for (u32 i = 0; i < 60 * 60 && !(m_host.m_game->Is_Starting_Up() && m_client.m_game->Is_Starting_Up()); ++i)
        frame(true);
    ASSERT_TRUE(m_host.m_game->Is_Starting_Up() && m_client.m_game->Is_Starting_Up());
    for (u32 i = 0; i < 20 * 60; ++i)
        frame(false);
    EXPECT_LT(m_host.m_game->Get_Error_Text_Id(), 0) << "the host waits for its partner";
    ASSERT_TRUE(Both_In_Gameplay());
    ASSERT_TRUE(Run_Steps(60));
    EXPECT_FALSE(m_host.m_game->Get_Step_Hash_Exchange()->Has_Failed());
    EXPECT_GE(m_client.m_game->Get_Step_Hash_Exchange()->Get_Checks_Passed(), 50u);
}

TEST_F(Two_Games_Test, An_Entity_Without_An_Item_Id_Nudged_In_One_Game_Is_Reported_At_Its_Step)
{
    // Generators, the creatures they release, platforms, doors and switches carry no item id; they
    // are part of the game all the same.
    ASSERT_TRUE(Both_In_Gameplay());
    constexpr u32 nudged_step = 200;
    u32 nudged = 0;
    Run_Steps(nudged_step + 10, [&] {
        if (nudged != 0 || m_client.Gameplay_Steps() != nudged_step - 1)
            return;
        Entity_Manager* entities = m_client.m_game->Get_Entity_Manager();
        for (u32 slot = 0; slot < entities->Get_Entities_Count(); ++slot) {
            Entity_Base* entity = entities->Get_Slot(slot);
            if (entity == nullptr || !entity->Is_Initialized() || entity->Get_Item_Id() != 0)
                continue;
            const Vec2 at = entity->Get_Position();
            entity->Set_Position(Vec2{at.x, at.y + 0.125f});
            ++nudged;
        }
    });
    ASSERT_GT(nudged, 0u) << "the level has entities without an item id";
    EXPECT_EQ(m_host.m_hashes[nudged_step - 1], m_client.m_hashes[nudged_step - 1]);
    EXPECT_NE(m_host.m_hashes[nudged_step], m_client.m_hashes[nudged_step]);
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_EQ(nudged_step, machine->m_game->Get_Step_Hash_Exchange()->Get_Mismatch_Step());
}

TEST_F(Two_Games_Test, A_Players_Progress_Changed_In_One_Game_Is_Reported_At_Its_Step)
{
    // Coins, kills and flow decide what the players can buy, unlock and do: a copy that counts
    // them otherwise has left the game, though no position differs yet.
    ASSERT_TRUE(Both_In_Gameplay());
    constexpr u32 changed_step = 150;
    bool changed = false;
    Run_Steps(changed_step + 10, [&] {
        if (changed || m_client.Gameplay_Steps() != changed_step - 1)
            return;
        Game_Context_Scope scope(m_client.m_context);
        Player_Actor* player = m_client.m_game->Get_Player_Manager()->Get_Player(1);
        ASSERT_NE(nullptr, player);
        player->Get_Progress().m_coins += 1;
        changed = true;
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(m_host.m_hashes[changed_step - 1], m_client.m_hashes[changed_step - 1]);
    EXPECT_NE(m_host.m_hashes[changed_step], m_client.m_hashes[changed_step]);
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_EQ(changed_step, machine->m_game->Get_Step_Hash_Exchange()->Get_Mismatch_Step());
}

TEST_F(Two_Games_Test, Each_Part_Of_The_Level_Changed_In_One_Game_Changes_Its_Step_Hash)
{
    // What the hash covered late: each change alone, in the client's game only, between two steps
    // at which both games had equal hashes. Each case changes one part and says what it changed.
    struct Change {
        const char* m_what;
        std::function<void(Game_Manager&)> m_change;
    };
    const Change changes[] = {
        {"a player's charge meter", [](Game_Manager& g) { g.Get_Player_Manager()->Get_Player(0)->Get_Charge_Meter().Set_Alignment(77); }},
        {"a player's beam", [](Game_Manager& g) { g.Get_Player_Manager()->Get_Player(1)->Get_Beam().Place(33.0f, false); }},
        {"a player's bullet absorber", [](Game_Manager& g) { g.Get_Player_Manager()->Get_Player(0)->Get_Absorber().Add_To_Total(1); }},
        {"pickup balls in flight", [](Game_Manager& g) {
             Player_Actor* player = g.Get_Player_Manager()->Get_Player(1);
             const Vec2 at = player->Get_Position();
             player->Spawn_Attracted_Balls(1, Vec2{at.x, at.y + 3.0f}, false);
         }},
        {"a level script global", [](Game_Manager& g) {
             lua_State* L = g.Get_Level_Script()->Get_Lua_State();
             ASSERT_EQ(0, luaL_dostring(L, "coop_probe = 1"));
         }},
        {"a value in a level script table", [](Game_Manager& g) {
             lua_State* L = g.Get_Level_Script()->Get_Lua_State();
             ASSERT_EQ(0, luaL_dostring(L, "coop_probe = { inner = { 1, 2 } }"));
             ASSERT_EQ(0, luaL_dostring(L, "coop_probe.inner[2] = 3"));
         }},
        {"a physical particle in flight", [](Game_Manager& g) {
             const Vec2 at = g.Get_Player_Manager()->Get_Player(0)->Get_Position();
             g.Get_Physical_Particle_Manager()->Spawn(~0u, 0, Vec2{at.x, at.y + 4.0f}, 0.0f, Vec2{1.0f, 0.0f}, 0.0f, 2.0f, 1.0f);
         }},
        {"a camera's fixed point", [](Game_Manager& g) { g.Get_Ingame_Camera(1)->Set_Fixed_Point(Vec3{3.0f, 2.0f, -30.0f}); }},
        {"what is on screen", [](Game_Manager& g) { ASSERT_NE(nullptr, g.Get_Viewport_Checker()->Add()); }},
        {"a cut-scene begun", [](Game_Manager& g) { g.Start_Cutscene(7, false, false); }},
    };

    ASSERT_TRUE(Both_In_Gameplay());
    ASSERT_TRUE(Run_Steps(90));
    const u32 step = std::min(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "both games went alike so far";
    Game_Context_Scope scope(m_client.m_context);
    u32 before = m_client.m_game->Compute_Step_Hash();
    ASSERT_EQ(m_client.m_hashes[m_client.Gameplay_Steps()], before) << "nothing changed since the step";
    for (const Change& change : changes) {
        change.m_change(*m_client.m_game);
        ASSERT_FALSE(HasFatalFailure()) << change.m_what;
        const u32 after = m_client.m_game->Compute_Step_Hash();
        EXPECT_NE(before, after) << change.m_what << " is part of the hash";
        EXPECT_EQ(after, m_client.m_game->Compute_Step_Hash()) << change.m_what << ": computing changes nothing";
        before = after;
    }
}

// Both machines' level script keeps its globals table where the hash's walk meets it again (a
// global, an upvalue, getfenv's answer, a table that holds itself): the instance's own entries
// there (its address, the machine's role) differ between the two, yet the step hashes stay equal;
// a value changed through the kept globals in one game is still reported at its step.
TEST_F(Two_Games_Test, A_Level_Script_Holding_Its_Globals_Hashes_Alike_On_Both_Machines)
{
    constexpr u32 held_step = 60;
    constexpr u32 changed_step = 150;
    const char* const holder = "G1 = _G local _G = _G function coop_keep() return _G end coop_env = getfenv() "
                               "coop_ring = { n = 1 } coop_ring.next = { back = coop_ring, g = G1 }";
    const auto run_in = [](Machine& machine, const char* chunk) {
        Game_Context_Scope scope(machine.m_context);
        lua_State* L = machine.m_game->Get_Level_Script()->Get_Lua_State();
        ASSERT_NE(nullptr, L);
        ASSERT_EQ(0, luaL_dostring(L, chunk)) << chunk;
    };
    ASSERT_TRUE(Both_In_Gameplay());
    bool host_held = false, client_held = false, changed = false;
    // The same script change in both games between their steps held_step - 1 and held_step; later,
    // in the client's only, a value reached through the ring.
    Run_Steps(changed_step + 10, [&] {
        if (!host_held && m_host.Gameplay_Steps() == held_step - 1) {
            run_in(m_host, holder);
            host_held = true;
        }
        if (!client_held && m_client.Gameplay_Steps() == held_step - 1) {
            run_in(m_client, holder);
            client_held = true;
        }
        if (!changed && m_client.Gameplay_Steps() == changed_step - 1) {
            run_in(m_client, "G1.coop_ring.next.back.n = 2");
            changed = true;
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host_held && client_held && changed);
    for (u32 step = held_step - 1; step < changed_step; ++step) {
        ASSERT_EQ(1u, m_host.m_hashes.count(step)) << step;
        ASSERT_EQ(1u, m_client.m_hashes.count(step)) << step;
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    }
    EXPECT_NE(m_host.m_hashes[held_step - 1], m_host.m_hashes[held_step]) << "the script's new values are hashed";
    EXPECT_NE(m_host.m_hashes[changed_step], m_client.m_hashes[changed_step]);
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_EQ(changed_step, machine->m_game->Get_Step_Hash_Exchange()->Get_Mismatch_Step());
}

TEST_F(Two_Games_Test, A_Level_Restart_Ends_The_Level_At_The_Same_Step_On_Both_Machines)
{
    // The restart reaches the client over the link later than the host; each machine's fade runs
    // on its own frames. Both still leave the level after the same step, so that the steps of the
    // next level (and their hashes) are the same steps on both.
    ASSERT_TRUE(Both_In_Gameplay());
    ASSERT_TRUE(Run_Steps(100));
    const u32 level = JQZ_Core_Dec_2005::Generate_MiniMD5("levels.meadow_gate");
    {
        Game_Context_Scope scope(m_host.m_context);
        m_host.m_game->Request_Transition(level, 0, Transition_Type::death_restart);
    }
    // Out of gameplay and back on both.
    ASSERT_TRUE(Both_Left_Gameplay()) << "both left the level";
    ASSERT_TRUE(Both_In_Gameplay());
    const u32 restarted = std::max(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    ASSERT_TRUE(Run_Steps(restarted + 120));
    for (Machine* machine : {&m_host, &m_client}) {
        const Step_Hash_Exchange* exchange = machine->m_game->Get_Step_Hash_Exchange();
        EXPECT_FALSE(exchange->Has_Failed()) << "mismatch at step " << exchange->Get_Mismatch_Step();
        EXPECT_TRUE(machine->m_network.Get_Error().Is_None()) << machine->m_network.Get_Error().Get_Code();
    }
    for (u32 step = restarted + 1; step <= restarted + 120; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
}

// The objects' hall: the host's player runs east through its gate into the next level.
class Two_Games_Gate_Test : public Two_Games_Test {
protected:
    const char* Level_Name() const override { return "levels.objects_hall"; }
};

TEST_F(Two_Games_Gate_Test, Both_Games_Go_Through_A_Gate_Into_The_Next_Level_Alike)
{
    // Each game opens its own gate of the next level for the players' walk in (both games' gates
    // share an item id).
    ASSERT_TRUE(Both_In_Gameplay());
    const u32 level = m_host.m_game->Get_Current_Level_Id();
    // The walk to the gate, then the next level's load: how many frames the load takes is the
    // loader threads' time, so it is waited for by the clock, not counted in frames.
    ASSERT_TRUE(Both_Left_Gameplay()) << "the players reached the gate";
    ASSERT_TRUE(Both_In_Gameplay());
    ASSERT_TRUE(Run_Steps(200));
    EXPECT_NE(level, m_host.m_game->Get_Current_Level_Id()) << "the players went through the gate";
    for (u32 step = 1; step <= 200; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_FALSE(machine->m_game->Get_Step_Hash_Exchange()->Has_Failed());
}

// The golem's arena: no tutorial page holds its first steps.
class Two_Games_Arena_Test : public Two_Games_Test {
protected:
    const char* Level_Name() const override { return "levels.golem_arena"; }
};

TEST_F(Two_Games_Arena_Test, A_Forced_Transition_Begins_In_The_Same_Step_On_Both_Machines)
{
    // The host takes a forced transition's event at once, the client a few frames later over the
    // link, while the client's player keeps pressing pause: no pause is taken in a fade, so a step
    // inside the fade on one machine and outside it on the other would open a page on one only.
    ASSERT_TRUE(Both_In_Gameplay());
    ASSERT_TRUE(Run_Steps(100));
    m_client.m_input.m_pause_presses = true;
    ASSERT_TRUE(Run_Steps(130));
    ASSERT_FALSE(m_client.m_pages.empty()) << "the presses ask for pages";
    {
        Game_Context_Scope scope(m_host.m_context);
        m_host.m_game->Request_Transition(JQZ_Core_Dec_2005::Generate_MiniMD5(Level_Name()), 0,
                                          Transition_Type::death_restart);
    }
    ASSERT_TRUE(Both_Left_Gameplay()) << "both left the level";
    const u32 last = std::min(m_host.m_transition.rbegin()->first, m_client.m_transition.rbegin()->first);
    u32 fade_steps = 0;
    for (u32 step = 1; step <= last; ++step) {
        ASSERT_EQ(m_host.m_transition[step], m_client.m_transition[step]) << "step " << step;
        fade_steps += m_host.m_transition[step] ? 1 : 0;
        const auto host_page = m_host.m_pages.find(step);
        const auto client_page = m_client.m_pages.find(step);
        ASSERT_EQ(host_page != m_host.m_pages.end(), client_page != m_client.m_pages.end()) << "step " << step;
        if (host_page != m_host.m_pages.end()) {
            EXPECT_EQ(host_page->second, client_page->second) << "step " << step;
        }
    }
    EXPECT_GT(fade_steps, 0u) << "the steps ran on into the fade";
    ASSERT_TRUE(Both_In_Gameplay());
    const u32 restarted = std::max(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    ASSERT_TRUE(Run_Steps(restarted + 60));
    for (Machine* machine : {&m_host, &m_client})
        EXPECT_FALSE(machine->m_game->Get_Step_Hash_Exchange()->Has_Failed());
}

TEST_F(Two_Games_Test, A_Page_Over_A_Cut_Scene_On_One_Machine_Leaves_The_Cut_Scene_To_The_Steps)
{
    // A page (the pause menu, the partner's waiting screen) opens on one machine only, but the
    // cut-scene runs in the steps of both: finishing it there alone would part the games.
    ASSERT_TRUE(Both_In_Gameplay());
    constexpr u32 start_step = 60;
    Machine* const machines[2] = {&m_host, &m_client};
    bool started[2] = {};
    ASSERT_TRUE(Run_Steps(start_step + 30, [&] {
        for (u32 i = 0; i < 2; ++i) {
            if (started[i] || machines[i]->Gameplay_Steps() != start_step)
                continue;
            Game_Context_Scope scope(machines[i]->m_context);
            machines[i]->m_game->Start_Cutscene(7, false, false);
            started[i] = true;
        }
    }));
    ASSERT_TRUE(started[0] && started[1]);
    ASSERT_TRUE(m_host.m_game->Is_Cutscene_Active() && m_client.m_game->Is_Cutscene_Active());
    {
        Game_Context_Scope scope(m_client.m_context);
        m_client.m_game->Cover_With_Page();
        m_client.m_game->Deactivate();
    }
    EXPECT_TRUE(m_client.m_game->Is_Cutscene_Active()) << "the cut-scene waits for the page";
    // The page stays a second; the host cannot step without the client's input.
    for (u32 frame = 0; frame < 60; ++frame)
        Step_More();
    {
        Game_Context_Scope scope(m_client.m_context);
        m_client.m_game->Activate();
        m_client.m_game->Resume();
    }
    const u32 resumed = std::max(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    ASSERT_TRUE(Run_Steps(resumed + 120));
    for (Machine* machine : machines) {
        const Step_Hash_Exchange* exchange = machine->m_game->Get_Step_Hash_Exchange();
        EXPECT_FALSE(exchange->Has_Failed()) << "mismatch at step " << exchange->Get_Mismatch_Step();
    }
    for (u32 step = resumed + 1; step <= resumed + 120; ++step)
        ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
}

namespace {

// One entity's state changed in the client's game alone, after a step both games took alike.
struct Entity_Divergence {
    const char* m_name;
    const char* m_what;
    const char* m_level;
    // The step whose check must find the change (the entity exists by then).
    u32 m_step;
    // Done in both games alike twenty steps before (null: nothing); true when done.
    bool (*m_prepare)(Entity_Base& entity);
    // Changes the entity when it is the kind meant (false: not that kind, or nothing to change).
    bool (*m_change)(Entity_Base& entity);
};

class Two_Games_Divergence_Test : public Two_Games_Test, public ::testing::WithParamInterface<Entity_Divergence> {
protected:
    const char* Level_Name() const override { return GetParam().m_level; }

    // The first entity of the machine's game that action takes.
    static bool Apply_To_First(Machine& machine, bool (*action)(Entity_Base&))
    {
        Game_Context_Scope scope(machine.m_context);
        Entity_Manager* entities = machine.m_game->Get_Entity_Manager();
        for (u32 slot = 0; slot < entities->Get_Entities_Count(); ++slot) {
            Entity_Base* entity = entities->Get_Slot(slot);
            if (entity != nullptr && entity->Is_Initialized() && action(*entity))
                return true;
        }
        return false;
    }
};

// A generator stepped a second time in one step: its count-down to the next spawn runs ahead.
bool Step_Generator_Again(Entity_Base& entity)
{
    auto* generator = dynamic_cast<Entity_Generator*>(&entity);
    if (generator == nullptr)
        return false;
    generator->Update(Step);
    return true;
}

const Entity_Divergence Entity_Divergences[] = {
    {"Generator", "an object generator stepped once more", "levels.objects_hall", 60, nullptr, Step_Generator_Again},
    {"Energy_Ball", "an energy ball stepped once more", "levels.objects_hall", 60,
     [](Entity_Base& entity) {
         auto* generator = dynamic_cast<Entity_Generator*>(&entity);
         return generator != nullptr && generator->Spawn_One() != nullptr;
     },
     [](Entity_Base& entity) {
         auto* ball = dynamic_cast<Energy_Ball*>(&entity);
         if (ball == nullptr || !ball->Is_Alive())
             return false;
         ball->Update(Step);
         return true;
     }},
    {"Golem", "the golem's charge begun", "levels.golem_arena", 120, nullptr,
     [](Entity_Base& entity) {
         auto* golem = dynamic_cast<Boss_Golem*>(&entity);
         if (golem == nullptr)
             return false;
         golem->Start_Charge();
         return true;
     }},
};

} // namespace

TEST_P(Two_Games_Divergence_Test, Is_Reported_At_The_Next_Check)
{
    const Entity_Divergence& c = GetParam();
    ASSERT_TRUE(Both_In_Gameplay());
    bool prepared[2] = {c.m_prepare == nullptr, c.m_prepare == nullptr};
    bool tried = false;
    bool changed = false;
    Machine* const machines[2] = {&m_host, &m_client};
    Run_Steps(c.m_step + 10, [&] {
        for (u32 i = 0; i < 2; ++i)
            if (!prepared[i] && machines[i]->Gameplay_Steps() == c.m_step - 20)
                prepared[i] = Apply_To_First(*machines[i], c.m_prepare);
        if (!tried && m_client.Gameplay_Steps() == c.m_step - 1) {
            tried = true;
            changed = Apply_To_First(m_client, c.m_change);
        }
    });
    ASSERT_TRUE(prepared[0] && prepared[1]) << c.m_what;
    ASSERT_TRUE(changed) << c.m_what << ": no such entity at step " << c.m_step - 1;
    EXPECT_EQ(m_host.m_hashes[c.m_step - 1], m_client.m_hashes[c.m_step - 1]) << "both games went alike so far";
    EXPECT_NE(m_host.m_hashes[c.m_step], m_client.m_hashes[c.m_step]) << c.m_what;
    for (Machine* machine : machines)
        EXPECT_EQ(c.m_step, machine->m_game->Get_Step_Hash_Exchange()->Get_Mismatch_Step()) << c.m_what;
}

INSTANTIATE_TEST_SUITE_P(Entities, Two_Games_Divergence_Test, ::testing::ValuesIn(Entity_Divergences),
                         [](const ::testing::TestParamInfo<Entity_Divergence>& info) {
                             return std::string(info.param.m_name);
                         });
