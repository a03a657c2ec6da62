// The actor's Lua object on a live actor: reads and writes round trips, checks, what reaches the
// players, HUD and scores, and a kept object after the actor is gone.
#include "World_Fixture.h"
#include "Bindings_Test_Support.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Game/Arcade_Score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JQZ_ORVO;
using Bindings_Test::Id;
using Bindings_Test::Test_Controls;

namespace {

// Boss bars as "show:health:max:option".
class Recording_Hud : public Hud_Overlay {
public:
    Recording_Hud() : Hud_Overlay(false) {}
    // The base class is not called, so the record is the only effect and no real overlay has to
    // work.
    void Set_Boss_Status(bool show, float health, float max, u32 option) override
    {
        calls.push_back(std::string(show ? "true" : "false") + ":" + Test_Controls::Num(health) + ":" +
                        Test_Controls::Num(max) + ":" + std::to_string(option));
    }
    std::vector<std::string> calls;
};

// Scores as "player:points:style:x,y:direction" besides the sums.
class Recording_Score : public Arcade_Score {
public:
    Recording_Score() : Arcade_Score(2) {}
    void Add_Score(u32 player, s32 points, s32 style, float x, float y, float direction, bool multiply,
                   bool popup) override
    {
        // The multiply and popup arguments are left out of the record but still reach the base
        // class below.
        calls.push_back(std::to_string(player) + ":" + std::to_string(points) + ":" + std::to_string(style) + ":" +
                        Test_Controls::Num(x) + "," + Test_Controls::Num(y) + ":" + Test_Controls::Num(direction));
        // Passing the call on keeps the real sums, so a test can check Get_Score as well as the
        // list of calls.
        Arcade_Score::Add_Score(player, points, style, x, y, direction, multiply, popup);
    }
    std::vector<std::string> calls;

protected:
    // Points count only in score games: these are an arcade game's.
    bool Is_Score_Game() const override { return true; }
};

// The bindings' services with players, a HUD and scores.
class Actor_Services : public Bindings_Test::Test_Services {
public:
    // Null until SetUp creates the manager and again after TearDown resets it.
    Player_Manager* Get_Player_Manager() override { return players.get(); }
    Hud_Overlay* Get_Hud_Overlay() override { return &hud; }
    Arcade_Score* Get_Arcade_Score() override { return &score; }
    // Made once the fixture's event managers exist: players listen to them.
    std::unique_ptr<Player_Manager> players;
    Recording_Hud hud;
    Recording_Score score;
};

// Runs Lua against a real actor, placed from a definition written in SetUp. The definition's Init
// stores the script object in the global kept, so chunks act on the same actor that the C++ side
// inspects through m_actor.
class Lua_Actor_Info_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        // The counts here set the limits the tests probe: keeper has two attacks, two shapes with
        // health 5 and 7, one attached object and one state, so index 2 is the first bad attack or
        // shape. On_Hit kills only when a test sets kill_on_hit, and On_Killed counts deaths. Boss
        // differs by enemy_type 3. damage_text prints nine fields of the damage table in a fixed
        // order that the expected strings follow.
        Build_World(R"(
            ACTOR_Register_Def({ actor_type = "keeper", health = 10, flow_align = 1, allow_same_flow_hit = true,
                attacks = { { is_beam = true }, { is_beam = false, is_tracked = true } },
                collisions = { { health = 5 }, { health = 7 } },
                attached_objs = { { rot_mode = 0 } },
                __main_actor_def__ = { Init = function(p, actor) kept = actor end, Update = function() end,
                    On_Hit = function(p, actor) if kill_on_hit then actor:Apply_Kill_Hit() end end,
                    On_Killed = function() killed = (killed or 0) + 1 end },
                states_table = { { __state_name__ = "only" } } })
            ACTOR_Register_Def({ actor_type = "boss", health = 10, enemy_type = 3,
                __main_actor_def__ = { Init = function(p, actor) boss = actor end, Update = function() end },
                states_table = { { __state_name__ = "only" } } })
            function damage_text(a)
                local d = a:Get_Damage_Info()
                return string.format('%g %g %g %g %s %g %s %g %s', d.player_id, d.attack_dir, d.damage,
                    d.col_obj_id, tostring(d.shielded_hit), d.col_obj_health, tostring(d.was_hit_combo),
                    d.attack_type, tostring(d.correct_align))
            end
        )");
        // The cast is checked because the tests need the enemy class's own members, not just an
        // entity.
        m_actor = dynamic_cast<Actor_Enemy*>(Place("keeper"));
        ASSERT_NE(m_actor, nullptr);
        // Once this is done Init has run and kept is set; the chunks below depend on it.
        m_entities->Initialize();
        m_services.entities = m_entities.get();
        m_services.events = m_events.Get();
        // The manager starts without players. A test that needs them calls Place_Players, and the
        // others see the no-player answers.
        m_services.players = std::make_unique<Player_Manager>(&m_level_services);
        Set_Lua_Game_Services(&m_services);
    }
    // The services are withdrawn first so nothing can reach the players through them. The players
    // then go before the base fixture takes down the event managers they listen to.
    void TearDown() override
    {
        Set_Lua_Game_Services(nullptr);
        m_services.players.reset();
        World_Fixture::TearDown();
    }
    // The value of expression as text ("error" when it is no string, number, boolean or nil).
    std::string Eval(const std::string& expression)
    {
        // The and/or pair formats numbers and sends everything else to tostring: 50 gives "50",
        // false gives "false" and nil gives "nil". If the expression raises, the assignment is not
        // reached and result_text stays unset.
        Evaluate(("local v = " + expression +
                  "; result_text = type(v) == 'number' and string.format('%g', v) or tostring(v)").c_str());
        lua_getglobal(L(), "result_text");
        // An unset result_text is no string, which is how a raised error turns into "error".
        std::string text = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "error";
        lua_pop(L(), 1);
        // Cleared so that a later expression that raises cannot pick up this result.
        Evaluate("result_text = nil");
        return text;
    }
    // Returns the message of an error raised by the chunk, or "nil" when it ran through, since
    // tostring is applied to the missing message. The chunk has to compile, because pcall catches
    // only what happens while it runs.
    std::string Error_Of(const std::string& chunk)
    {
        Evaluate(("ok, message = pcall(function() " + chunk + " end); message = tostring(message)").c_str());
        lua_getglobal(L(), "message");
        std::string text = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return text;
    }
    struct Step {
        const char* chunk; // run first (may be empty)
        const char* expression;
        const char* result;
    };
    // The steps share one actor and run in order, so each one sees what the earlier ones left
    // behind; moving a step can change later results. A mismatch is reported with its chunk and
    // expression, and the rest still run.
    void Run_Steps(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.chunk) + " | " + s.expression);
            if (*s.chunk != 0)
                Evaluate(s.chunk);
            EXPECT_EQ(Eval(s.expression), s.result);
        }
    }
    // Creates both players and puts them on the x axis at y = 0 with the given polarities. Call it
    // after SetUp, which makes the manager.
    void Place_Players(float x1, float x2, s32 align1, s32 align2)
    {
        m_services.players->Create_Players(true);
        m_services.players->Get_Player(0)->Set_Position({x1, 0.0f});
        m_services.players->Get_Player(0)->Set_Flow_Align_Raw(align1);
        m_services.players->Get_Player(1)->Set_Position({x2, 0.0f});
        m_services.players->Get_Player(1)->Set_Flow_Align_Raw(align2);
        // The second player faces the other way, so records that include a facing direction differ
        // between the two players.
        m_services.players->Get_Player(1)->Set_Facing_Dir(-1);
    }

    // Not owned here. It must not be used once the actor has been killed and the events
    // dispatched.
    Actor_Enemy* m_actor = nullptr;
    Actor_Services m_services;
};

