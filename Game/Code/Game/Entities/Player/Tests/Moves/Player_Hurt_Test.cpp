// Hits and deaths in the middle of a move: the push a hit gives, getting up again, and a dead
// player that gets its health back.
#include "Moves_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Static_Attributes.h"

using namespace JQZ_ORVO;
using namespace Moves_Test;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;

namespace {

// Checks how a running or jumping player takes damage, and how it leaves the hit, dying and
// attack-like states. Each test first brings a player to a run on the floor, then applies damage
// or queues a state, and reads back the state, velocity and control flags. Game time passes only
// through the input frames a test plays, so a test chooses the exact step on which an animation
// event arrives.
class Player_Hurt_Test : public Moves_Fixture {
protected:
    // Five idle steps let the new player settle on the floor before the stick is held right.
    // Callers thus start with a moving player, which the braking checks depend on.
    Player_Actor& Run_Right(int steps)
    {
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, 0.0f});
        Play(("tessery-input-frames 1\n5 idle\n" + std::to_string(steps) + " x=1\nend\n").c_str());
        EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Walking);
        return p;
    }
    // Adds the header and end line that an input script needs. A line is an optional repeat count
    // and then the inputs, so "60 x=1" is sixty steps and "idle" is one.
    void Frames(const std::string& lines, const std::vector<Raised_Event>& events = {})
    {
        Play(("tessery-input-frames 1\n" + lines + "\nend\n").c_str(), events);
    }
    static Damage_Info Hit(u32 damage_type, float attack_dir, const Vec2& impulse = {0.0f, 0.0f})
    {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = 1.0f;
        info.m_damage_type = damage_type;
        info.m_attack_dir = attack_dir;
        info.m_attack_impulse = impulse;
        return info;
    }
};

} // namespace

// For plain knockback the push runs against attack_dir: -1 gives +x and 1 gives -x. The 0x100 and
// 0x200 rows use an attack_dir that would push the other way, so they pass only if those bits
// override it. The 0x800 rows run along attack_dir instead: -1 gives -4.
TEST_F(Player_Hurt_Test, A_Hit_Mid_Run_Pushes_By_Its_Kind)
{
    struct Case {
        const char* name;
        u32 damage_type;
        float attack_dir; // the player faces right
        Vec2 impulse;
        Vec2 velocity;
    };
    const float x = g_hit_vel_x, y = g_hit_vel_y;
    const Case cases[] = {
        {"knockback from behind pushes along the facing", 0x10, -1.0f, {0, 0}, {x, y}},
        {"knockback from the front pushes back", 0x10, 1.0f, {0, 0}, {-x, y}},
        {"knockback to the left", 0x110, -1.0f, {0, 0}, {-x, y}},
        {"knockback to the right", 0x210, 1.0f, {0, 0}, {x, y}},
        {"a knockback impulse replaces the push", 0x10, 1.0f, {3.0f, 5.0f}, {3.0f, 5.0f}},
        {"an impulse without knockback", 0x80, 1.0f, {-2.0f, 6.0f}, {-2.0f, 6.0f}},
        {"knocked down from behind", 0x800, -1.0f, {0, 0}, {-4.0f, 14.0f}},
        {"knocked down from the front", 0x800, 1.0f, {0, 0}, {4.0f, 14.0f}},
        {"frozen", 0x1010, 1.0f, {0, 0}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Player_Actor& p = Run_Right(20);
        p.Apply_Damage(Hit(c.damage_type, c.attack_dir, c.impulse));
        // A step of zero seconds takes the hit without adding gravity or braking, which is why the
        // velocities below can be compared exactly.
        p.Get_States().Update(0.0f); // the pending hit is taken before the state's own step
        ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Hit);
        EXPECT_EQ(p.Get_Velocity().x, c.velocity.x);
        EXPECT_EQ(p.Get_Velocity().y, c.velocity.y);
        EXPECT_FALSE(p.Get_Controls().flags & Flags::Move_Input);
        // Mover physics must be off exactly when a 0x3000 bit is set. Of the rows only 0x1010 has
        // one (0x1010 & 0x3000 = 0x1000).
        EXPECT_EQ((p.Get_Controls().flags & Flags::Mover_Physics) == 0, (c.damage_type & 0x3000) != 0);
    }
}

