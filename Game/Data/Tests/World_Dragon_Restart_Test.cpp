// A player who falls in the flying boss's fight and starts again at one of its checkpoints: the
// built arena runs in-process, the boss asked where its checkpoint puts the players, the player made
// there as a restarted level makes it. The player stands on the arena's ground there, and the boss
// takes up its fight where the checkpoint left it: the second chase, or the wait for the lift.
#include "Built_World_Test.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Events/Event_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entity_Kinds.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/Viewport_Checker.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "Streaming/Streaming_Database.h"
#include "System/Master_Stream_Container.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;

namespace {

constexpr float Dragon_Step = 1.0f / 60;
// The top of the ledge the lift rises to, beside which the battle is fought.
constexpr float Ledge_Y = 8.0f;

class World_Dragon_Restart_Test : public Built_World_Test {
protected:
    // The arena as a restarted level builds it: its collision, the entity definitions, its spawner
    // run and the entities' start; then the players where the boss's checkpoint puts them, and the
    // boss told which checkpoint the level started at.
    void Start_At_Checkpoint(const char* checkpoint)
    {
        Open_Level("levels.dragon_arena", 1000.0f, true);
        ASSERT_FALSE(HasFatalFailure());

        m_boss = Boss_Base::Get_Current_Boss(m_level_services);
        ASSERT_NE(nullptr, m_boss) << "the arena's boss";
        const u32 id = Generate_MiniMD5(checkpoint);
        m_start = m_boss->Get_Checkpoint_Pos(id);
        Add_Players_At(m_start);
        m_boss->Start_From_Checkpoint(id);
    }

    // One gameplay step, the view a window round the player as its camera would show it.
    void Step_Level()
    {
        const Player_Actor* player = m_players ? m_players->Get_Player(0) : nullptr;
        const Vec2 at = player != nullptr ? player->Get_Position() : m_start;
        m_events->Dispatch(Dragon_Step);
        m_collision->Step(Dragon_Step);
        m_collision->Report_Overlaps();
        if (m_players) {
            const Player_Input_Frame idle{};
            m_players->Update(idle, idle, Dragon_Step);
            for (u32 i = 0; i < m_players->Get_Player_Count(); ++i)
                m_players->Get_Player(i)->Update_Graphics(Dragon_Step);
        }
        m_entities->Update(Dragon_Step);
        m_bullets->Update(Dragon_Step);
        if (m_view_on_lift)
            m_view.Update(View_Box{223.0f, 0.0f, 249.0f, 15.0f}, nullptr);
        else
            m_view.Update(View_Box{at.x - 13.0f, at.y - 7.5f, at.x + 13.0f, at.y + 7.5f}, nullptr);
    }

    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step_Level();
    }

    // What the level script sends the boss, as an invoke of the event named.
    void Send(const char* event)
    {
        Level_Obj_Support::Post_Invoke(&m_level_services, 1, -1, 0, -1, 0,
                                       static_cast<JQZ_ORVO::s32>(Generate_MiniMD5(event)));
    }

    // The player after falling onto whatever lies below the place it started at: on the ground,
    // at rest, not far below.
    void Expect_Standing_On_Ground(float ground_y)
    {
        Steps(120);
        const Player_Actor* player = m_players->Get_Player(0);
        ASSERT_NE(nullptr, player);
        EXPECT_TRUE(player->Is_On_Ground());
        EXPECT_NEAR(m_start.x, player->Get_Position().x, 0.5f);
        EXPECT_NEAR(ground_y, player->Get_Position().y, 0.3f);
        const Ray_Hit below = m_collision->Ray_Cast(m_start, {m_start.x, m_start.y - 30.0f});
        ASSERT_TRUE(below.hit) << "solid ground under the place";
        EXPECT_NEAR(ground_y, below.point.y, 0.05f);
    }

    // One gameplay step with the player's input: left or right (-1, 0, 1), and jump pressed.
    void Step_With_Input(float x, bool jump, bool jump_held)
    {
        Player_Input_Frame input{};
        input.m_state.m_axes[0] = x;
        input.m_state.m_down = jump_held ? 1u : 0u;
        input.m_state.m_pressed = jump ? 1u : 0u;
        const Player_Input_Frame idle{};
        const Vec2 at = m_players->Get_Player(0)->Get_Position();
        m_events->Dispatch(Dragon_Step);
        m_collision->Step(Dragon_Step);
        m_collision->Report_Overlaps();
        m_players->Update(input, idle, Dragon_Step);
        m_entities->Update(Dragon_Step);
        m_bullets->Update(Dragon_Step);
        m_view.Update(View_Box{at.x - 13.0f, at.y - 7.5f, at.x + 13.0f, at.y + 7.5f}, nullptr);
    }

