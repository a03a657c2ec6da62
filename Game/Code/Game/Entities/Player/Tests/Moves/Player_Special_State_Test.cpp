// The bullet absorb, the focus beam and upgrading at a shrine: how each is left.
#include "Moves_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Actors/Static_Attributes.h"

using namespace JQZ_ORVO;
using namespace Moves_Test;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Follows the bullet absorb, the beam and the shrine upgrade from entry to exit. These states are
// queued directly and become current in the next step played, so a frame always comes between
// queueing and checking. The absorb and the beam are then run until their own objects report the
// end, while the upgrade moves on by animation events. The checks cover what a state withholds
// from the player and that it is given back.
class Player_Special_State_Test : public Moves_Fixture {
protected:
    // Ten idle steps bring the player to rest on the floor when it spawns at height 0.
    Player_Actor& Stand(float y = 0.0f)
    {
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, y});
        Frames("10 idle");
        return p;
    }
    void Frames(const std::string& lines, const std::vector<Raised_Event>& events = {})
    {
        Play(("tessery-input-frames 1\n" + lines + "\nend\n").c_str(), events);
    }
};

} // namespace

TEST_F(Player_Special_State_Test, A_Bullet_Absorb_That_Caught_Nothing_Gives_Control_Back)
{
    Player_Actor& p = Stand();
    p.Get_States().Set_Next_State(Ids::State_Special_Bullet_Absorb);
    Frames("idle");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Special_Bullet_Absorb);
    // The four controls are tested as one mask: all must be off while the absorb runs, and all on
    // again once it has failed.
    const u32 withheld = Flags::Allow_Melee | Flags::Allow_Charge | Flags::Flow_Switch | Flags::Allow_Special;
    EXPECT_EQ(p.Get_Controls().flags & withheld, 0u);
    EXPECT_EQ(p.Get_Controls().gravity_scale, 0.1f);
    EXPECT_EQ(p.Get_Anim_Input(Generate_MiniMD5("special_attack_type")), Generate_MiniMD5("special_bullet_charge"));
    int guard = 0;
    // The guard allows about 600 steps, or ten seconds, so an absorb that never finishes makes the
    // checks fail instead of hanging the test.
    while (!p.Get_Absorber().Is_Done() && guard++ < 600)
        Frames("idle");
    // One more step lets the state react to the finished absorber.
    Frames("idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Special_Bullet_Absorb) << "a failed absorb waits on the ground";
    EXPECT_EQ(p.Get_Controls().flags & withheld, withheld);
    EXPECT_EQ(p.Get_Anim_Input(Generate_MiniMD5("special_attack_type")), Generate_MiniMD5("special_bullet_fail"));
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::attack_type_none));
    // Moving the stick is what ends the wait on the ground; leaving must also reset the attack
    // animation to none.
    Frames("x=1");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Walking);
    EXPECT_EQ(p.Get_Anim_Input(Generate_MiniMD5("special_attack_type")), Anim_Names().none);
}

TEST_F(Player_Special_State_Test, A_Failed_Bullet_Absorb_In_The_Air_Ends_At_Once)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 40.0f});
    Frames("idle");
    p.Get_States().Set_Next_State(Ids::State_Special_Bullet_Absorb);
    int guard = 0;
    // The body has to run before the first check. The queued state is entered only during a step,
    // so a plain while loop would still see the old state and stop at once.
    do
        Frames("idle");
    while (p.Get_Cur_State_Id() == Ids::State_Special_Bullet_Absorb && guard++ < 600);
    EXPECT_TRUE(p.Get_Absorber().Is_Done());
    EXPECT_FALSE(p.Is_On_Ground()) << "slowed by the low gravity, still in the air";
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Falling);
}

TEST_F(Player_Special_State_Test, The_Beam_Holds_The_Player_In_The_Air_Until_It_Has_Finished)
{
    Player_Actor& p = Stand();
    p.Get_States().Set_Next_State(Ids::State_Special_Beam_Attack);
    Frames("idle");
    ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Special_Beam_Attack);
    // The mask joins three flags, and the check passes only if every one of them is off.
    EXPECT_FALSE(p.Get_Controls().flags & (Flags::Gravity | Flags::Move_Input | Flags::Allow_Melee));
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(Attack_Params::special_attack_focus_beam));
    int guard = 0;
    while (!p.Get_Beam().Is_Finished() && guard++ < 600)
        Frames("idle");
    Frames("2 idle");
    // Only leaving the beam is checked here; ten more steps follow before the player is expected
    // to stand.
    EXPECT_NE(p.Get_Cur_State_Id(), Ids::State_Special_Beam_Attack);
    EXPECT_EQ(p.Get_Anim_Input(Generate_MiniMD5("special_attack_type")), Anim_Names().none);
    Frames("10 idle");
    EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
}

TEST_F(Player_Special_State_Test, Upgrading_Pays_On_Its_Animation_Frame_And_Ends_With_It)
{
    struct Case {
        const char* name;
        bool flow;
    };
    for (const Case& c : {Case{"flow shrine", true}, Case{"health shrine", false}}) {
        SCOPED_TRACE(c.name);
        Restart();
        Player_Actor& p = Stand();
        p.Get_Progress().m_coins = 250;
        // Both maxima are read before the purchase, so each shrine can be shown to raise its own
        // and leave the other alone.
        const float flow_max = p.Get_Max_Flow(), health_max = p.Get_Health_Max();
        // The shrine's price is 100, so one purchase takes the 250 coins down to 150.
        p.Set_Active_Shrine(c.flow, 100);
        p.Get_States().Set_Next_State(Ids::State_Upgrading);
        Frames("5 idle");
        ASSERT_EQ(p.Get_Cur_State_Id(), Ids::State_Upgrading);
        EXPECT_TRUE(p.Is_Awesome());
        EXPECT_EQ(p.Get_Progress().m_coins, 250u) << "nothing paid before the animation's frame";
        Frames("idle", {{static_cast<int>(m_steps), Generate_MiniMD5("anim_upgrade")}});
        EXPECT_EQ(p.Get_Progress().m_coins, 150u);
        EXPECT_EQ(p.Get_Max_Flow(), c.flow ? flow_max + g_player_flow_power_upgrade : flow_max);
        EXPECT_EQ(p.Get_Health_Max(), c.flow ? health_max : health_max + g_player_health_upgrade_inc);
        // The 150 coins left would pay for a second upgrade, so an unchanged count shows that the
        // repeat is refused and not merely unaffordable.
        Frames("idle", {{static_cast<int>(m_steps), Generate_MiniMD5("anim_upgrade")}});
        EXPECT_EQ(p.Get_Progress().m_coins, 150u) << "one purchase per shrine visit";
        // The purchase does not end the state; this separate event does, and it also ends
        // Is_Awesome.
        Frames("idle", {{static_cast<int>(m_steps), Generate_MiniMD5("event_upgrade_complete")}});
        EXPECT_EQ(p.Get_Cur_State_Id(), Ids::State_Standing);
        EXPECT_FALSE(p.Is_Awesome());
    }
}