TEST_F(Player_Hurt_Test, A_Hit_Lasts_Until_Its_Animation_Ends_Then_Stands)
{
    Player_Actor& p = Run_Right(20);
    p.Apply_Damage(Hit(0x10, -1.0f));
    // The stick stays held for the whole second, so input alone must not end the hit.
    Frames("60 x=1");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Hit);
    EXPECT_TRUE(p.Is_On_Ground());
    EXPECT_TRUE(p.Get_Controls().flags & Flags::Allow_Melee); // given back after half a second
    // m_steps is read before the frame is played, so the event lands on this one idle step.
    Frames("idle", {{static_cast<int>(m_steps), Anim_Names().event_hit_complete}});
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
    EXPECT_EQ(p.Get_Anim_Input(Anim_Names().player_state), JQZ_Core_Dec_2005::Generate_MiniMD5("standing_normal"));
}

TEST_F(Player_Hurt_Test, A_Player_Killed_Mid_Jump_Dies_And_Stands_Again_When_Its_Health_Returns)
{
    Player_Actor& p = Run_Right(20);
    Frames("jump jump_held x=1\n5 jump_held x=1");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Jumping);
    Damage_Info lethal = Hit(0x8, 1.0f);
    // Damage equal to the current health is just enough to kill.
    lethal.m_damage = p.Get_Health();
    p.Post_Damage(lethal);
    p.Get_States().Update(0.0f);
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Dying);
    EXPECT_FALSE(p.Is_Alive());
    // The death throw goes to -4 for attack_dir 1, while the 0x800 knock-down above goes to +4 for
    // the same direction.
    EXPECT_EQ(p.Get_Velocity().x, -4.0f);
    EXPECT_EQ(p.Get_Velocity().y, 14.0f);
    EXPECT_EQ(p.Get_Anim_Input(Anim_Names().player_action), Anim_Names().action_dying_midair);
    // Held stick and jump must neither move the dead player nor bring it out of the dying state
    // during these 90 steps.
    Frames("90 x=1 jump");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Dying);
    EXPECT_TRUE(p.Is_On_Ground());
    EXPECT_EQ(p.Get_Velocity().x, 0.0f) << "braked on the ground";
    EXPECT_FALSE(p.Get_Controls().flags & Flags::Allow_Revive) << "the chance of a revive has passed";
    // Restoring health is enough to leave the dying state; the next step stands the player up.
    p.Set_Health(p.Get_Health_Max());
    Frames("idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
    EXPECT_TRUE(p.Is_Alive());
    EXPECT_FALSE(p.Get_Mover()->Is_Crouched());
}

TEST_F(Player_Hurt_Test, A_Knock_Down_That_Ends_In_The_Air_Falls_Without_Facing_The_Velocity)
{
    Player_Actor& p = Run_Right(20);
    p.Apply_Damage(Hit(0x400, -1.0f));
    Frames("6 idle"); // past the moments the ground status outlasts the ground
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Hit);
    ASSERT_FALSE(p.Is_On_Ground());
    // The same event that leads to standing on the ground must lead to falling here, because the
    // player is still in the air.
    Frames("idle", {{static_cast<int>(m_steps), Anim_Names().event_hit_complete}});
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Falling);
    EXPECT_EQ(p.Get_Velocity().x, 0.0f) << "no stick: the throw's sideways part is dropped";
    EXPECT_FLOAT_EQ(p.Get_Anim_Input_Number(Anim_Names().blend_time), 0.2f);
    EXPECT_FALSE(p.Get_Controls().flags & Flags::Face_Velocity);
    EXPECT_NE(p.Get_Blink_Kind(), 1u) << "the knock-down blink ends with the hit";
}

TEST_F(Player_Hurt_Test, Attack_Like_States_Hold_The_Player_Until_Their_Animation_Ends)
{
    struct Case {
        const char* name;
        u32 state;
        // Healing runs no special move, so its row expects attack_type_none during the state as
        // well as after it.
        u32 special; ///< the special move the state runs
        u32 end_event;
    };
    const Case cases[] = {
        {"charged attack", Ids::State_Charge_Attack, Attack_Params::special_attack_charge, Anim_Names().event_attack_complete},
        {"smite", Ids::State_Special_Smite_Attack, Attack_Params::special_attack_smite, Anim_Names().event_attack_complete},
        {"healing", Ids::State_Healing, Attack_Params::attack_type_none, Anim_Names().event_healing_complete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Player_Actor& p = Run_Right(20);
        p.Get_States().Set_Next_State(c.state);
        // The queued state is entered in the first of these steps. The remaining ones brake the
        // run to zero and show that idling does not end the state.
        Frames("40 idle");
        ASSERT_EQ(p.Get_Cur_State_Id(), c.state);
        EXPECT_EQ(p.Get_Cur_Special_Attack(), c.special);
        EXPECT_EQ(p.Get_Velocity().x, 0.0f) << "braked to a stop";
        Frames("idle", {{static_cast<int>(m_steps), c.end_event}});
        EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
        EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none));
    }
}