TEST_F(Lua_Actor_Info_Test, Writes_Reach_The_Actor_And_Reads_Answer_From_It)
{
    m_actor->Set_Flow_Align_Raw(1);
    // A 3-4-5 triangle: Get_Dist(0) gives 5, Get_Dist(1) gives 3 and Get_Dist(2) gives 4, while
    // Get_Dist_Signed(2) keeps the sign and gives -4.
    m_actor->m_target_delta = Vec2{3.0f, -4.0f};
    // Ten units from the spawn position at the origin, which Get_Dist(3) reports until
    // Apply_New_Spawn_Pos moves the spawn position here and the answer falls to 0.
    m_actor->Set_Position(Vec2{6.0f, 8.0f});
    // Makes Has_Stopped(2) true and Has_Stopped(1) false further down.
    m_actor->m_stop_flags = 2;
    m_actor->Get_Path_Mover().Add_Point(Vec2{2.0f, 3.0f}, 1.0f, -1);
    // Some answers need the steps before them. A speed of 0.05 is too small to count as moving
    // right, so Get_Move_Dir gives -1. Health 80 is cut to the maximum of 50. Get_Dist(7) names no
    // known target and returns its argument. Force_Face_Target(8) turns the actor from -1 to 1
    // with no change in progress, whereas Face_Target(9) turns it back and marks one, which
    // Force_Anim_Input then ends. Many setters answer with their last argument.
    Run_Steps({
        {"kept:Set_Vel(3, -2)", "kept:Get_Vel_X()", "3"},
        {"", "kept:Get_Vel_Y()", "-2"},
        {"", "kept:Get_Move_Dir()", "1"},
        {"", "kept:Has_Stopped_Moving()", "false"},
        {"kept:Set_Vel(0.05, 0)", "kept:Get_Move_Dir()", "-1"},
        {"kept:Set_Vel(0, 0)", "kept:Has_Stopped_Moving()", "true"},
        {"kept:Set_Behavior(1) kept:Set_Vel(1, 1) kept:Set_Behavior(0)", "kept:Has_Stopped_Moving()", "true"},
        {"kept:Set_Health_Max(50) kept:Set_Health(80)", "kept:Get_Health()", "50"},
        {"", "kept:Get_Health_Max()", "50"},
        {"", "kept:Is_Alive()", "true"},
        {"", "kept:Set_Offscreen_Kill(true)", "true"},
        {"", "kept:Get_Dist(0)", "5"},
        {"", "kept:Get_Dist(1)", "3"},
        {"", "kept:Get_Dist(2)", "4"},
        {"", "kept:Get_Dist_Signed(2)", "-4"},
        {"", "kept:Get_Dist(7)", "7"},
        {"", "kept:Get_Dist(3)", "10"},
        {"kept:Apply_New_Spawn_Pos()", "kept:Get_Dist(3)", "0"},
        {"", "kept:Set_Collision_Mode(2)", "2"},
        {"", "kept:Set_Accel_Rate(1.5)", "1.5"},
        {"", "kept:Enable_Trail(1, 2)", "2"},
        {"", "kept:Get_Facing_Dir()", "-1"},
        {"", "kept:Force_Face_Target(8)", "8"},
        {"", "kept:Get_Facing_Dir()", "1"},
        {"", "kept:Is_Changing_Dir()", "false"},
        {"", "kept:Face_Target(9)", "9"},
        {"", "kept:Get_Facing_Dir()", "-1"},
        {"", "kept:Is_Changing_Dir()", "true"},
        {"", "kept:Force_Anim_Input('walk', 'fast')", "fast"},
        {"", "kept:Is_Changing_Dir()", "false"},
        {"kept:Swap_Facing_Dir()", "kept:Get_Facing_Dir()", "1"},
        {"", "kept:Is_Facing_Target(0)", "true"},
        {"", "kept:Is_Facing_Target(3)", "false"},
        {"", "kept:Set_Moving_Target(0)", "0"},
        {"", "kept:Has_Stopped(2)", "true"},
        {"", "kept:Has_Stopped(1)", "false"},
        {"", "kept:Is_Colliding_Wall()", "false"},
        {"kept:Set_Stunned(true)", "kept:Is_Stunned()", "true"},
        {"kept:Set_Stunned(false, false)", "kept:Is_Stunned()", "false"},
        {"", "kept:Set_Flow_Pfx_On(true)", "true"},
        {"", "kept:Fade_Limbs(2)", "2"},
        {"", "kept:Has_Hit_Player()", "false"},
        {"", "kept:Is_Colliding_Entity()", "false"},
        {"", "kept:Has_Parent()", "false"},
        {"", "kept:Is_On_Screen()", "false"},
        {"", "kept:Is_On_Ground()", "false"},
        {"", "kept:Enable_Col_Obj(1, true)", "true"},
        {"", "kept:Enable_Col_Obj_Safe(1, false)", "false"},
        {"", "kept:Get_Num_Points()", "1"},
        {"", "kept:Move_To_Point(0)", "0"},
        {"", "kept:Arrived_At_Point()", "false"},
        {"", "kept:Get_Path_Point(generate_minimd5('nowhere'))", "nil"},
        {"", "kept:In_Path_Point(generate_minimd5('nowhere'))", "false"},
        {"", "kept:Is_Event_Triggered()", "false"},
        {"", "kept:Is_In_State(0)", "true"},
        {"", "kept:Is_In_State(1)", "false"},
        {"", "kept:Get_Flow_Align()", "1"},
        {"", "kept:Is_Player_Same_Align()", "true"},
    });
    EXPECT_TRUE(m_actor->Get_Offscreen_Kill());
    EXPECT_EQ(m_actor->m_collision_mode, 2);
    EXPECT_EQ(m_actor->m_moving_target, 0);
    // The two face calls above turned the actor without leaving a lasting target;
    // Set_Facing_Target(3) below does leave one.
    EXPECT_EQ(m_actor->Get_Facing_Target(), target_none);
    // Move_To_Point(0) put the actor on the only path point, away from the (6, 8) it was given at
    // the start.
    EXPECT_EQ(m_actor->Get_Position(), (Vec2{2.0f, 3.0f}));
    // The steps switched shape 1 on and then off again through the safe call.
    EXPECT_FALSE(m_actor->Get_Col_Obj_State(1).enabled);
    EXPECT_TRUE(m_actor->Get_Flow_Pfx_On());
    // Fade_Limbs(2) takes seconds and stores a rate: 1 / 2 = 0.5.
    EXPECT_EQ(m_actor->m_limb_fade_rate, 0.5f);

    // The expressions here mostly just complete a step. What these setters did is checked on the
    // actor afterwards, as they have no getter used in this test.
    Run_Steps({
        {"kept:Set_Move_Speed(-4) kept:Set_Rotate_HVel(true) kept:Apply_Gravity(false)", "kept:Is_Alive()", "true"},
        {"kept:Set_Reward_Coins(false) kept:Set_Reward_Hit_Points(false)", "kept:Is_Alive()", "true"},
        {"kept:Allow_Auto_Change_Dir(true) kept:Allow_Hit_Reaction(false) kept:Allow_Flow_Swap(true)", "true", "true"},
        {"kept:Init_Flash(4) kept:Set_Facing_Target(3)", "kept:Set_Hit_Geom_Sfx(generate_minimd5('thud'))", "nil"},
    });
    // Set_Move_Speed(-4) stored 4: the speed is kept without its sign.
    EXPECT_EQ(m_actor->m_move_speed, 4.0f);
    EXPECT_TRUE(m_actor->m_rotate_by_hvel);
    EXPECT_FALSE(m_actor->m_apply_gravity);
    EXPECT_FALSE(m_actor->m_reward_coins);
    EXPECT_FALSE(m_actor->m_reward_points);
    EXPECT_TRUE(m_actor->m_allow_auto_change_dir);
    EXPECT_FALSE(m_actor->m_allow_hit_reaction);
    EXPECT_TRUE(m_actor->Get_Allow_Flow_Swap());
    EXPECT_EQ(m_actor->m_flash_seconds, 4.0f);
    EXPECT_TRUE(m_actor->m_is_flashing);
    EXPECT_FLOAT_EQ(m_actor->m_flash_rate, 1.0f / 0.8f);
    EXPECT_EQ(m_actor->Get_Facing_Target(), target_spawn_pos);
    EXPECT_EQ(m_actor->Get_Hit_Geom_Sfx(), Id("thud"));
    m_actor->Get_Screen_State() = screen_on;
    // Inheriting from another entity gives the actor a parent, and detaching from the spawner
    // takes it away again.
    m_actor->Inherit_From(Place("boss"));
    EXPECT_EQ(Eval("kept:Has_Parent()"), "true");
    m_actor->Detach_From_Spawner();
    EXPECT_EQ(Eval("kept:Has_Parent()"), "false");
    m_actor->Set_Rotation(2.0f);
    Evaluate("kept:Reset_Rotation()");
    EXPECT_EQ(m_actor->Get_Rotation(), 0.0f);
    Evaluate("kept:Disable_State_Update()");
    EXPECT_TRUE(m_actor->Get_State_Handler()->Is_State_Update_Disabled());
    // A chunk whose result nobody reads could fail unnoticed, so the log is checked for script
    // errors at the end.
    EXPECT_FALSE(Logged("LUA ERROR"));
}

