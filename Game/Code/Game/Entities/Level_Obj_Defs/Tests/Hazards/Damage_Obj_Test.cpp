// Damage objects: the edge effect rows, switching by invokes, and players hurt by touching one.
#include "Object_Test_Support.h"

#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Damage_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using namespace Object_Test;

namespace {

// Builds damage objects directly and checks three things: the effect points along a named box
// edge, the on and off state that invokes control, and the damage events raised when a player
// overlaps the box. Make wires an object to the fixture's level services and initialises it. A
// test then reads the result at once, hands over an invoke through Deliver, or steps the level
// with Run. The touch tests extend the same fixture with a floor and an event log, which
// Player_Hits reduces to the events for players.
class Damage_Obj_Test : public Object_Fixture {
protected:
    std::unique_ptr<Damage_Obj> Make(const Vec2& at, float width, float height,
                                     std::initializer_list<std::pair<const char*, Lua_Attribute_Value>> keys = {})
    {
        // The caller owns the object, so it is gone by the end of the test body, while the
        // fixture's level services it points to still exist.
        auto hazard = std::make_unique<Damage_Obj>(0x40, at, 0.0f);
        hazard->Set_Level(&m_level_services);
        for (const auto& key : keys)
            hazard->Set_Attribute(Id(key.first), key.second);
        // Keys and size must be in place before Initialize, because tests read the edge points
        // straight after Make, without an update.
        hazard->Set_Box_Size(width, height);
        hazard->Initialize();
        return hazard;
    }
    /// The entity manager's delivery of an invoke addressed to the object.
    static void Deliver(Damage_Obj& hazard, u32 kind, s32 event_id)
    {
        Event_Invoke invoke{};
        invoke.m_kind = kind;
        invoke.m_dest_id = -1;
        invoke.m_sender_obj_id = 900;
        invoke.m_event_id = event_id;
        hazard.On_Invoke(invoke);
    }
};

// One edge layout. Points are compared index by index, so their order counts as well as their
// places.
struct Border_Case {
    s32 border;
    float width, height, step, offset;
    std::vector<Vec2> points; // relative to the position
};

// The edge holds as many whole steps as fit, and the spacing is then stretched to reach both
// corners. A 5 long edge with step 1.5 fits 3 spacings of about 1.667, giving x = 2.5, 0.833,
// -0.833 and -2.5.
TEST_F(Damage_Obj_Test, Edge_Effects_Line_The_Named_Edge_Evenly_From_Corner_To_Corner)
{
    const float third = 5.0f / 3.0f;
    const Border_Case cases[] = {
        // Bottom: right to left, 0.2 above the edge.
        {4, 5.0f, 2.0f, 1.0f, 0.2f,
         {{2.5f, -0.8f}, {1.5f, -0.8f}, {0.5f, -0.8f}, {-0.5f, -0.8f}, {-1.5f, -0.8f}, {-2.5f, -0.8f}}},
        // A step that does not divide the edge: 3 spacings of 5/3.
        {4, 5.0f, 2.0f, 1.5f, 0.0f, {{2.5f, -1.0f}, {2.5f - third, -1.0f}, {2.5f - 2 * third, -1.0f}, {-2.5f, -1.0f}}},
        // Top: right to left, pushed down into the box.
        {3, 2.0f, 4.0f, 1.0f, 0.5f, {{1.0f, 1.5f}, {0.0f, 1.5f}, {-1.0f, 1.5f}}},
        // Left: bottom to top, pushed right.
        {1, 2.0f, 2.0f, 1.0f, 0.1f, {{-0.9f, -1.0f}, {-0.9f, 0.0f}, {-0.9f, 1.0f}}},
        // Right: bottom to top, pushed left.
        {2, 2.0f, 1.0f, 2.0f, 0.1f, {{0.9f, -0.5f}}},
        // An edge shorter than the step: one effect at the first point.
        {4, 0.5f, 1.0f, 1.0f, 0.0f, {{0.25f, -0.5f}}},
    };
    for (const Border_Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << " step " << c.step);
        // The position is away from the origin on purpose: the points are relative, so any that
        // had the position added would be off by 3 and 2.
        auto hazard = Make({3.0f, 2.0f}, c.width, c.height,
                           {{"particle_border", Lua_Attribute_Value::Number(static_cast<float>(c.border))},
                            {"particle_border_step", Lua_Attribute_Value::Number(c.step)},
                            {"particle_border_offset", Lua_Attribute_Value::Number(c.offset)}});
        const std::vector<Vec2>& points = hazard->Get_Border_Points();
        // Must stop the test on a mismatch, since the loop below indexes both lists by one size.
        ASSERT_EQ(c.points.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(c.points[i].x, points[i].x, 1e-4f) << "point " << i;
            EXPECT_NEAR(c.points[i].y, points[i].y, 1e-4f) << "point " << i;
        }
    }
}

TEST_F(Damage_Obj_Test, A_Step_Of_Zero_Or_A_Border_Out_Of_Range_Gives_No_Edge_And_An_Error)
{
    // The border is one that works in the cases above, so the zero step alone has to empty the
    // list.
    auto zero_step = Make({0.0f, 0.0f}, 4.0f, 1.0f,
                          {{"particle_border", Lua_Attribute_Value::Number(4.0f)},
                           {"particle_border_step", Lua_Attribute_Value::Number(0.0f)}});
    EXPECT_TRUE(zero_step->Get_Border_Points().empty());
    auto bad_border = Make({0.0f, 0.0f}, 4.0f, 1.0f, {{"particle_border", Lua_Attribute_Value::Number(7.0f)}});
    EXPECT_TRUE(bad_border->Get_Border_Points().empty());
    // The log count covers both objects: one error from each.
    EXPECT_EQ(2, Logged("no edge effects"));
}

