// The player manager: creation at the spawn point, the step, the queries, the actions on all
// players and the routing of flow, damage and flow-power events.
#include "Player_Test_Support.h"

#include "Game/Entities/Player/Player_States.h"

using namespace JQZ_ORVO;
using namespace Player_Test;

namespace {

// Drives the manager through the fixture's m_players and reads the outcome back from the players.
// The two helpers serve the flow tests: Both_Flows prepares a player, and Post_Flow then sends a
// change through the event queue, so the manager's routing decides who switches.
class Player_Manager_Test : public Player_Fixture {
protected:
    // Posts the change and dispatches it in the same call, so an expectation on the next line
    // already sees the result. The player index names whose button was pressed, which need not be
    // the player that ends up switching.
    void Post_Flow(u32 player, s32 align)
    {
        const Player_Flow_Align_Change_Event event = {player, align};
        m_events.Post(Event_Ids::player_flow_align_change, &event, sizeof(event), Event_Post_Local);
        Dispatch();
    }
    // Leaves the player on LIGHT with both flow abilities granted, so that a later SWAP has a dark
    // flow to go to. The flow tests count on this start: one swap gives DARK, a second gives LIGHT
    // again.
    void Both_Flows(Player_Actor& p)
    {
        p.Grant_Ability(Player_Ability::at_light_flow);
        p.Grant_Ability(Player_Ability::at_dark_flow);
        p.Set_Player_Flow(Flow_Align::LIGHT);
    }
};

} // namespace

TEST_F(Player_Manager_Test, Players_Are_Made_At_The_Spawn_Point_Facing_Its_Way)
{
    // The second argument is the facing. It has to be set before Create_Players, which places the
    // players from the stored point.
    m_players->Set_Spawn_Pos({4.0f, 2.0f}, -1);
    EXPECT_EQ(Logged("Player_Manager: Player_Spawn_Pos = 4.000000, 2.000000"), 1);
    m_players->Create_Players(false);
    ASSERT_EQ(m_players->Get_Player_Count(), 1u);
    EXPECT_EQ(Player(0).Get_Position().x, 4.0f);
    EXPECT_EQ(Player(0).Get_Facing_Dir(), -1);
    EXPECT_EQ(Player(0).Get_Obj_Type(), 1);
    EXPECT_EQ(Player(0).Get_Cur_State_Id(), static_cast<u32>(Player_States::State_Falling));
    EXPECT_EQ(m_players->Get_Local_Player_Index(), 0u);
    // With a single player there is no other index, and the query answers with the no_local_player
    // sentinel. Test for it before using the result as an index.
    EXPECT_EQ(m_players->Get_Other_Player_Index(), Player_Manager::no_local_player);
    EXPECT_TRUE(Player(0).Is_Local_Player());
    // Co-op: the same players are placed again and a second one joins, 1 apart around the point.
    Player_Actor* first = &Player(0);
    // The second call must keep the existing player object, which the address comparison below
    // checks: a reference taken before a co-op partner joins stays valid. Around x = 4 the pair
    // stands at 4 - 0.5 = 3.5 and 4 + 0.5 = 4.5.
    m_players->Create_Players(true);
    ASSERT_EQ(m_players->Get_Player_Count(), 2u);
    EXPECT_EQ(&Player(0), first);
    EXPECT_EQ(Player(0).Get_Position().x, 3.5f);
    EXPECT_EQ(Player(1).Get_Position().x, 4.5f);
    EXPECT_EQ(Player(1).Get_Obj_Id(), 1u);
    EXPECT_EQ(m_players->Get_Other_Player_Index(), 1u);
    EXPECT_FALSE(Player(1).Is_Local_Player());
    EXPECT_EQ(Player(1).Get_Mesh_Set(), 1u) << "the second player wears the second row of meshes";
    // Each player's entity carries its own name id.
    EXPECT_EQ(Player(0).Get_Name_Id(), Player_Manager::player_1_name_id);
    EXPECT_EQ(Player(1).Get_Name_Id(), Player_Manager::player_2_name_id);
    // The ids are also pinned as literals, so a change to the constants themselves fails here and
    // not just a mix-up between the two players.
    EXPECT_EQ(Player_Manager::player_1_name_id, 0xD5330995u);
    EXPECT_EQ(Player_Manager::player_2_name_id, 0x61D8E305u);
}

