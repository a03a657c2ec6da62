// The spider driven by state changes and invokes: appear points, the glows that follow the turret
// once the battle is prepared, carried bodies, checkpoints, death and a spider met again; and the eye
// beam's target, which every machine of a co-op game must choose alike.
#include "Spider_Fixture.h"


#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "System/Entity_Variables.h"
#include "System/Localization/Localization_Ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace JQZ_ORVO;

namespace {

class Boss_Spider_Test : public Spider_Test::Fixture {};

TEST_F(Boss_Spider_Test, Appear_Takes_The_Point_The_Last_Event_Named_And_Leans_On_The_Sides)
{
    Boss_Spider& spider = Spawn_Spider();
    // Each case passes through limbo at x 60, so the x reached afterwards is appear's own doing.
    // The first row has to stay first: the spider remembers the last event named, and x 20 is
    // where it appears before one has come. The rotations are 20 degrees, 0.349 radians, to either
    // side for the points at 30 and 50.
    const struct {
        u32 event; // 0: none yet
        float x;
        float rotation;
    } cases[] = {
        {0, 20.0f, 0.0f},
        {0x3C6B018B, 30.0f, -0.3490659f},
        {0x914EE8D3, 40.0f, 0.0f},
        {0x0B77BFE3, 50.0f, 0.3490659f},
    };
    for (const auto& c : cases) {
        if (c.event != 0)
            Send(c.event);
        spider.Change_State(Spider_Test::limbo);
        EXPECT_EQ(spider.Get_Position().x, 60.0f) << "limbo waits at point 6";
        spider.Change_State(Spider_Test::appear);
        EXPECT_EQ(spider.Get_Position().x, c.x) << c.event;
        EXPECT_FLOAT_EQ(spider.Get_Rotation(), c.rotation) << c.event;
    }
}

TEST_F(Boss_Spider_Test, The_Glows_Follow_The_Turret_Lamps_Only_Once_The_Battle_Is_Prepared)
{
    Boss_Spider& spider = Spawn_Spider();
    Send(Spider_Turret::event_lamp_0_lit);
    Run(0.5f);
    EXPECT_FALSE(spider.Get_Glow(0).lit) << "before the preparation the lamp events change nothing";
    EXPECT_FALSE(spider.Is_Battle_Prepared());

    // Preparing lights both glows, though this test has so far sent a lit event for lamp 0 alone.
    // It also moves the spider to x 40 and sends boss_battle_camera once.
    Send(Actor_Test::Id("boss_checkpoint_03_02"));
    EXPECT_TRUE(spider.Is_Battle_Prepared());
    EXPECT_TRUE(Logged("Spider battle prepare"));
    EXPECT_EQ(Sent(Actor_Test::Id("boss_battle_camera")), 1u);
    EXPECT_EQ(spider.Get_Position().x, 40.0f);
    EXPECT_TRUE(spider.Get_Glow(0).lit);
    EXPECT_TRUE(spider.Get_Glow(1).lit);

    Send(Spider_Turret::event_lamp_1_out);
    EXPECT_TRUE(spider.Get_Glow(0).lit);
    EXPECT_FALSE(spider.Get_Glow(1).lit);
    Send(Spider_Turret::event_lamp_1_lit);
    EXPECT_TRUE(spider.Get_Glow(1).lit);
    Send(0x87902D7C);
    EXPECT_TRUE(spider.Get_Glow(0).pulsing);
    Run(2.0f);
    EXPECT_TRUE(spider.Get_Glow(0).pulsing) << "the breathing goes on";
    // One event does both: it ends the pulse of glow 0 and starts that of glow 1.
    Send(0x4EC2963C);
    EXPECT_FALSE(spider.Get_Glow(0).pulsing);
    EXPECT_TRUE(spider.Get_Glow(1).pulsing);
}

TEST_F(Boss_Spider_Test, Modes_Carried_Bodies_And_Checkpoints_Follow_The_States)
{
    // The manager has to be in the services before the spawn, as the spider's bodies, checked just
    // below, are made with it.
    Owner_Ptr<Collision_Manager> collision;
    Create_Collision_Manager(collision);
    m_level_services.collision = collision.Get();
    Boss_Spider& spider = Spawn_Spider();
    ASSERT_NE(spider.Get_Body(1), nullptr);
    EXPECT_EQ(spider.Get_Mode(), Boss_Spider::mode_other);
    spider.Change_State(Spider_Test::climb_up);
    EXPECT_EQ(spider.Get_Mode(), Boss_Spider::mode_climbing);
    // The event hangs body 1 on the spider during the climb. The change to stomp below then lets
    // go of it without a further event.
    Send(0xB210BC2B);
    EXPECT_EQ(spider.Get_Carried_Body(), spider.Get_Body(1));
    spider.Change_State(Spider_Test::stomp);
    EXPECT_EQ(spider.Get_Carried_Body(), nullptr) << "leaving the climb drops the body";
    EXPECT_EQ(spider.Get_Mode(), Boss_Spider::mode_stomping);
    spider.Change_State(Spider_Test::intro_web);
    EXPECT_EQ(spider.Get_Mode(), Boss_Spider::mode_other);
    spider.Change_State(Spider_Test::retreat);
    Dispatch();
    EXPECT_TRUE(Logged("Boss::Checkpoint("));
    EXPECT_EQ(spider.Get_Checkpoint_Pos(Actor_Test::Id("boss_checkpoint_03_01")).x, -8.6f);
    EXPECT_EQ(spider.Get_Checkpoint_Pos(Actor_Test::Id("boss_checkpoint_03_02")).y, -68.85f);
    // The collision manager ends with this test, so both entities are killed and the kills
    // dispatched while it still exists. Clearing the fixture's pointers keeps later code from
    // reaching the dead entities through them.
    spider.Kill();
    Dispatch();
    m_spider = nullptr;
    m_turret->Kill();
    Dispatch();
    m_turret = nullptr;
}

TEST_F(Boss_Spider_Test, Death_Darkens_It_For_Good_And_A_Spider_Met_Again_Tells_The_Level)
{
    Entity_Variables variables;
    Boss_Spider& spider = Spawn_Spider(false);
    spider.Change_State(Spider_Test::dying);
    spider.Set_Health(0.0f);
    // Only its looks run here: the enemy's own death would take it away.
    auto looks = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += Spider_Test::Step)
            spider.Update_Graphics(Spider_Test::Step);
    };
    looks(1.0f);
    const float* colour = spider.Get_Body_Colour();
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    looks(2.0f);
    EXPECT_FLOAT_EQ(spider.Get_Body_Colour()[0], 0.1f) << "no pulse after death";
    // Dying alone does not finish the boss: boss_end does. The state is stored after that event,
    // so the second spider loads a beaten one.
    EXPECT_FALSE(spider.Is_Boss_Done());
    Send(Actor_Test::Id("boss_end"));
    EXPECT_TRUE(spider.Is_Boss_Done());
    spider.Store_State(&variables, 9, false);
    spider.Kill();
    Dispatch();

    Boss_Spider& again = Spawn_Spider(false);
    again.Load_State(&variables, 9);
    // The record is cleared before Screen_Activate, so the one event_met_again counted below comes
    // from this activation and not from the spawn.
    m_invokes->event_ids.clear();
    again.Screen_Activate();
    EXPECT_TRUE(again.Is_Boss_Done());
    EXPECT_EQ(Sent(Boss_Spider::event_met_again), 1u);
    // It comes up dead: out of the fight (its script does not run) and dark for good.
    EXPECT_FALSE(again.Is_Active()) << "a beaten spider met again does not fight";
    for (float t = 0.0f; t < 2.0f; t += Spider_Test::Step)
        again.Update_Graphics(Spider_Test::Step);
    EXPECT_FLOAT_EQ(again.Get_Body_Colour()[0], 0.1f) << "no pulse on a spider beaten before";
    EXPECT_EQ(again.Get_Carried_Body(), nullptr);
}