TEST_F(Damage_Obj_Test, The_Collision_Box_Lies_In_The_Hazard_Group_And_Is_On_From_Creation)
{
    auto hazard = Make({0.0f, 0.0f}, 2.0f, 1.0f);
    ASSERT_NE(nullptr, hazard->Get_Collision_Object());
    EXPECT_EQ(11, hazard->Get_Collision_Object()->Get_Group());
    EXPECT_TRUE(hazard->Is_Switched_On());
    EXPECT_FLOAT_EQ(1.0f, hazard->Get_Contact_Damage());
}

TEST_F(Damage_Obj_Test, Activate_And_Deactivate_Events_Switch_It_Untargeted_Invokes_Only_Play_The_Effect)
{
    // Naming an activate event makes the object start switched off, unlike the one without keys in
    // the test before.
    auto hazard = Make({0.0f, 0.0f}, 2.0f, 1.0f,
                       {{"activate_event_id", Lua_Attribute_Value::Id(Id("flames_on"))},
                        {"deactivate_event_id", Lua_Attribute_Value::Id(Id("flames_off"))}});
    EXPECT_FALSE(hazard->Is_Switched_On());
    Deliver(*hazard, 1, -1);
    EXPECT_FALSE(hazard->Is_Switched_On());
    // The right event with kind 0 must not switch it on; only kind 1 does, two lines further.
    Deliver(*hazard, 0, static_cast<s32>(Id("flames_on")));
    EXPECT_FALSE(hazard->Is_Switched_On());
    Deliver(*hazard, 1, static_cast<s32>(Id("flames_on")));
    EXPECT_TRUE(hazard->Is_Switched_On());
    // The deactivate event switches it off whatever its kind.
    Post_Invoke(0, Id("flames_off"));
    // Read with no step after the post, so the switch must be complete when Post_Invoke returns.
    EXPECT_FALSE(hazard->Is_Switched_On());
}

// Players touching the object on the floor: a damage event for the player with the object's
// damage and hit behaviour, none while it is off.
class Damage_Touch_Test : public Damage_Obj_Test {
protected:
    void SetUp() override
    {
        Damage_Obj_Test::SetUp();
        Add_Floor();
        // Made after the base set-up and dropped before the base tear-down, so the log lives
        // strictly inside the fixture's own lifetime.
        m_damage = std::make_unique<Player_Test::Event_Log>(Event_Ids::entity_damage);
    }
    void TearDown() override
    {
        m_damage.reset();
        Damage_Obj_Test::TearDown();
    }
    std::vector<Entity_Damage_Event> Player_Hits() const
    {
        std::vector<Entity_Damage_Event> hits;
        for (const auto& bytes : m_damage->m_payloads) {
            Entity_Damage_Event event{};
            // Copied rather than cast, because a byte buffer need not be aligned for the event
            // type. Each payload must hold at least sizeof(event) bytes.
            std::memcpy(&event, bytes.data(), sizeof(event));
            if (event.m_obj_type == entity_type_player)
                hits.push_back(event);
        }
        return hits;
    }
    std::unique_ptr<Player_Test::Event_Log> m_damage;
};

TEST_F(Damage_Touch_Test, A_Player_Inside_Takes_The_Damage_With_The_Objects_Behaviour)
{
    // The box is centred on its position, so 3 x 2 at (0, 1) covers x -1.5 to 1.5 and y 0 to 2,
    // with the player inside.
    Spawn({0.0f, 0.5f});
    auto hazard = Make({0.0f, 1.0f}, 3.0f, 2.0f,
                       {{"damage", Lua_Attribute_Value::Number(2.0f)},
                        {"behavior", Lua_Attribute_Value::Id(8u | 32u)}});
    hazard->Screen_Activate();
    Run(3);
    const std::vector<Entity_Damage_Event> hits = Player_Hits();
    ASSERT_FALSE(hits.empty());
    EXPECT_FLOAT_EQ(2.0f, hits[0].m_info.m_damage);
    // The bit of value 4 is masked out, so the check holds whether or not it is set; the rest must
    // be exactly 8 + 32 = 40.
    EXPECT_EQ(8u | 32u, hits[0].m_info.m_damage_type & ~4u);
    EXPECT_EQ(Damage_Obj::type_id, static_cast<s32>(hits[0].m_info.m_attack_type));
}

// Both boxes cover the player, so an empty list comes from the objects' state and not from a
// missed overlap.
TEST_F(Damage_Touch_Test, A_Switched_Off_Or_Harmless_Object_Hurts_Nobody)
{
    Spawn({0.0f, 0.5f});
    auto off = Make({0.0f, 1.0f}, 3.0f, 2.0f, {{"activate_event_id", Lua_Attribute_Value::Id(Id("later"))}});
    off->Screen_Activate();
    auto harmless = Make({0.5f, 1.0f}, 3.0f, 2.0f, {{"damage", Lua_Attribute_Value::Number(0.0f)}});
    harmless->Screen_Activate();
    Run(3);
    EXPECT_TRUE(Player_Hits().empty());
}

} // namespace