TEST_F(Player_Manager_Test, A_Step_Without_Time_Is_Skipped_And_The_Time_Scale_Slows_Players)
{
    Player_Actor& p = Spawn({0.0f, 100.0f});
    // A step of exactly 0 is refused with an error line and leaves the velocity untouched. The
    // gravity check further down needs that, since it expects the speed of a single step from
    // rest.
    m_players->Update_From_Controllers(nullptr, nullptr, 0.0f);
    EXPECT_EQ(Logged("Error! PlrMgr delta_t was <= 0.0f! Skipping frame..."), 1);
    EXPECT_EQ(p.Get_Velocity().y, 0.0f);
    // A scale of 0 is raised to 0.01, so a positive frame time stays positive after scaling.
    m_players->Set_Time_Scale(0.0f);
    EXPECT_FLOAT_EQ(m_players->Get_Time_Scale(), 0.01f);
    m_players->Set_Time_Scale(0.5f);
    Run(1);
    // The scale shortens the step that gravity is integrated over: with a step of 1/60 s, 40.2 /
    // 60 * 0.5 gives 0.335 downward instead of 0.67.
    EXPECT_NEAR(p.Get_Velocity().y, -40.2f * Step * 0.5f, 1e-5f);
    // The first moves of a slowed fall are below the mover's smallest: the player still falls.
    Run(30);
    // 31 half steps are about 0.26 s, a free fall of roughly 1.3 units from 100. A mover that
    // dropped the tiny first moves for good would leave the player above 99.
    EXPECT_LT(p.Get_Position().y, 99.0f);
}

TEST_F(Player_Manager_Test, A_Player_The_Manager_Does_Not_Step_Does_Not_Move)
{
    // Placed high up with no floor, so one step of gravity would show. Ten rounds of the player's
    // own Update and Post_Update must change neither height nor speed: the movement is run by the
    // manager's step.
    Player_Actor& p = Spawn({0.0f, 100.0f});
    for (int i = 0; i < 10; ++i) {
        p.Update(Step);
        p.Post_Update(Step);
    }
    EXPECT_EQ(p.Get_Position().y, 100.0f);
    EXPECT_EQ(p.Get_Velocity().y, 0.0f);
}

TEST_F(Player_Manager_Test, Walks_And_Teleports_Spread_The_Players_By_The_Spawn_Offset)
{
    Add_Floor();
    Spawn({0.0f, 0.05f}, true);
    // The targets are read back without running a step, so this covers how the goal is split and
    // not the walk itself. Player 0 takes the left half of the offset, player 1 the right; a
    // teleport shifts x the same way and leaves y alone.
    m_players->Walk_Players_To(10.0f);
    EXPECT_EQ(Player(0).Get_Auto_Walk().Get_Target_X(), 9.5f);
    EXPECT_EQ(Player(1).Get_Auto_Walk().Get_Target_X(), 10.5f);
    m_players->Teleport_Players({-3.0f, 4.0f}, true);
    EXPECT_EQ(Player(0).Get_Position().x, -3.5f);
    EXPECT_EQ(Player(1).Get_Position().x, -2.5f);
    EXPECT_EQ(Player(1).Get_Position().y, 4.0f);
}

