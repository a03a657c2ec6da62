// The velocities, positions, controls and animation inputs that the ground and air states give.
#include "Moves_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Moves_Test;
using namespace Player_Test;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Measures what the ground and air states do to a player, step by step: speeds, heights, control
// flags, the crouched box and animation inputs. A test stands or drops player 0 on a floor, plays
// short pieces of input and checks the values between them. The fixture's step counter runs on
// across these pieces; it dates the animation events and also bounds the loops that wait for a
// state to change. States are mostly reached through input, but a few tests queue or change them
// directly.
class Player_Move_Physics_Test : public Moves_Fixture {
protected:
    /// The floor, player 0 standing on it at x = 0 after a few idle steps.
    Player_Actor& Stand(u32 abilities = 0)
    {
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, 0.0f});
        // The ability mask is granted before any input is played; the default of 0 adds none.
        p.Grant_Ability(abilities);
        Play("tessery-input-frames 1\n5 idle\nend\n");
        EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
        return p;
    }
    // Can be called many times in one test: each call continues from where the last one left the
    // player, so checks can sit between single steps.
    void Frames(const std::string& lines, const std::vector<Raised_Event>& events = {})
    {
        Play(("tessery-input-frames 1\n" + lines + "\nend\n").c_str(), events);
    }
    // Reads the flags afresh from player 0 at each call, so the answer belongs to the last step
    // played.
    bool Flag(u32 bit) { return (Player(0).Get_Controls().flags & bit) != 0; }
};

} // namespace

TEST_F(Player_Move_Physics_Test, A_Jump_Starts_At_The_Jump_Speed_And_Rises_Until_It_Falls)
{
    Player_Actor& p = Stand();
    Frames("jump jump_held");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Jumping);
    // The jump speed, less the gravity of the step it started in.
    EXPECT_NEAR(p.Get_Velocity().y, 18.8f + g_gravity * Step, 1e-4f);
    EXPECT_TRUE(Flag(Flags::Air_Move));
    EXPECT_FALSE(Flag(Flags::Ledge_Grab));
    EXPECT_FALSE(Flag(Flags::Allow_Melee));
    EXPECT_EQ(p.Get_Input_State().jump_counter, 0.0f); // the press was spent on this jump
    // With the take-off step this makes six steps, or 0.1 s at 60 steps a second, which is past
    // the 0.07 s limit.
    Frames("5 jump_held");
    EXPECT_TRUE(Flag(Flags::Ledge_Grab)); // after 0.07 s in the air
    float top = p.Get_Position().y;
    // The limit of 200 steps stops a jump that never ends from hanging the test; the state check
    // after the loop then fails instead.
    while (p.Get_Cur_State_Id() == Ids::State_Jumping && m_steps < 200) {
        top = std::max(top, p.Get_Position().y);
        Frames("jump_held");
    }
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Falling);
    EXPECT_LE(p.Get_Velocity().y, 0.0f);
    EXPECT_GT(top, 3.0f);
}

TEST_F(Player_Move_Physics_Test, A_Ground_Slide_Starts_At_The_Slide_Speed_And_Brakes_By_Seven_A_Second)
{
    // Both directions run the same checks. Multiplying by facing turns the expected speed and the
    // distance covered into the right sign.
    for (const s32 facing : {1, -1}) {
        SCOPED_TRACE(facing);
        Restart();
        Player_Actor& p = Stand(Player_Ability::at_ground_slide);
        p.Set_Facing_Dir(facing);
        Frames("y=-1 jump jump_held");
        ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Ground_Slide);
        // On the step that enters the slide the full speed is still there; braking shows only in
        // the steps after it.
        EXPECT_FLOAT_EQ(p.Get_Velocity().x, static_cast<float>(facing) * g_ground_slide_vel);
        EXPECT_TRUE(p.Get_Mover()->Is_Crouched());
        EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::special_move_ground_slide));
        const float x0 = p.Get_Position().x;
        Frames("10 y=-1");
        // Ten steps are 1/6 s, so braking at 7 a second takes off about 1.17, whichever way the
        // player slides.
        EXPECT_NEAR(p.Get_Velocity().x, static_cast<float>(facing) * (g_ground_slide_vel - 7.0f * 10.0f * Step), 1e-3f);
        EXPECT_GT((p.Get_Position().x - x0) * static_cast<float>(facing), 1.0f);
        // Down is released here, so the slide ends in standing. It must also give back the tall
        // box and clear the special move.
        Frames("40 idle");
        EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
        EXPECT_FALSE(p.Get_Mover()->Is_Crouched());
        EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none));
        EXPECT_EQ(p.Get_Velocity().x, 0.0f);
    }
}

