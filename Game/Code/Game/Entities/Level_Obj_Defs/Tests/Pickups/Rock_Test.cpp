// Physics rocks and boulders: flight, the wall that breaks them (not the one they start in), the
// five-second end, one break only, and the death that waits for the pieces' flight.
#include "Pickup_Test_Support.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Pickup_Test;

namespace {

class Rock_Test : public Pickup_Fixture {
protected:
    Physics_Rock_Obj& Place_Rock(const Vec2& at, float rotation, float speed, bool impact_break = true)
    {
        auto& rock = *static_cast<Physics_Rock_Obj*>(m_entities->Create_Entity(Id("projectile"), at, rotation, 0xFFFF));
        rock.Set_Attribute(Id("velocity"), Lua_Attribute_Value::Number(speed));
        rock.Set_Attribute(Id("impact_break"), Lua_Attribute_Value::Bool(impact_break));
        return rock;
    }
    /// Steps the rock until it has posted its damage: the step it did (-1: not within max_steps)
    /// and its rotation then. The damage is delivered afterwards (the rock may be gone then).
    int Steps_Until_Damaged(Physics_Rock_Obj& rock, int max_steps, float& rotation)
    {
        for (int i = 1; i <= max_steps; ++i) {
            rock.Update(Dt);
            const bool damaged = rock.Get_State() != Physics_Rock_Obj::state_flying;
            rotation = rock.Get_Rotation();
            Dispatch();
            if (damaged)
                return i;
        }
        return -1;
    }
};

TEST_F(Rock_Test, A_Rock_Breaks_On_The_Wall_It_Meets_And_Otherwise_After_Five_Seconds)
{
    struct Row {
        const char* name;
        Vec2 start;
        bool impact_break;
        int first_step; // the damage is posted within [first_step, last_step]
        int last_step;
    };
    // Two walls: one from x -1 to 1, one from x 6 to 7 (both y 2 to 6). The rock flies right at
    // 5 units/s; its box is 0.9 wide, so it touches the second wall at x 5.55, after 1.11 s.
    const Row rows[] = {
        {"thrown from inside a wall, it breaks on the next", {0.0f, 4.0f}, true, 64, 69},
        {"thrown in the open, it breaks on the wall", {3.0f, 4.0f}, true, 29, 34},
        {"a rock that never breaks on impact flies five seconds", {3.0f, 4.0f}, false, 300, 302},
        {"flying over both walls, five seconds", {0.0f, 10.0f}, true, 300, 302},
    };
    Add_Box(-1.0f, 2.0f, 1.0f, 6.0f);
    Add_Box(6.0f, 2.0f, 7.0f, 6.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Physics_Rock_Obj& rock = Place_Rock(row.start, 1.5707964f, 5.0f, row.impact_break);
        m_entities->Initialize();
        EXPECT_NEAR(rock.Get_Velocity().x, 5.0f, 1e-4f) << "angle pi/2 points right";
        EXPECT_NEAR(rock.Get_Velocity().y, 0.0f, 1e-4f);
        float rotation = 0.0f;
        const int step = Steps_Until_Damaged(rock, 400, rotation);
        EXPECT_GE(step, row.first_step);
        EXPECT_LE(step, row.last_step);
        EXPECT_NEAR(rotation, 1.5707964f, 1e-4f) << "without spin it faces where it flies";
        Dispatch();
        EXPECT_TRUE(Of_Type(Physics_Rock_Obj::type_id).empty()) << "without pieces it dies at once";
    }
}

TEST_F(Rock_Test, A_Rock_With_Pieces_Dies_When_Their_Flight_Drawn_From_Its_Id_Is_Over)
{
    const u32 ids[] = {0x00020001u, 0x00020077u, 0x000200F3u};
    for (const u32 id : ids) {
        SCOPED_TRACE(id);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Physics_Rock_Obj rock(id, {3.0f, 4.0f}, 0.0f);
        rock.Initialize();
        rock.Set_Body_Set(std::make_unique<Physics_Body_Set>());
        Fast_Random expected(id);
        const float flight = 1.5f + expected.Next_Float();

        Damage_Info hit = Default_Damage_Info();
        hit.m_damage = 1.0f;
        rock.Receive_Damage(hit);
        ASSERT_EQ(rock.Get_State(), Physics_Rock_Obj::state_pieces);
        EXPECT_FALSE(rock.Has_Collision_Box());
        // A second blow while the pieces fly changes nothing.
        rock.Post_Damage(hit);
        Dispatch();
        int steps = 0;
        while (rock.Is_Alive() && steps < 400) {
            rock.Update(Dt);
            ++steps;
        }
        EXPECT_EQ(rock.Get_State(), Physics_Rock_Obj::state_dead);
        EXPECT_GE(steps * Dt, flight - 1e-3f);
        EXPECT_LT(steps * Dt, flight + Dt + 1e-3f);
    }
}

TEST_F(Rock_Test, A_Rock_That_Waits_For_Its_Event_Flies_Only_After_It)
{
    Physics_Rock_Obj& rock = Place_Rock({3.0f, 4.0f}, 0.0f, 2.0f);
    rock.Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("drop_rock")));
    m_entities->Initialize();
    EXPECT_FALSE(rock.Is_Active());
    Post_Invoke(0, Id("drop_rock"));
    EXPECT_FALSE(rock.Is_Active()) << "an off invoke wakes nothing";
    Post_Invoke(1, Id("drop_rock"));
    EXPECT_TRUE(rock.Is_Active());
}