TEST_F(Player_Manager_Test, Queries_Over_The_Players)
{
    Spawn({0.0f, 5.0f}, true);
    m_players->Teleport_Players({0.0f, 5.0f}, true);
    // Strict overlap of the body boxes (x -0.675 .. -0.325 and 0.325 .. 0.675).
    EXPECT_EQ(m_players->Count_Players_In_Box({-1.0f, 0.0f, 1.0f, 10.0f}), 2u);
    // The box starts at 0.4, right of player 0's edge at -0.325 but inside player 1's body, so one
    // player counts.
    EXPECT_EQ(m_players->Count_Players_In_Box({0.4f, 0.0f, 1.0f, 10.0f}), 1u);
    EXPECT_EQ(m_players->Count_Players_In_Box({0.675f, 0.0f, 1.0f, 10.0f}), 0u) << "touching is not overlapping";
    EXPECT_FALSE(m_players->Is_Any_Player_In_Box({5.0f, 0.0f, 6.0f, 10.0f}));
    // The bounds are the union of both bodies: the left edge comes from player 0, the right edge
    // from player 1.
    const View_Box bounds = m_players->Get_Players_Bounds();
    EXPECT_NEAR(bounds.min_x, -0.675f, 1e-5f);
    EXPECT_NEAR(bounds.max_x, 0.675f, 1e-5f);
    // The vector runs from the given point to the player. From x = 3 it is 0.5 - 3 = -2.5 to
    // player 1 and -3.5 to player 0, so the limit of -3 tells the two apart.
    const Vec2 v = m_players->Get_Vector_To_Nearest_Player({3.0f, 5.0f});
    EXPECT_GT(v.x, -3.0f) << "the second player is nearer";

    // The health factor: the largest entry over the players by whole health.
    struct Factor_Case {
        float first, second, factor;
    };
    // The worst-off player decides: healths 1 and 3 give 0.15, not the 0.05 of full health. The
    // fraction is dropped before the lookup, so 2.5 counts as 2 and gives 0.1. A health of 0 is a
    // valid entry too, with 0.15.
    for (const Factor_Case& c : {Factor_Case{3.0f, 3.0f, 0.05f}, Factor_Case{1.0f, 3.0f, 0.15f},
                                 Factor_Case{2.5f, 3.0f, 0.1f}, Factor_Case{0.0f, 2.0f, 0.15f}}) {
        Player(0).Set_Health(c.first);
        Player(1).Set_Health(c.second);
        EXPECT_FLOAT_EQ(m_players->Get_Health_Factor(), c.factor) << c.first << " " << c.second;
    }

    // The common flow: player 0's when both agree.
    for (u32 i = 0; i < 2; ++i)
        Both_Flows(Player(i));
    EXPECT_EQ(m_players->Get_Common_Flow(), Flow_Align::LIGHT);
    // One differing player is enough for UNDEFINED; the query does not fall back to player 0's
    // flow, so callers have to handle that value.
    Player(1).Set_Player_Flow(Flow_Align::DARK);
    EXPECT_EQ(m_players->Get_Common_Flow(), Flow_Align::UNDEFINED);
}

TEST_F(Player_Manager_Test, Death_Needs_Every_Player_Dead_No_Ball_On_Its_Way_And_No_Block)
{
    Spawn({0.0f, 5.0f}, true);
    EXPECT_TRUE(m_players->Are_All_Players_Alive());
    // One death makes both queries false. They are not opposites, so "not all alive" must not be
    // read as "the party is dead".
    Player(0).Kill(Default_Damage_Info());
    EXPECT_FALSE(m_players->Are_All_Players_Alive());
    EXPECT_FALSE(m_players->Are_Death_Conditions_Met());
    Player(1).Kill(Default_Damage_Info());
    EXPECT_TRUE(m_players->Are_Death_Conditions_Met());
    // The block wins even with both players dead, and takes effect on the next query without a
    // step.
    m_players->Set_Revive_Blocked(true);
    EXPECT_FALSE(m_players->Are_Death_Conditions_Met());
}

TEST_F(Player_Manager_Test, Damage_Events_Reach_The_Player_They_Name)
{
    Spawn({0.0f, 5.0f}, true);
    // One event object serves both posts and is changed between them, before anything is
    // dispatched. The expected loss on player 1 therefore depends on Post having taken a copy.
    Entity_Damage_Event event;
    event.m_obj_type = 1;
    event.m_obj_id = 1;
    event.m_info = Default_Damage_Info();
    event.m_info.m_damage = 1.0f;
    m_events.Post(Event_Ids::entity_damage, &event, sizeof(event), Event_Post_Local);
    // The id 0 matches player 0 on purpose: the type alone must keep this hit away, or player 0
    // would drop from 3 to 2.
    event.m_obj_type = 54; // an enemy's: not the players'
    event.m_obj_id = 0;
    m_events.Post(Event_Ids::entity_damage, &event, sizeof(event), Event_Post_Local);
    Dispatch();
    EXPECT_EQ(Player(0).Get_Health(), 3.0f);
    EXPECT_EQ(Player(1).Get_Health(), 2.0f);
}