TEST_F(Player_Move_Physics_Test, A_Stomp_Hangs_Until_Its_Launch_Frame_Then_Falls_At_The_Stomp_Speed)
{
    Player_Actor& p = Stand(Player_Ability::at_ground_stomp);
    // Jump, rise for fifteen steps, then press down and jump together. The second press has to
    // come in the air, since on the ground the same input is not a stomp.
    Frames("jump jump_held\n15 jump_held\ny=-1 jump");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Ground_Stomp);
    const Vec2 held = p.Get_Position();
    // Twenty steps without the launch event must leave the height unchanged, so it is the event
    // and not gravity that starts the fall.
    Frames("20 idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Ground_Stomp);
    EXPECT_NEAR(p.Get_Position().y, held.y, 1e-3f);
    EXPECT_EQ(p.Get_Anim_Input(Anim_Names().player_state), Generate_MiniMD5("midair_dash_prep"));
    // The event is dated with the current step count and so arrives on the single step played
    // here.
    Frames("idle", {{static_cast<int>(m_steps), Player_Anim_Names::launch}});
    EXPECT_NEAR(p.Get_Velocity().y, -32.0f, 1e-3f);
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::special_move_ground_stomp));
    Frames("30 idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Landing);
    EXPECT_NEAR(p.Get_Position().y, 0.0f, 0.05f);
    // Landing from a stomp is quiet: anim_index 1 facing left, 3 facing right.
    EXPECT_EQ(p.Get_Anim_Input_Number(Anim_Names().anim_index), 3.0f);
}

TEST_F(Player_Move_Physics_Test, A_Stomp_Landing_Sends_Out_Its_Shock_Wave_On_The_Attack_Start_Event)
{
    const u32 wave = Attack_Params::special_move_stomp_impact;
    Player_Actor& p = Stand(Player_Ability::at_ground_stomp);
    Frames("jump jump_held\n15 jump_held\ny=-1 jump\n5 idle");
    Frames("idle", {{static_cast<int>(m_steps), Player_Anim_Names::launch}});
    // Waits for the touchdown step itself, with at most 60 tries, so that the next checks see the
    // landing before any wave could start.
    for (int i = 0; i < 60 && p.Get_Cur_State_Id() != Ids::State_Landing; ++i)
        Frames("idle");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Landing);
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none)) << "the stomp ended";
    Frames("3 idle");
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none)) << "no wave without the event";
    // Events are matched by the hash of their name. The wave is a second special move, separate
    // from the stomp that ended at touchdown.
    Frames("idle", {{static_cast<int>(m_steps), Generate_MiniMD5("anim_attack_start")}});
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Landing);
    EXPECT_EQ(p.Get_Cur_Special_Attack(), wave);
    Frames("10 idle");
    EXPECT_EQ(p.Get_Cur_Special_Attack(), wave) << "the wave runs while the landing lasts";
    Frames("idle", {{static_cast<int>(m_steps), Generate_MiniMD5("event_land_complete")}});
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none)) << "leaving ends the wave";
}