TEST_F(Boss_Spider_Test, Its_Bar_Shows_From_The_Battle_Preparation_Until_It_Is_Beaten)
{
    Boss_Test::Recording_Hud& hud = m_hud;
    Boss_Spider& spider = Spawn_Spider(false);
    Run(Spider_Test::Step);
    // The hud is called even while there is no bar, with active false, so the test looks at the
    // last call and not at the number of calls.
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_FALSE(hud.calls.back().active) << "no bar while it only shows itself";

    Send(Actor_Test::Id("boss_checkpoint_03_02"));
    Run(Spider_Test::Step);
    EXPECT_TRUE(hud.calls.back().active);
    EXPECT_EQ(static_cast<s32>(hud.calls.back().name), Localization_Ids::Find_String_Id("boss_spider"));
    EXPECT_FLOAT_EQ(hud.calls.back().health, 20.0f);
    EXPECT_FLOAT_EQ(hud.calls.back().health_max, 20.0f);

    // A turret's hit on its weak point: the bar follows.
    Damage_Info info = Default_Damage_Info();
    info.m_damage = 1.0f;
    info.m_attack_dir = 1.0f;
    info.m_col_obj_id = 0;
    spider.Receive_Damage(info);
    Run(Spider_Test::Step);
    EXPECT_FLOAT_EQ(hud.calls.back().health, 19.0f);

    spider.Change_State(Spider_Test::dying);
    spider.Set_Health(0.0f);
    spider.Update(Spider_Test::Step);
    EXPECT_FALSE(hud.calls.back().active) << "beaten, the bar goes";
}

