// The level script lists the objects the chaos wheel makes and turns with its "Add_Point".
#include "Bindings_Test_Support.h"

#include "Game/Entities/Bosses/Chaos_Parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace JQZ_ORVO;
using namespace Bindings_Test;

namespace {

// Runs real script chunks against a wheel and then inspects the C++ object they changed. Push
// gives back the error text, and an empty string means the chunk ran.
class Chaos_Wheel_Script_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The id is registered twice, in the factory's type table and among the known definitions,
        // so that a script can create a wheel by name.
        m_factory.types[Bindings_Test::Id("wheel")] = Chaos_Rotater::obj_type;
        m_services.known_definitions.push_back(Bindings_Test::Id("wheel"));
    }
    // The scripts here give the wheel no item id, so it is looked up under 0. The result is null
    // if no wheel was made.
    Chaos_Rotater* Wheel() { return dynamic_cast<Chaos_Rotater*>(m_entities->Find_Entity_By_Item_Id(Chaos_Rotater::obj_type, 0)); }
};

TEST_F(Chaos_Wheel_Script_Test, Add_Point_Gives_The_Wheel_An_Object_To_Turn)
{
    // The first point only fills the placeholder every operation skips.
    ASSERT_EQ(Push("w = ENTITY_create('wheel', Vec3(10, 20, 0))\n"
                   "w:Add_Point(Vec3(0, 0, 0), 0, 1, 'placeholder')\n"
                   "w:Add_Point(Vec3(13, 24, 0), 90, 2, 'chaos_platform')\n"
                   "w:Add_Point(Vec3(10, 20, 0), -45, 4, 'chaos_spikes')"),
              "");
    Chaos_Rotater* wheel = Wheel();
    ASSERT_NE(wheel, nullptr);
    // A new wheel already counts its placeholder, so the first Add_Point leaves the count at 1 and
    // the other two bring it to 3.
    ASSERT_EQ(wheel->Get_Object_Count(), 3u);
    struct Expect {
        u32 definition;
        Vec2 dir;
        float distance;
        float speed;
        u32 layer;
    };
    // The point (13, 24) less the centre (10, 20) is (3, 4): distance 5 and direction (0.6, 0.8).
    // Speeds go from degrees to radians with their sign kept, so 90 becomes pi / 2 and -45 becomes
    // -pi / 4. A point on the centre has no direction and must give zeros, not the result of a
    // division by zero.
    const float pi = 3.14159265358979f;
    const Expect expected[] = {{Bindings_Test::Id("chaos_platform"), {0.6f, 0.8f}, 5.0f, pi / 2.0f, 2},
                               {Bindings_Test::Id("chaos_spikes"), {0.0f, 0.0f}, 0.0f, -pi / 4.0f, 4}};
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Index 0 is the placeholder, so the expected rows start at object 1.
        const Chaos_Rotater::Object& object = wheel->Get_Object(i + 1);
        EXPECT_EQ(object.obj_type, expected[i].definition);
        EXPECT_EQ(object.obj_id, Chaos_Rotater::no_object) << "made when the wheel starts";
        EXPECT_NEAR(object.dir.x, expected[i].dir.x, 1e-6f);
        EXPECT_NEAR(object.dir.y, expected[i].dir.y, 1e-6f);
        EXPECT_NEAR(object.distance, expected[i].distance, 1e-5f);
        EXPECT_NEAR(object.angular_speed, expected[i].speed, 1e-6f);
        EXPECT_EQ(object.layer, expected[i].layer);
    }
}

TEST_F(Chaos_Wheel_Script_Test, A_Layer_Outside_One_To_Four_Is_An_Error_And_Adds_Nothing)
{
    ASSERT_EQ(Push("w = ENTITY_create('wheel', Vec3(0, 0, 0))"), "");
    // Layers out of range name the layer; a layer that is no number at all is refused as an argument.
    const struct {
        const char* chunk;
        const char* error;
    } cases[] = {{"w:Add_Point(Vec3(1, 1, 0), 10, 0, 'x')", "layer"},
                 {"w:Add_Point(Vec3(1, 1, 0), 10, 5, 'x')", "layer"},
                 {"w:Add_Point(Vec3(1, 1, 0), 10, -1, 'x')", "layer"},
                 {"w:Add_Point(Vec3(1, 1, 0), 10, 0/0, 'x')", "whole number"}};
    // The last case is NaN, for which both "less than 1" and "greater than 4" are false, so a
    // range check alone would let it through. The Push in the failure message runs only when the
    // check fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_NE(Push(c.chunk).find(c.error), std::string::npos) << Push(c.chunk);
    }
    ASSERT_NE(Wheel(), nullptr);
    EXPECT_EQ(Wheel()->Get_Object_Count(), 1u) << "only the placeholder";
}

} // namespace