TEST_F(Lua_Actor_Info_Test, Is_Event_Triggered_Answers_What_The_Spawner_Handed_On)
{
    // An event id of its own is no trigger: only a spawner's flag is.
    Set_Name(m_actor, "event_id", "own_event");
    // Without a real event id on the actor, the false answer below would prove nothing.
    ASSERT_NE(m_actor->Get_Event_Id(), 0u);
    EXPECT_EQ(Eval("kept:Is_Event_Triggered()"), "false");

    // True comes first, so the second pass also shows that a false flag replaces an earlier true
    // one and does not leave it standing.
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        Entity_Base* generator = Place("entity_generator");
        ASSERT_NE(generator, nullptr);
        Set_Flag(generator, "entity_event_triggered", flag);
        // The flag is set on the generator before the actor inherits, because the inheriting call
        // is what carries it over.
        m_actor->Inherit_From(generator);
        EXPECT_EQ(Eval("kept:Is_Event_Triggered()"), flag ? "true" : "false");
    }
}

TEST_F(Lua_Actor_Info_Test, Damage_Info_Reports_The_Last_Hit_And_Its_Alignment)
{
    // Before any hit: the default record (shape 0, polarity 0 against an undefined one).
    EXPECT_EQ(Eval("damage_text(kept)"), "0 0 0 0 false 5 false 0 false");
    struct Case {
        s32 actor_align;
        s32 hit_align;
        u32 damage_type;
        s32 col_obj_id;
        const char* text;
    };
    // Each text follows damage_text's order: player, direction, damage, shape, shielded, shape
    // health, combo, attack type, correct alignment. The first row hits shape 1 of an actor at 1
    // with a hit at -1, so it shows that shape's health of 7 and ends in true.
    const Case cases[] = {
        // The script sees the combo's second and third hits (types 2, 4) as 1, and the combo mark
        // only on a third hit in a row, never the hit's own damage type.
        {1, -1, 32, 1, "1 -1 0.5 1 true 7 false 1 true"},  // opposite polarity
        {1, 1, 8, 0, "1 -1 0.5 0 true 5 false 1 false"},   // same polarity
        {1, 3, 8, 0, "1 -1 0.5 0 true 5 false 1 true"},    // counts against any polarity
        {0, 1, 8, 0, "1 -1 0.5 0 true 5 false 1 true"},    // a neutral actor takes every hit
        {-1, 0, 8, -1, "1 -1 0.5 -1 true 0 false 1 false"}, // no shape named: no shape health
        {1, -1, 8, 9, "1 -1 0.5 9 true 0 false 1 true"},   // a shape we lack
    };
    for (const Case& c : cases) {
        m_actor->Set_Flow_Align_Raw(c.actor_align);
        // Refilled so that each case starts from full health and does not depend on the hits
        // before it.
        m_actor->Set_Health(10.0f);
        // Starting from the default record gives the fields that no case sets a defined value.
        Damage_Info hit = Default_Damage_Info();
        hit.m_damage = 0.5f;
        hit.m_attacker_id = 1;
        hit.m_attack_dir = -1.0f;
        hit.m_attack_type = 4;
        hit.m_damage_type = c.damage_type;
        hit.m_col_obj_id = c.col_obj_id;
        hit.m_flow_align = c.hit_align;
        // With this mark set the shape's health reads back full: the second, third and fourth
        // cases all hit shape 0 and show 5 each time.
        hit.m_shielded_hit = 1;
        m_actor->Receive_Damage(hit);
        EXPECT_EQ(Eval("damage_text(kept)"), c.text) << c.actor_align << " " << c.hit_align;
    }
}

