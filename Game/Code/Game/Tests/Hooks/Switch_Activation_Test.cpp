// The meadow gate's switch over the built world, its figure's script running: struck by a player it
// finishes its activation (its figure tells the end) and stays on, and the door it opens opens.
#include "Built_World_Test.h"

#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Door_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

namespace {

constexpr float Step = 1.0f / 60.0f;

class Switch_Activation_Test : public Built_World_Test {
protected:
    template <class T>
    T* Find_One()
    {
        T* found = nullptr;
        for (u32 slot = 0; slot < Entity_Manager::max_entities; ++slot)
            if (Entity_Base* entity = m_entities->Get_Slot(slot); entity != nullptr && entity->Is_Obj_Type(T::type_id)) {
                EXPECT_EQ(found, nullptr) << "one of its kind in the level";
                found = static_cast<T*>(entity);
            }
        return found;
    }

    // One gameplay step of the level's objects, the whole level on screen.
    void Run_Step()
    {
        m_view.Update(View_Box{-100.0f, -100.0f, 100.0f, 100.0f}, nullptr);
        m_entities->Update(Step);
        m_scene_level->Update(Step);
        m_events->Dispatch(Step);
    }
};

} // namespace

TEST_F(Switch_Activation_Test, The_Meadow_Gates_Switch_Struck_By_A_Player_Ends_Activating_And_Opens_The_Door)
{
    Open_Level("levels.meadow_gate", 1000.0f);
    ASSERT_FALSE(HasFatalFailure());
    Switch_Obj* gate_switch = Find_One<Switch_Obj>();
    Door_Obj* door = Find_One<Door_Obj>();
    ASSERT_NE(gate_switch, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(gate_switch->Has_Anim_Script()) << "the switch's figure runs its script";
    for (int i = 0; i < 10; ++i)
        Run_Step();
    ASSERT_EQ(gate_switch->Get_State(), State_Obj::state_deactivated);
    ASSERT_EQ(door->Get_State(), State_Obj::state_deactivated);

    // The player's blow (player 1, the first slash).
    ASSERT_TRUE(gate_switch->Can_Be_Hit(0, 1));
    Damage_Info blow = Default_Damage_Info();
    blow.m_damage = 1.0f;
    blow.m_attacker_id = 0;
    blow.m_attack_type = 1;
    gate_switch->Receive_Damage(blow);

    // Within a second the switch has gone through its activation and is on, and the door has slid
    // open (a second's slide).
    bool activating = false;
    for (int i = 0; i < 150 && !(gate_switch->Get_State() == State_Obj::state_activated &&
                                  door->Get_State() == State_Obj::state_activated);
         ++i) {
        Run_Step();
        activating = activating || gate_switch->Get_State() == State_Obj::state_activating;
    }
    EXPECT_TRUE(activating) << "the blow starts its activation";
    EXPECT_EQ(gate_switch->Get_State(), State_Obj::state_activated) << "the switch ends its activation";
    EXPECT_TRUE(gate_switch->Is_Activated());
    EXPECT_FALSE(gate_switch->Can_Be_Hit(0, 1)) << "an activated switch takes no more hits";
    EXPECT_EQ(door->Get_State(), State_Obj::state_activated) << "the door it opens is open";

    // It stays on.
    for (int i = 0; i < 120; ++i)
        Run_Step();
    EXPECT_EQ(gate_switch->Get_State(), State_Obj::state_activated);
    EXPECT_EQ(door->Get_State(), State_Obj::state_activated);
}