TEST_F(Boss_Spider_Test, A_Path_Too_Short_For_The_Script_Is_Refused)
{
    // The test makes its own spider to give it a path of one point. Limbo asks for point 6, and
    // the answer has to be a logged refusal and not a read past the end of the path.
    auto* spider = dynamic_cast<Boss_Spider*>(m_entities->Create_Entity(Actor_Test::Id("spider"), {1, 2}, 0.0f, 0xFFFFu));
    ASSERT_NE(spider, nullptr);
    spider->Get_Path_Mover().Add_Point({0.0f, 0.0f}, 1.0f, 0);
    m_entities->Initialize();
    spider->Screen_Activate();
    spider->Change_State(Spider_Test::limbo);
    EXPECT_TRUE(Logged("its path has no point 6"));
}

// Two machines of one co-op game: the same players, each with a different local player.
TEST(Spider_Eye_Beam, Both_Machines_Aim_At_The_Same_Player)
{
    Event_Manager events{false};
    // The event manager is registered globally. It is set before the collision manager and the
    // players are made, and unset at the end because events is destroyed with the test.
    Set_Event_Managers(&events, nullptr);
    Owner_Ptr<Collision_Manager> collision;
    Create_Collision_Manager(collision);
    Level_Services level;
    level.collision = collision.Get();
    level.events = &events;
    // Seen from the origin, 3 against 8 picks player 0, 9 against about 2.2 picks player 1, and 4
    // against 4 is the tie. In the last row 1 against 9 would pick player 0 if it were alive. The
    // beam's depth of 5 is the same for both players and changes no order.
    const struct {
        Vec2 first, second;
        u32 expected;
        bool first_dead;
    } cases[] = {
        {{-3.0f, 0.0f}, {8.0f, 0.0f}, 0, false},
        {{-9.0f, 0.0f}, {2.0f, 1.0f}, 1, false},
        {{-4.0f, 0.0f}, {4.0f, 0.0f}, 0, false}, // a tie goes to the lower index
        {{-1.0f, 0.0f}, {9.0f, 0.0f}, 1, true},  // the nearer player is dead
    };
    for (const auto& c : cases) {
        for (u32 local = 0; local < 2; ++local) {
            Player_Manager players(&level);
            players.Set_Spawn_Pos({0.0f, 0.0f}, 1);
            players.Create_Players(true);
            players.Initialize_Players();
            players.Get_Player(0)->Teleport(c.first, true);
            players.Get_Player(1)->Teleport(c.second, true);
            if (c.first_dead)
                players.Get_Player(0)->Set_Health(0.0f);
            // The two passes differ in the local index alone, so a choice that leaned on the local
            // player would fail in one of them.
            players.Set_Local_Player_Index(local);
            const Entity_Base* target = Boss_Spider::Choose_Beam_Target(&players, {0.0f, 0.0f, 5.0f});
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target, players.Get_Player(c.expected)) << "local " << local;
        }
    }
    // Nobody alive: no target, never an index past the players.
    Player_Manager none;
    EXPECT_EQ(Boss_Spider::Choose_Beam_Target(&none, {0.0f, 0.0f, 0.0f}), nullptr);
    collision.Reset();
    Set_Event_Managers(nullptr, nullptr);
}

TEST(Spider_Eye_Beam, The_Look_At_Frame_Points_Its_Z_Axis_At_The_Target)
{
    // The target is 60 units straight down z from the eye, so the direction is (0, 0, -1). It
    // lands in elements 8 to 10, the frame's z axis, while 12 to 14 hold the eye's position.
    const Mtx44 m = Make_Look_At({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, -57.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(m.m[8], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[10], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[5], 1.0f, 1e-6f) << "up stays up";
    EXPECT_EQ(m.m[12], 1.0f);
    EXPECT_EQ(m.m[14], 3.0f);
    // Looking straight up along up takes the x axis as up instead.
    const Mtx44 up = Make_Look_At({0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(up.m[9], 1.0f, 1e-6f);
    EXPECT_FALSE(std::isnan(up.m[0]) || std::isnan(up.m[4]));
}

} // namespace