TEST_F(Lua_Actor_Info_Test, Script_Damage_Spares_The_Actor_Unless_It_Kills_Naturally)
{
    Damage_Info hit = Default_Damage_Info();
    // The default record names shape 0, so this one point lowers that shape from 5 to 4 and leaves
    // the actor's own 10 alone. The 4 shows up again in the text after the death.
    hit.m_damage = 1.0f;
    hit.m_flow_align = -1;
    m_actor->Receive_Damage(hit);
    // Kept to show that Apply_Damage leaves the last hit's record unchanged. The string has to
    // outlive Run_Steps, since a step holds only a pointer to its text.
    const std::string stored = Eval("damage_text(kept)");
    // Script damage goes to the actor's own health: 10 - 3 = 7. The 100 then uses up the rest, and
    // Is_Alive turns false.
    Run_Steps({
        // The hit named shape 0, whose own health took it.
        {"kept:Apply_Damage(3)", "kept:Get_Health()", "7"},
        {"", "damage_text(kept)", stored.c_str()},
        {"kept:Apply_Damage(100)", "kept:Is_Alive()", "false"},
    });
    // Having no health left is not the same as having died: script damage alone does not run the
    // death, and the reward is still on.
    EXPECT_FALSE(m_actor->m_is_dead);
    EXPECT_TRUE(m_actor->m_reward_points);
    // Health is put back above zero first, so the death that follows comes from Kill_Natural and
    // not from the earlier damage.
    Evaluate("kept:Set_Health(5) kept:Kill_Natural()");
    EXPECT_TRUE(m_actor->m_is_dead);
    EXPECT_EQ(Global_Number("killed"), 1.0);
    // A natural kill switches off the points reward, and the collision mode below goes to none.
    EXPECT_FALSE(m_actor->m_reward_points);
    EXPECT_EQ(m_actor->m_collision_mode, col_mode_none);
    // The death hands the killing blow, which every polarity lets through, to the script.
    EXPECT_EQ(Eval("damage_text(kept)"), "0 0 100000 0 false 4 false 0 true");
    // A dead actor takes no kill hit and does not die again.
    Evaluate("kept:Set_Health(5) kept:Apply_Kill_Hit() kept:Kill_Natural()");
    // Health ends at 0 although the chunk asked for 5, and On_Killed has still been counted only
    // once.
    EXPECT_EQ(m_actor->Get_Health(), 0.0f);
    EXPECT_EQ(Global_Number("killed"), 1.0);
    EXPECT_FALSE(Logged("LUA ERROR"));
}