    // A player walking west along the terrace who takes a running jump at its west end onto the
    // ledge, stops short of the ledge's west end, then edges off it and drops: where it comes to
    // rest on the floor, at most 40 seconds on (the terrace is long). The drop from the terrace to
    // the ledge lands hard, and a hard landing ends with its animation, which does not play here:
    // once on the ledge the player is set down there afresh, standing.
    void Walk_West_To_The_Lift()
    {
        Player_Actor* player = m_players->Get_Player(0);
        ASSERT_NE(nullptr, player);
        bool held = false;
        int stopped = 0;
        bool off_terrace = false;
        bool landed = false;
        for (int i = 0; i < 40 * 60; ++i) {
            const Vec2 at = player->Get_Position();
            const bool grounded = player->Is_On_Ground();
            if (!landed && grounded && std::fabs(at.y - Ledge_Y) < 0.2f) {
                landed = true;
                player->Teleport({at.x, at.y + 0.5f}, false);
                Step_With_Input(0.0f, false, false);
                continue;
            }
            off_terrace = off_terrace || at.x < 262.0f;
            if (off_terrace && grounded && at.y < 1.0f)
                break;
            const bool jump = grounded && at.y > 19.5f && at.x < 263.0f;
            held = jump || (held && !grounded);
            const bool on_ledge = grounded && std::fabs(at.y - Ledge_Y) < 0.2f;
            float x = -1.0f;
            if (on_ledge && at.x < 241.0f && stopped < 60)
                x = 0.0f, ++stopped;
            else if (on_ledge && stopped >= 60)
                x = -0.6f;
            else if (!grounded && at.y < Ledge_Y && at.x < 237.6f)
                x = 0.0f;
            Step_With_Input(x, jump, held);
        }
        EXPECT_TRUE(player->Is_On_Ground());
        // On the lift, whose call box is 3 wide round x 236.
        EXPECT_NEAR(236.0f, player->Get_Position().x, 1.5f);
        EXPECT_LT(player->Get_Position().y, 1.5f);
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_log->Texts())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Boss_Base* m_boss = nullptr;
    Vec2 m_start{};
    /// The camera on the lift, as the players ride it, in place of on the player.
    bool m_view_on_lift = false;
};

} // namespace

TEST_F(World_Dragon_Restart_Test, After_The_First_Chase_The_Player_Starts_On_The_Approach_And_The_Boss_Chases_Once_More)
{
    Start_At_Checkpoint("boss_checkpoint_04_01");
    // On the floor of the approach, west of the run.
    EXPECT_LT(m_start.x, -17.0f);
    Expect_Standing_On_Ground(0.0f);
    // Met in the run's middle, the boss goes straight to its second chase, beams and all.
    Send("boss_reached");
    Steps(120);
    EXPECT_TRUE(Logged("entities.dragon: chase 2")) << "the chase it flies is its second";
    EXPECT_FALSE(Logged("entities.dragon: chase 1"));
    EXPECT_TRUE(Logged("Beam attacks on."));
    EXPECT_FALSE(Logged("entities.dragon: awake")) << "no second roar";
}

TEST_F(World_Dragon_Restart_Test, After_The_Lift_Set_Off_The_Player_Starts_On_The_Terrace_And_The_Boss_Waits_For_The_Lift)
{
    Start_At_Checkpoint("boss_checkpoint_04_02");
    Expect_Standing_On_Ground(20.0f);
    // The boss does not wake when met again: it waits for the lift, and once the lift has carried
    // the players up, the battle begins.
    Send("boss_reached");
    Steps(60);
    EXPECT_FALSE(Logged("entities.dragon: awake"));
    EXPECT_FALSE(Logged("entities.dragon: chase"));
    // West along the terrace, a running jump over the railing onto the ledge, and off its west end
    // down onto the lift.
    Walk_West_To_The_Lift();
    // The players on the lift (the camera with them), which the level script starts.
    m_view_on_lift = true;
    Steps(2);
    Send("dragon_arena_lift");
    Steps(8 * 60);
    EXPECT_TRUE(Logged("platform start."));
    EXPECT_TRUE(Logged("platform stop."));
    EXPECT_TRUE(Logged("entities.dragon: the battle begins"));
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}