TEST_F(Player_Move_Physics_Test, A_Buffered_Jump_Leaves_A_Hard_Landing_Once_It_Lasted_A_Moment)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 30.0f});
    // Press jump a few steps before touching down: the buffer carries it into the landing.
    while (p.Get_Position().y > 1.5f && m_steps < 300)
        Frames("idle");
    // Jump is pressed on this step only; the steps that follow just hold it. A later jump can
    // therefore come only from the buffered press.
    Frames("jump jump_held");
    while (p.Get_Cur_State_Id() == Ids::State_Falling && m_steps < 300)
        Frames("jump_held");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Landing);
    EXPECT_EQ(p.Get_Velocity().x, 0.0f);
    EXPECT_FALSE(Flag(Flags::Move_Input));
    Frames("2 jump_held");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Landing); // 0.033 s: too soon
    // Together with the two steps before, this makes four, about 0.067 s into the landing, and now
    // the buffered jump is let through.
    Frames("2 jump_held");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Jumping);
}

TEST_F(Player_Move_Physics_Test, Crouching_Brakes_Harder_And_Keeps_The_Low_Box_Only_Into_An_Attack)
{
    Player_Actor& p = Stand(Player_Ability::at_melee_attack);
    Frames("y=-1");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Crouching);
    EXPECT_FLOAT_EQ(p.Get_Controls().decel_scale, 1.5f);
    EXPECT_TRUE(p.Get_Mover()->Is_Crouched());
    EXPECT_FALSE(Flag(Flags::Move_Input));
    Frames("y=-1 x=0.5"); // at rest the crouch turns to the input
    EXPECT_EQ(p.Get_Facing_Dir(), 1);
    Frames("y=-1 x=-0.5");
    EXPECT_EQ(p.Get_Facing_Dir(), -1);
    // An attack started from the crouch keeps the low box, unlike the change to standing checked
    // below.
    Frames("y=-1 attack");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Attack);
    EXPECT_TRUE(p.Get_Mover()->Is_Crouched());

    // Changes state directly, with no step in between, so the box must be restored by the change
    // of state itself.
    p.Get_States().Change_State(Ids::State_Crouching);
    p.Get_States().Change_State(Ids::State_Standing);
    EXPECT_FALSE(p.Get_Mover()->Is_Crouched());
}

TEST_F(Player_Move_Physics_Test, Walking_Shows_Its_Start_Until_The_Start_Animation_Ends)
{
    const u32 start_complete = Generate_MiniMD5("event_walk_start_complete");
    // The stick value picks the animation pair: 0.7 gives the walking one and 1 the running one,
    // both within State_Walking.
    struct Case {
        const char* input;
        const char* start;
        const char* normal;
    };
    const Case cases[] = {
        {"x=0.7", "walking_start", "walking_normal"},
        {"x=1", "running_start", "running_normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Restart();
        Player_Actor& p = Stand();
        Frames(std::string("10 ") + c.input);
        ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Walking);
        EXPECT_EQ(p.Get_Anim_Input(Anim_Names().player_state), Generate_MiniMD5(c.start));
        Frames(c.input, {{static_cast<int>(m_steps), start_complete}});
        EXPECT_EQ(p.Get_Anim_Input(Anim_Names().player_state), Generate_MiniMD5(c.normal));
        // Holding the same input after the event must not bring the start animation back.
        Frames(std::string("5 ") + c.input);
        EXPECT_EQ(p.Get_Anim_Input(Anim_Names().player_state), Generate_MiniMD5(c.normal));
    }
}

TEST_F(Player_Move_Physics_Test, A_Power_Dash_Without_A_Launch_Pad_Falls_And_Clears_The_Launch_Buffer)
{
    Player_Actor& p = Stand(Player_Ability::at_power_dash);
    // The counter is filled by hand. One step is about 0.017 s, so time alone would leave some
    // 0.28 of it; a value at or below zero after one step means that entering the state cleared
    // it.
    p.Get_Input_State().launch_jumping_counter = 0.3f;
    p.Get_States().Set_Next_State(Ids::State_Power_Dash);
    Frames("idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Power_Dash);
    EXPECT_LE(p.Get_Input_State().launch_jumping_counter, 0.0f);
    // The dash lasts one step more at most: with no pad to launch from it turns into a fall, even
    // though the floor is right below.
    Frames("idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Falling);
    Frames("5 idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
    EXPECT_FALSE(p.Is_Ethereal());
}