// On_Hit calls Apply_Kill_Hit while Receive_Damage is still handling the first hit, so the kill
// arrives from inside the damage code. The death must still run a single time.
TEST_F(Lua_Actor_Info_Test, A_Kill_Hit_From_On_Hit_Kills_Once)
{
    // Read by keeper's On_Hit on each hit, so it has to be set before the damage is sent.
    Evaluate("kill_on_hit = true");
    Damage_Info hit = Default_Damage_Info();
    hit.m_damage = 1.0f;
    m_actor->Receive_Damage(hit);
    EXPECT_TRUE(m_actor->m_is_dead);
    EXPECT_FALSE(m_actor->m_reward_points);
    EXPECT_EQ(m_actor->Get_Health(), 0.0f);
    EXPECT_EQ(Global_Number("killed"), 1.0);
    EXPECT_FALSE(Logged("LUA ERROR"));
}

TEST_F(Lua_Actor_Info_Test, Attacks_Start_At_Once_Or_After_Their_Delay_And_End_With_Their_Queue)
{
    // Without a delay argument the attack is active as soon as the call returns.
    Evaluate("kept:Init_Attack(1)");
    EXPECT_TRUE(m_actor->Is_Attack_Active(1));
    // With a delay it is only queued, which the count of one shows.
    Evaluate("kept:Init_Attack(0, 0.5)");
    EXPECT_FALSE(m_actor->Is_Attack_Active(0));
    EXPECT_EQ(m_actor->Get_Delayed_Attack_Count(), 1u);
    // Two updates of 0.3 lie on either side of the 0.5 delay: at 0.3 the attack still waits, at
    // 0.6 it has started and left the queue.
    m_actor->Update(0.3f);
    EXPECT_FALSE(m_actor->Is_Attack_Active(0));
    m_actor->Update(0.3f);
    EXPECT_TRUE(m_actor->Is_Attack_Active(0));
    EXPECT_EQ(m_actor->Get_Delayed_Attack_Count(), 0u);

    // Ending an attack cancels its pending starts too.
    Evaluate("kept:Init_Attack(0, 0.5) kept:End_Attack(0, true) kept:End_Attack(1)");
    // Attack 0 was both running and queued once more by the chunk above; ending it removed the two
    // together.
    EXPECT_FALSE(m_actor->Is_Attack_Active(0));
    EXPECT_FALSE(m_actor->Is_Attack_Active(1));
    EXPECT_EQ(m_actor->Get_Delayed_Attack_Count(), 0u);
}