TEST_F(Rock_Test, A_Boulder_Rolls_By_Its_Own_Spin_Hurts_Players_And_Shatters_On_The_Floor)
{
    const u32 ids[] = {0x00030001u, 0x00030042u, 0x000300C0u};
    for (const u32 id : ids) {
        SCOPED_TRACE(id);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Boulder_Obj boulder(id, {2.0f, 6.0f}, 0.0f);
        boulder.Set_Attribute(Id("velocity_y"), Lua_Attribute_Value::Number(-6.0f));
        boulder.Set_Level(&m_level_services);
        boulder.Initialize();
        EXPECT_EQ(boulder.Get_Entity_Align(), entity_align_enemies);
        EXPECT_TRUE(boulder.Can_Be_Hit(0, 1));
        EXPECT_GT(boulder.Get_Contact_Damage(), 0.0f);
        EXPECT_EQ(boulder.Get_Break_Particle_Id(), Boulder_Obj::break_particle);
        EXPECT_GE(boulder.Get_Scale().x, 0.65f);
        EXPECT_LE(boulder.Get_Scale().x, 0.735f);
        EXPECT_EQ(boulder.Get_Scale().x, boulder.Get_Scale().y);
        EXPECT_GE(boulder.Get_Ang_Vel(), -10.0f);
        EXPECT_LT(boulder.Get_Ang_Vel(), 10.0f);
        // Light and heavy rocks: the scene and its break sound go together.
        const u32 scene = boulder.Get_Protoscene_Name();
        const u32 sound = boulder.Get_Break_Sound_Id();
        const bool heavy = scene == Id("level_objects.boulder_c");
        EXPECT_TRUE(heavy || scene == Id("level_objects.boulder_a") || scene == Id("level_objects.boulder_b"));
        EXPECT_EQ(sound, Id(heavy ? "enemy_boss02_rockhit_heavy" : "enemy_boss02_rockhit_light"));

        // The same object id is the same boulder on every machine.
        Boulder_Obj twin(id, {2.0f, 6.0f}, 0.0f);
        twin.Initialize();
        EXPECT_EQ(twin.Get_Protoscene_Name(), scene);
        EXPECT_EQ(twin.Get_Scale().x, boulder.Get_Scale().x);
        EXPECT_EQ(twin.Get_Ang_Vel(), boulder.Get_Ang_Vel());

        const float start = boulder.Get_Rotation();
        boulder.Update(Dt);
        Dispatch();
        EXPECT_NEAR(boulder.Get_Rotation(), start + boulder.Get_Ang_Vel() * Dt, 1e-5f);
        int steps = 1;
        while (boulder.Get_State() == Physics_Rock_Obj::state_flying && steps < 200) {
            boulder.Update(Dt);
            ++steps;
        }
        EXPECT_EQ(boulder.Get_State(), Physics_Rock_Obj::state_damaged) << "broken on the floor";
        // The floor's top is y 0: the boulder's (turning) box reaches it with its centre 0.3 to 0.45 above.
        EXPECT_GT(boulder.Get_Position().y, 0.15f);
        EXPECT_LT(boulder.Get_Position().y, 0.5f);
    }
}

} // namespace