TEST_F(Player_Manager_Test, Flow_Presses_Switch_One_Player_Or_Both_In_The_Switch_Mode)
{
    Spawn({0.0f, 5.0f}, true);
    for (u32 i = 0; i < 2; ++i)
        Both_Flows(Player(i));
    Post_Flow(1, Flow_Align::SWAP);
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::LIGHT);
    EXPECT_EQ(Player(1).Get_Flow_Align(), Flow_Align::DARK);

    // Swapped control: each button drives the other player.
    m_players->Set_Swap_Flow_Behavior(true);
    // Player 1's button now swaps player 0 from LIGHT to DARK, while player 1 keeps the DARK of
    // the previous press. Both enter the switch mode below with the same flow.
    Post_Flow(1, Flow_Align::SWAP);
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::DARK);
    EXPECT_EQ(Player(1).Get_Flow_Align(), Flow_Align::DARK);
    m_players->Set_Swap_Flow_Behavior(false);

    // The switch mode: only the switcher's press counts, and it swaps both.
    m_players->Set_Flow_Switcher(0);
    EXPECT_TRUE(m_players->Is_Flow_Switch_Mode());
    EXPECT_TRUE(Player(0).Is_Flow_Switch_Player());
    // Player 1 is not the switcher, so its press is dropped and both stay DARK. The same press
    // from player 0 then moves both to LIGHT.
    Post_Flow(1, Flow_Align::SWAP);
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::DARK);
    EXPECT_EQ(Player(1).Get_Flow_Align(), Flow_Align::DARK);
    Post_Flow(0, Flow_Align::SWAP);
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::LIGHT);
    EXPECT_EQ(Player(1).Get_Flow_Align(), Flow_Align::LIGHT);
    // player_swap is a request and not an index: it hands the role to the other player, here from
    // 0 to 1, and the getter returns the resulting index.
    m_players->Set_Flow_Switcher(Player_Manager::player_swap);
    EXPECT_EQ(m_players->Get_Flow_Switcher(), 1u);
    EXPECT_TRUE(Player(1).Is_Flow_Switch_Player());
    EXPECT_FALSE(Player(0).Is_Flow_Switch_Player());
}

TEST_F(Player_Manager_Test, A_Pressed_Flow_Button_Asks_The_Manager_Through_Its_Event)
{
    Spawn({0.0f, 50.0f});
    Both_Flows(Player(0));
    Scripted_Controller pad;
    pad.pressed[2] = true;
    // A single step carries the press from the controller through the event to the player, turning
    // LIGHT into DARK.
    Run(1, &pad);
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::DARK);
    // Without the flag of the current state the button does nothing.
    Player(0).Get_Controls().flags &= ~static_cast<u32>(Player_Control_Flags::Flow_Switch);
    // The button is still scripted as pressed and the queue is dispatched, so a request that
    // slipped past the cleared flag would swap the player back to LIGHT.
    m_players->Update_From_Controllers(&pad, nullptr, Step);
    Dispatch();
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::DARK);
}