TEST_F(Lua_Actor_Info_Test, Shapes_Switch_With_A_Logged_Mismatch_Unless_Safe)
{
    // The shape is off at this point, so enabling it is a real change and logs no mismatch.
    Evaluate("kept:Enable_Col_Obj(0, true)");
    EXPECT_TRUE(m_actor->Get_Col_Obj_State(0).enabled);
    EXPECT_FALSE(Logged("Collision active mismatch"));
    // The first safe call asks for the state the shape already has, which the plain call would
    // log; the second one really switches it off.
    Evaluate("kept:Enable_Col_Obj_Safe(0, true) kept:Enable_Col_Obj_Safe(0, false)");
    EXPECT_FALSE(m_actor->Get_Col_Obj_State(0).enabled);
    EXPECT_FALSE(Logged("Collision active mismatch"));
    // The shape is already off, so the plain call reports the mismatch.
    Evaluate("kept:Enable_Col_Obj(0, false)");
    EXPECT_TRUE(Logged("Error! Collision active mismatch for enemy: "));
    // The refill takes its value from the definition, which gives shape 1 a health of 7.
    Evaluate("kept:Refill_Col_Obj_Health(1)");
    EXPECT_EQ(m_actor->Get_Col_Obj_State(1).health, 7.0f);
}

// Follows one event through sending, dispatching and the actor's own list. The list is filled only
// while the actor is on screen and lasts until its next update.
TEST_F(Lua_Actor_Info_Test, Check_Event_Sees_This_Frames_Invokes_While_On_Screen)
{
    Evaluate("kept:Send_Event(generate_minimd5('go'))");
    Dispatch();
    EXPECT_EQ(Eval("kept:Check_Event(generate_minimd5('go'))"), "false"); // off screen: not queued
    // From here on the actor counts as on screen, so the same event sent again is noticed.
    m_actor->Screen_Activate();
    Evaluate("kept:Send_Event(generate_minimd5('go'))");
    Dispatch();
    EXPECT_EQ(Eval("kept:Check_Event(generate_minimd5('go'))"), "true");
    // Another id is not matched, so the true above came from the event that was sent and not from
    // having received just anything.
    EXPECT_EQ(Eval("kept:Check_Event(generate_minimd5('stop'))"), "false");
    // A single update empties the list, which is why a script has to check for an event in the
    // frame it arrives.
    m_actor->Update(1.0f / 60.0f);
    EXPECT_EQ(Eval("kept:Check_Event(generate_minimd5('go'))"), "false");
}

// A camera that always shows one box.
class Fixed_View_Camera : public Ingame_Camera {
public:
    explicit Fixed_View_Camera(const JQZ_ORVO::AA_Box_2D& view) : Ingame_Camera(0), m_view(view) {}
    JQZ_ORVO::AA_Box_2D Get_View_Bounds() const override { return m_view; }

private:
    JQZ_ORVO::AA_Box_2D m_view;
};

// On screen means the position lies strictly inside the view of a player's camera: the edge is
// off it, the entity's box and the viewport checker's state do not count, and a camera that no
// player looks through shows nothing.
TEST_F(Lua_Actor_Info_Test, On_Screen_Is_Strictly_Inside_A_Players_View)
{
    // The two views cover x from -10 to 10 and from 30 to 50, both with y from -5 to 5. The gap
    // between 10 and 30 belongs to neither.
    Fixed_View_Camera first({-10.0f, -5.0f, 10.0f, 5.0f});
    Fixed_View_Camera second({30.0f, -5.0f, 50.0f, 5.0f});
    m_level_services.cameras[0] = &first;
    m_level_services.cameras[1] = &second;
    m_level_services.players = m_services.players.get();
    // Set to on, yet the answer below is false: the stored screen state plays no part in
    // Is_On_Screen.
    m_actor->Get_Screen_State() = screen_on;
    EXPECT_EQ(Eval("kept:Is_On_Screen()"), "false") << "no players";

    // With both players present, both cameras count, so a point in either view is on screen.
    Place_Players(0.0f, 40.0f, 1, 1);
    struct Case {
        Vec2 at;
        const char* on;
    };
    // The point (9.9, 4.9) is just inside, while 10, -10 and 50 in x and 5 or -5 in y lie on an
    // edge and count as outside. x = 20 falls into the gap, and x = 40 is seen by the second
    // camera alone.
    const Case cases[] = {
        {{0.0f, 0.0f}, "true"},   {{9.9f, 4.9f}, "true"},    {{10.0f, 0.0f}, "false"}, {{-10.0f, 0.0f}, "false"},
        {{0.0f, 5.0f}, "false"},  {{0.0f, -5.0f}, "false"},  {{20.0f, 0.0f}, "false"}, {{40.0f, 0.0f}, "true"},
        {{50.0f, 0.0f}, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + " " + std::to_string(c.at.y));
        m_actor->Set_Position(c.at);
        EXPECT_EQ(Eval("kept:Is_On_Screen()"), c.on);
    }
    // The cameras are locals that die with this test body and the players go in TearDown, while
    // the level services live on, so the pointers must be cleared here.
    m_level_services.cameras[0] = nullptr;
    m_level_services.cameras[1] = nullptr;
    m_level_services.players = nullptr;
}

