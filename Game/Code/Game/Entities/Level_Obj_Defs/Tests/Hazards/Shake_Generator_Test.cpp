// The shake generator: its pod grows on the prepare event, shakes and releases on the spawn event,
// bursts when hit, and shrinks away with what it released on the kill event.
#include "Hazard_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Shake_Generator.h"

using namespace JQZ_ORVO;
using namespace Object_Test;
using namespace Hazard_Test;

namespace {

// Drives one generator by posted events and stepped time, then reads back its state, size,
// hittability and the number of living entities it released. Make_Generator ties the prepare and
// spawn events to the ids "grow" and "release", so a test posts these names and steps the level
// for as long as growth or shaking takes. Released asks the entity manager afresh at each call, so
// it also shows when the kill event has taken an entity away.
class Shake_Generator_Test : public Hazard_Fixture {
protected:
    static constexpr u32 Released_Type = 60;
    Shake_Generator* Make_Generator()
    {
        auto* generator = Make<Shake_Generator>(35, {2.0f, 3.0f},
                                                {{"entity_id", Lua_Attribute_Value::Id(Released_Type)},
                                                 {"spawn_event_id", Lua_Attribute_Value::Id(Id("release"))},
                                                 {"prepare_event_id", Lua_Attribute_Value::Id(Id("grow"))},
                                                 {"keep_active", Lua_Attribute_Value::Number(1.0f)},
                                                 {"check_overlap", Lua_Attribute_Value::Bool(false)}});
        return generator;
    }
    /// The living entities the generator released.
    u32 Released() const
    {
        Entity_Base* list[1024];
        u32 count = 0;
        m_entities->Collect_By_Type(static_cast<s32>(Released_Type), list, count);
        u32 alive = 0;
        // Entities are collected by type alone, so one that is dead but still listed must be
        // filtered out here.
        for (u32 i = 0; i < count; ++i)
            alive += list[i]->Is_Alive() ? 1u : 0u;
        return alive;
    }
};

TEST_F(Shake_Generator_Test, The_Pod_Grows_In_Two_Seconds_And_Releases_One_Entity_After_A_Short_Shake)
{
    auto* generator = Make_Generator();
    EXPECT_EQ(35, generator->Get_Obj_Type());
    EXPECT_EQ(12, generator->Get_Collision_Object()->Get_Group());
    EXPECT_FALSE(generator->Is_Hittable());
    Post_Invoke(1, Id("grow"));
    EXPECT_TRUE(generator->Is_Hittable());
    // Halfway through the two seconds of growth, so the scale should be near 1 / 2 = 0.5.
    Step_Seconds(1.0f);
    EXPECT_EQ(Shake_Generator::state_tweening, generator->Get_State());
    EXPECT_NEAR(0.5f, generator->Get_Scale().x, 0.02f);
    // 2.1 s in total, a little past the end, so step rounding can't leave the pod tweening.
    Step_Seconds(1.1f);
    EXPECT_EQ(Shake_Generator::state_idle, generator->Get_State());
    EXPECT_EQ(1.0f, generator->Get_Size());
    Post_Invoke(1, Id("release"));
    EXPECT_EQ(Shake_Generator::state_shaking, generator->Get_State());
    EXPECT_FALSE(generator->Is_Hittable());
    // Five steps of 1/60 s are about 0.083 s, just short of the 0.1 s limit.
    Step(5);
    EXPECT_EQ(0u, Released()) << "not before 0.1 s";
    Step_Seconds(0.25f);
    EXPECT_EQ(1u, Released());
    EXPECT_EQ(0.0f, generator->Get_Size());
    // A prepare event while the released entity lives does nothing.
    Post_Invoke(1, Id("grow"));
    EXPECT_EQ(Shake_Generator::state_idle, generator->Get_State());
    EXPECT_FALSE(generator->Is_Hittable());
}

TEST_F(Shake_Generator_Test, A_Spawn_Event_Without_A_Pod_Releases_Nothing_But_A_Growing_Pod_Still_Releases)
{
    auto* generator = Make_Generator();
    // The pod has not grown yet, so its size is 0 and the event finds nothing to shake.
    Post_Invoke(1, Id("release"));
    Step_Seconds(0.5f);
    EXPECT_EQ(0u, Released());
    Post_Invoke(1, Id("grow"));
    // A quarter of the growth time: the pod is small but above 0, which is enough for a release.
    Step_Seconds(0.5f);
    Post_Invoke(1, Id("release"));
    Step_Seconds(0.35f);
    EXPECT_EQ(1u, Released());
    (void)generator;
}

TEST_F(Shake_Generator_Test, A_Hit_Bursts_The_Pod_And_A_Following_Spawn_Event_Releases_Nothing)
{
    auto* generator = Make_Generator();
    Post_Invoke(1, Id("grow"));
    Step_Seconds(2.1f);
    Damage_Info hit{};
    hit.m_damage = 1.0f;
    generator->Receive_Damage(hit);
    EXPECT_EQ(0.0f, generator->Get_Size());
    EXPECT_FALSE(generator->Is_Hittable());
    EXPECT_TRUE(generator->Is_Alive()) << "it can grow again";
    // The burst set the size to 0, so this event meets the same condition as one sent before any
    // growth.
    Post_Invoke(1, Id("release"));
    Step_Seconds(0.5f);
    EXPECT_EQ(0u, Released());
}

TEST_F(Shake_Generator_Test, The_Kill_Event_Removes_The_Released_And_Shrinks_The_Pod_In_One_Second)
{
    auto* generator = Make_Generator();
    Post_Invoke(1, Id("grow"));
    Step_Seconds(2.1f);
    Post_Invoke(1, Id("release"));
    Step_Seconds(0.35f);
    ASSERT_EQ(1u, Released());
    Post_Invoke(1, Id("grow"));
    ASSERT_EQ(0.0f, generator->Get_Size()) << "held back while the released one lives";
    // Sent with kind 0 here and kind 1 below: the kill event acts with either.
    Post_Invoke(0, Shake_Generator::kill_event_id);
    Step(1);
    EXPECT_EQ(0u, Released());
    // With the released entity gone the pod may grow again, back to full size after 2.1 s.
    Post_Invoke(1, Id("grow"));
    Step_Seconds(2.1f);
    Post_Invoke(1, Shake_Generator::kill_event_id);
    EXPECT_EQ(Shake_Generator::state_tweening, generator->Get_State());
    // Half of the one-second shrink from 1 to 0 leaves about 0.5.
    Step_Seconds(0.5f);
    EXPECT_NEAR(0.5f, generator->Get_Size(), 0.02f);
    // Still above 0 while shrinking: a spawn event shakes and releases.
    Post_Invoke(1, Id("release"));
    Step_Seconds(0.35f);
    EXPECT_EQ(1u, Released());
}

} // namespace