TEST_F(Player_Manager_Test, The_Flow_Barrier_Takes_Flow_Powers_Beyond_Its_Radius_And_Gives_Them_Back)
{
    Add_Floor();
    Spawn({0.0f, 0.05f}, true);
    for (u32 i = 0; i < 2; ++i)
        Both_Flows(Player(i));
    m_players->Enable_Flow_Barrier(true);
    EXPECT_TRUE(Player(0).Has_Flow_Barrier());
    EXPECT_FLOAT_EQ(Player(0).Get_Revive_Radius(), 7.0f);
    struct Case {
        float distance;
        bool removed;
    };
    // The order of the rows matters, because the barrier has hysteresis. Powers are still there at
    // 31 and gone at 31.6, yet remain gone at 30.5 and come back by 29.5. Between the two limits
    // the answer depends on which side the partners came from.
    for (const Case& c : {Case{28.0f, false}, Case{31.0f, false}, Case{31.6f, true}, Case{30.5f, true},
                          Case{29.5f, false}}) {
        Player(1).Teleport({Player(0).Get_Position().x + c.distance, 0.05f}, true);
        Run(2);
        EXPECT_EQ(Player(0).Are_Flow_Powers_Removed(), c.removed) << c.distance;
        EXPECT_EQ(Player(1).Are_Flow_Powers_Removed(), c.removed) << c.distance;
    }
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::LIGHT) << "given back with the alignment";

    // Raised again while the partners are apart (a level script's start), the barrier starts afresh:
    // the powers it took are usable again, and nothing is left taken that no one would give back.
    Player(1).Teleport({Player(0).Get_Position().x + 40.0f, 0.05f}, true);
    Run(2);
    ASSERT_TRUE(Player(0).Are_Flow_Powers_Removed());
    m_players->Enable_Flow_Barrier(true);
    Player(1).Teleport({Player(0).Get_Position().x + 2.0f, 0.05f}, true);
    Run(2);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_FALSE(Player(i).Are_Flow_Powers_Removed()) << i;
        // The whole ability mask is compared, so a single bit left cleared by the barrier would
        // show.
        EXPECT_EQ(Player(i).Get_Progress().m_abilities_enabled, u32(Player_Ability::all_enabled)) << i;
        EXPECT_EQ(Player(i).Set_Player_Flow(Flow_Align::SWAP), Flow_Align::LIGHT) << i << ": the flow switch works";
    }

    // Taken down while the partners are apart, the barrier gives the powers back at once: nothing
    // else would any more.
    Player(1).Teleport({Player(0).Get_Position().x + 40.0f, 0.05f}, true);
    Run(2);
    ASSERT_TRUE(Player(0).Are_Flow_Powers_Removed());
    // No step runs before the checks below, so the call itself has to restore the powers.
    m_players->Enable_Flow_Barrier(false);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_FALSE(Player(i).Has_Flow_Barrier()) << i;
        EXPECT_FALSE(Player(i).Are_Flow_Powers_Removed()) << i;
    }
    EXPECT_EQ(Player(0).Get_Flow_Align(), Flow_Align::LIGHT);
    Run(2);
    EXPECT_FALSE(Player(0).Are_Flow_Powers_Removed()) << "no barrier, apart as they are";
}

TEST_F(Player_Manager_Test, Actions_On_All_Players)
{
    // Most checks look at player 1, because an action that reached just the local player would
    // pass on player 0.
    Spawn({0.0f, 5.0f}, true);
    // Sets the maximum along with the current health, which is why the later heal brings player 0
    // from 2 to 6 and not to the starting 3.
    m_players->Set_All_Health(6.0f);
    EXPECT_EQ(Player(1).Get_Health_Max(), 6.0f);
    EXPECT_EQ(Player(1).Get_Health(), 6.0f);
    Player(0).Set_Health(2.0f);
    m_players->Heal_All_Players();
    EXPECT_EQ(Player(0).Get_Health(), 6.0f);
    m_players->Set_All_Flow(4.0f);
    EXPECT_EQ(Player(1).Get_Max_Flow(), 4.0f);
    EXPECT_EQ(Player(1).Get_Flow(), 4.0f);
    m_players->Grant_Ability_All(Player_Ability::at_ground_slide);
    EXPECT_TRUE(m_players->Has_Ability(Player_Ability::at_ground_slide));
    EXPECT_TRUE(Player(1).Has_Ability(Player_Ability::at_ground_slide));
    m_players->Remove_Ability_All(Player_Ability::at_ground_slide);
    EXPECT_FALSE(Player(1).Has_Ability(Player_Ability::at_ground_slide));
    m_players->Set_Invincible(2.0f);
    EXPECT_EQ(Player(1).Get_Blink_Kind(), Player_Actor::blink_invincible);
    m_players->Set_Players_Visible(false);
    EXPECT_FALSE(Player(1).Is_Visible());
    m_players->Set_Flashback_Mesh();
    EXPECT_EQ(Player(0).Get_Mesh_Set(), 0u) << "a co-op game keeps its meshes";
    m_players->Pause_All(true);
    EXPECT_TRUE(m_players->Is_Paused());
    EXPECT_TRUE(Player(1).Is_Paused_Game());
    m_players->Unpause_All(true);
    EXPECT_FALSE(Player(1).Is_Paused_Game());
}