TEST_F(Lua_Actor_Info_Test, Looping_Sounds_Play_Once_Per_Sound_And_Bone)
{
    // The same sound without a bone is asked for twice and counted once.
    Evaluate("kept:Play_Sfx_Loop(generate_minimd5('hum'), true) kept:Play_Sfx_Loop(generate_minimd5('hum'), true)");
    EXPECT_EQ(m_actor->Get_Sfx_Loop_Count(), 1u);
    // The bone is part of the key, so the same sound on the jaw is a second loop.
    Evaluate("kept:Play_Sfx_Loop(generate_minimd5('hum'), true, generate_minimd5('jaw'))");
    EXPECT_EQ(m_actor->Get_Sfx_Loop_Count(), 2u);
    // Stopping without a bone ends only the loop that has none; the one on the jaw stays.
    Evaluate("kept:Play_Sfx_Loop(generate_minimd5('hum'), false)");
    EXPECT_EQ(m_actor->Get_Sfx_Loop_Count(), 1u);
    Evaluate("kept:Play_Bone_Sfx(generate_minimd5('hum'), generate_minimd5('jaw'))");
    EXPECT_FALSE(Logged("LUA ERROR"));
}

TEST_F(Lua_Actor_Info_Test, Players_Hud_Scores_And_Shakes_Hear_From_The_Actor)
{
    m_actor->Set_Flow_Align_Raw(1);
    EXPECT_EQ(Eval("kept:Is_Player_Same_Align()"), "true"); // no players
    // The second player holds -1 against the actor's 1, and the answer is false. Changing that
    // player alone turns it to true.
    Place_Players(20.0f, -5.0f, 1, -1);
    EXPECT_EQ(Eval("kept:Is_Player_Same_Align()"), "false");
    m_services.players->Get_Player(1)->Set_Flow_Align_Raw(1);
    EXPECT_EQ(Eval("kept:Is_Player_Same_Align()"), "true");

    // The local player (the first) is 20 units away: half the shake.
    Evaluate("kept:Shake_Screen(2, 0.8, 3) kept:End_Shake_Screen()");
    // Half of the strength 2 is 1 and half of the rumble 0.8 is 0.4; the 3 seconds are not scaled
    // by distance.
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"shake:1:3", "shake_stop"}));
    EXPECT_EQ(m_services.controls.calls, (std::vector<std::string>{"both:0.4:3", "stop"}));
    // At 40 units nothing happens, and the arguments are not even read.
    m_services.players->Get_Player(0)->Set_Position({40.0f, 0.0f});
    // Strings would raise a number error if they were read, so "nil", meaning no error, shows that
    // the call returned before looking at them.
    EXPECT_EQ(Error_Of("kept:Shake_Screen('a', 'b', 'c')"), "nil");
    EXPECT_EQ(m_services.calls.size(), 2u);

    m_actor->Set_Health(4.0f);
    Evaluate("kept:Update_Boss_Hud(true, 3) kept:Update_Boss_Hud(false)");
    // The maximum of 10 comes from the definition and the 4 from the line above. The second call
    // leaves the option out, which gives 0.
    EXPECT_EQ(m_services.hud.calls, (std::vector<std::string>{"true:4:10:3", "false:4:10:0"}));

    m_actor->Set_Position(Vec2{1.0f, 2.0f});
    Evaluate("kept:Give_Player_Points(100, Vec3(1, 1, 0))");
    // Cleared so that the call further down can only reach the boss whose Init runs now.
    Evaluate("boss = nil");
    Place("boss");
    m_entities->Initialize();
    Evaluate("boss:Give_Player_Points(5)");
    // Both players are given the points, each with the direction that player faces. The keeper's
    // place is its position (1, 2) plus the offset (1, 1), so (2, 3); the boss passes no offset
    // and reports (0, 0). The style is 6 for keeper and 7 for the boss.
    EXPECT_EQ(m_services.score.calls, (std::vector<std::string>{"0:100:6:2,3:1", "1:100:6:2,3:-1", "0:5:7:0,0:1",
                                                                "1:5:7:0,0:-1"}));
    // The sum of both calls, 100 + 5.
    EXPECT_EQ(m_services.score.Get_Score(0), 105u);
    Evaluate("kept:Set_Boss_Debug_Damage_Info({ damage = 2 })");
    EXPECT_FALSE(Logged("LUA ERROR"));
}

TEST_F(Lua_Actor_Info_Test, Usage_Counts_Types_And_Indices_Are_Checked)
{
    const std::string usage = Eval("kept.usage");
    const std::string head = "Lua_Actor_Info members:\n 1) FUNCTION 'Get_Dist', 1 args:\n    Returns the distance from "
                             "the specified param (player, spawn_pos etc.)\n\n 2) FUNCTION 'Get_Dist_Signed', 1 args:";
    // Only the opening of the text is compared, so members listed further down can change without
    // breaking this check.
    EXPECT_EQ(usage.substr(0, head.size()), head);
    struct Case {
        const char* chunk;
        const char* error;
    };
    // The errors are searched for inside the message, as Lua may put a position before it. The
    // rows cover argument counts, argument types, indices and lookups. Path point 0 fails because
    // no point was added, and attached object 0 because the objects have not been created in this
    // test, although the definition lists one.
    const Case cases[] = {
        {"kept:Set_Vel(1)", "Func 'Lua_Actor_Info'::'Set_Vel' got 1 args, expected 2. Usage: Set_Vel(x, y) Sets our velocity"},
        {"kept:Get_Dist()", "Func 'Lua_Actor_Info'::'Get_Dist' got 0 args, expected 1. Usage: Returns the distance from "
                            "the specified param (player, spawn_pos etc.)"},
        {"kept:Set_Health('lots')", "number expected, got string"},
        {"kept:Set_Accel_Rate('fast')", "number expected, got string"},
        {"kept:Has_Stopped('wall')", "number expected, got string"},
        {"kept:Refill_Col_Obj_Health(nil)", "number expected, got nil"},
        {"kept:Play_Sfx('boom')", "Expected lightuserdata (minimd5), instead of 'string'"},
        {"kept:Play_Bone_Sfx(generate_minimd5('boom'), 'jaw')", "Expected lightuserdata (minimd5), instead of 'string'"},
        {"kept:Set_Next_State(-1)", "State index -1 out of range"},
        {"kept:Enable_Col_Obj(2, true)", "Collision object 2 out of range"},
        {"kept:Enable_Col_Obj_Safe(-1, true)", "Collision object -1 out of range"},
        {"kept:Refill_Col_Obj_Health(1e30)", "out of range"},
        {"kept:Init_Attack(2)", "Attack 2 out of range"},
        {"kept:Init_Attack(-1, 0.5)", "Attack -1 out of range"},
        {"kept:Move_To_Point(0)", "Path point 0 out of range"},
        {"kept:Set_Obj_Visible(0, true)", "Attached object 0 out of range"},
        {"kept:Blend_Anim_Play(1)", "Actor has no blend animation"},
        {"kept:Blend_Anim_Set_Time(0)", "Actor has no blend animation"},
        {"kept:Set_Boss_Debug_Damage_Info(5)", "table expected, got number"},
        {"kept:Give_Player_Points(5, 3)", "vec3_mt expected"},
        {"kept:Update_Boss_Hud(true, 'x')", "number expected, got string"},
        {"kept.Get_Health()", "did not get a 'self' pointer"},
        {"local x = kept.Fly", "No such member 'Fly' in given object."},
    };
    for (const Case& c : cases) {
        const std::string error = Error_Of(c.chunk);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n got: " << error;
    }
    // The delayed Init_Attack(-1, 0.5) was refused before it reached the queue.
    EXPECT_EQ(m_actor->Get_Delayed_Attack_Count(), 0u);
}

TEST_F(Lua_Actor_Info_Test, Every_Member_Survives_Arguments_Of_Every_Wrong_Kind)
{
    // Each member with nothing, with strings, with numbers beyond every range, and with tables
    // and booleans: errors are fine, reads or writes outside the actor are not.
    m_actor->Create_Attached_Objs();
    // With the attached object in place, calls with a valid index go past the range check and
    // touch a real object.
    ASSERT_EQ(m_actor->Get_Attached_Count(), 1u);
    // The names are taken from the usage text, so a newly bound member is tried without being
    // added here. Kill is left out because it would remove the actor the remaining calls need.
    // Each argument set is passed after kept as self, and pcall turns an error into a count.
    Evaluate(R"(
        calls, failures = 0, 0
        local argument_sets = { {}, { 'x', 'y', 'z', 'w' }, { 1e30, -1e30, 0/0, 1e30 }, { {}, true, false, {} },
                                { -1, -1, -1, -1 }, { 64, 1, 1, 1 } }
        for name in kept.usage:gmatch("FUNCTION '([%w_]+)'") do
            if name ~= 'Kill' then
                for _, args in ipairs(argument_sets) do
                    calls = calls + 1
                    if not pcall(kept[name], kept, unpack(args)) then failures = failures + 1 end
                end
            end
        end
    )");
    // 110 members with six argument sets each. Binding or removing a member changes the first
    // factor.
    EXPECT_EQ(Global_Number("calls"), 110.0 * 6.0);
    // At least some calls must be refused; with no failures at all, the arguments would not be
    // getting checked.
    EXPECT_GT(Global_Number("failures"), 0.0);
    EXPECT_FALSE(Logged("LUA ERROR"));
}

TEST_F(Lua_Actor_Info_Test, A_Kept_Object_Answers_As_A_Dead_Actor_Once_It_Is_Gone)
{
    // The kill takes effect when the events are dispatched. After that only the script's object is
    // used, as m_actor no longer points to a live actor.
    m_actor->Kill();
    Dispatch();
    struct Case {
        const char* expression;
        const char* result;
    };
    // Getters answer 0, false or nil, and setters such as Face_Target(3) still return their
    // argument. The index checks no longer apply: Enable_Col_Obj(7, true) and Init_Attack(9) would
    // raise on a live keeper, yet here they return quietly.
    const Case cases[] = {
        {"kept:Is_Alive()", "false"},
        {"kept:Get_Health()", "0"},
        {"kept:Get_Vel_X()", "0"},
        {"kept:Set_Offscreen_Kill(true)", "true"},
        {"kept:Get_Path_Point(generate_minimd5('a'))", "nil"},
        {"kept:Set_Vel(1, 2)", "nil"},
        {"kept:Get_Damage_Info()", "nil"},
        {"kept:Enable_Col_Obj(7, true)", "true"},
        {"kept:Init_Attack(9)", "nil"},
        {"kept:Blend_Anim_Pause()", "nil"},
        {"kept:Has_Stopped(1)", "false"},
        {"kept:Face_Target(3)", "3"},
        {"kept:Give_Player_Points(5)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    EXPECT_FALSE(Logged("LUA ERROR"));
}

} // namespace
