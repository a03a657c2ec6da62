// The golem with the scenes of its weapon and parts: the weapon's path points and the items on its
// nodes, the weapon's hit box growing with the charge, the attack shape of the charge, and the parts
// answering the script's hits with their particles.
#include "Game/Entities/Proto/Tests/Proto_Test_Support.h"
#include "World_Fixture.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace Proto_Test;
using JQZ_ORVO::s32;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;

namespace {

// The golem names its weapon, its parts and its two shapes by the ids it looks for; the weapon's
// node names the item "spark".
const char k_Golem_Weapon_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "spark", health = 1, __main_actor_def__ = main })
    ACTOR_Register_Def({ actor_type = "golem", actor_class = "Boss_Golem", health = 10, protoscene_id = "golem_body",
        move_mode = MOVE_MODE_NONE, has_changing_dir_anim = false, start_state_id_INT = 0, __main_actor_def__ = main,
        attached_objs = {
            { name = minimd5_from_hex("0xA81B13AF"), proto_id = "golem_weapon" },
            { name = minimd5_from_hex("0x5EDE1139"), proto_id = "golem_part" },
            { name = minimd5_from_hex("0xD17FAC62"), proto_id = "golem_part" },
            { name = minimd5_from_hex("0xA81B860C"), proto_id = "golem_part" },
            { name = minimd5_from_hex("0x4A79A698"), proto_id = "golem_part" },
            { proto_id = "golem_part" },
        },
        collisions = {
            { name = minimd5_from_hex("0xF0C73CEE"), dims = Vec3(1, 1, 0) },
            { name = minimd5_from_hex("0xBB49A230"), is_attack = true, dims = Vec3(2, 2, 0) },
            { dims = Vec3(3, 6, 0) },
            { dims = Vec3(1, 1, 0), proto_id = 1 },
        },
        attacks = { { name = minimd5_from_hex("0xBB49A230") } },
        states_table = {
            { __state_name__ = "STATE_WAKE_UP" },
            { __state_name__ = "STATE_ATTACK" },
            { __state_name__ = "STATE_DYING" },
            { __state_name__ = "STATE_DEAD" },
        } })
)";

// A node at (x, y) under the root with its parameter block.
std::string Node(const std::string& label, float x, float y, const std::string& params)
{
    // The matrix is the identity with x and y in its last row, where the tests also read positions
    // (m[12], m[13]). The block named by params has to appear twice more in the description: as a
    // depends line of the scene and as a Params_Block.
    return "  label " + label + "\n  u16 0 2\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  " + std::to_string(x) + " " +
           std::to_string(y) + " 0 1\n  u32 50\n  blockid " + params + "\n";
}

// The body: one mesh. The weapon: box (-0.5, 0)..(0.5, 4), path points at heights 1, 2 and 3
// (listed out of order) 0.5 off its axis, and the spark's node at (0, 2.5). A part: its marked node at
// (1, 2).
std::string Golem_Description()
{
    const u32 particle = Md5("particle");
    const u32 item_name = Md5("item_name");
    std::string s = R"(
manifest
  entry 0 "golem_body" body
  entry 0 "golem_weapon" weapon
  entry 0 "golem_part" part
block body SCNE
  pointer root
  f32 -1.5 0 -1  1.5 6 1
  u32 0 0 0 0 0 0 0 0
  depends body_geom
  depends body_mesh
  depends body_mesh_params
  label root
  u16 0 3
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  u32 200
  blockid body_geom
  u32 50
  blockid body_mesh_params
block body_geom GEOM
  f32 -1.5 0 -1  1.5 6 1
  u32 1
  blockid body_mesh
block body_mesh MESH
  u32 0 0 5 0 0 0
block weapon SCNE
  pointer root
  f32 -0.5 0 -1  0.5 4 1
  u32 0 0 0 0 0 0 0 0
  depends point_0
  depends point_1
  depends point_2
  depends spark
)";
    // The nodes are written as 2, 0, 1, and the root points to them in that order. Their place on
    // the path comes from the particle value in their parameter blocks, 0 to 2, so reading them in
    // node order would fail the path test.
    s += Node("p2", 0.5f, 3.0f, "point_2") + Node("p0", 0.5f, 1.0f, "point_0") + Node("p1", 0.5f, 2.0f, "point_1") +
         Node("item", 0.0f, 2.5f, "spark");
    s += R"(  label root
  u16 0 5
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  u32 2
  pointer p2
  u32 2
  pointer p0
  u32 2
  pointer p1
  u32 2
  pointer item
block part SCNE
  pointer root
  f32 -1 -1 -1  1 1 1
  u32 0 0 0 0 0 0 0 0
  depends part_geom
  depends part_mesh
  depends marked
)";
    s += Node("mark", 1.0f, 2.0f, "marked");
    s += R"(  label root
  u16 0 3
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  u32 200
  blockid part_geom
  u32 2
  pointer mark
block part_geom GEOM
  f32 -1 -1 -1  1 1 1
  u32 1
  blockid part_mesh
block part_mesh MESH
  u32 0 0 5 0 0 0
)";
    s += Params_Block("body_mesh_params", {{Mesh_Id_Attribute, 1, 7}, {Subset_Attribute, 1, 3}});
    s += Params_Block("point_0", {{particle, 1, 0}});
    s += Params_Block("point_1", {{particle, 1, 1}});
    s += Params_Block("point_2", {{particle, 1, 2}});
    s += Params_Block("spark", {{item_name, 6, Md5("spark")}});
    s += Params_Block("marked", {{item_name, 6, Boss_Golem::part_node}});
    return s;
}

// Counts the effects started and the one-shot particles by id.
class Counting_Particles : public Particle_Manager {
public:
    void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, s32, u32 effect_id,
                        s32) override
    {
        out.Reset();
        ++started[effect_id];
    }
    void Spawn_One_Shot(s32, u32 effect_id, const JQZ_ORVO::Mtx44&, s32) override { ++one_shots[effect_id]; }
    void Spawn_One_Shot_Current(u32 effect_id, const JQZ_ORVO::Mtx44& at, s32) override
    {
        ++one_shots[effect_id];
        last_one_shot = {at.m[12], at.m[13], at.m[14]};
    }
    std::map<u32, u32> started;
    std::map<u32, u32> one_shots;
    Vec3 last_one_shot = {0.0f, 0.0f, 0.0f};
};

// The fixture is itself the protoscene source of the level: SetUp hands this to the level
// services, and the scenes come from the text Description returns. The golem is made in SetUp, so
// a test begins with it activated, placed and still in its wake-up state.
class Boss_Golem_Weapon_Test : public Proto_Fixture, protected Actor_Test::World {
protected:
    enum { wake_up = 0, attack = 1, dying = 2 };
    // Positions in the collisions table of the definitions, just as the states are positions in
    // states_table.
    enum { hit_box = 0, attack_shape = 1 };

    // The services have to be in place before the golem is created, because it takes its body,
    // weapon and collision shapes from them. The last calls place it and its parts with a graphics
    // step of zero length, so no time has passed when the test begins.
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        m_level_services.protoscenes = this;
        m_level_services.collision = m_collision.Get();
        Open_World();
        m_level_services.particles = &m_particles;
        Build_World(k_Golem_Weapon_Definitions);
        m_golem = dynamic_cast<Boss_Golem*>(m_entities->Create_Entity(Md5("golem"), {0.0f, 0.0f}, 0.0f, 0xFFFFu));
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests use
        // m_golem without checking it.
        ASSERT_NE(m_golem, nullptr);
        m_entities->Initialize();
        m_golem->Screen_Activate();
        m_golem->Update_Transform();
        m_golem->Update_Graphics(0.0f);
        m_events->Dispatch(0.0f);
    }
    void TearDown() override
    {
        // The world goes first, since its entities still use scenes that belong to Proto_Fixture.
        Close_World();
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Golem_Description(); }

    void Send(u32 event_id)
    {
        Event_Invoke invoke{1, -1, 0, -1, 0, static_cast<s32>(event_id), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        // One dispatch delivers the invoke itself. Invokes that the golem posts in answer wait for
        // the next dispatch.
        m_events->Dispatch(0.0f);
    }
    // Update_Transform stands between the update and the graphics so that the matrices drawn, and
    // the weapon, item and parts carried by them, belong to this frame's position and not to the
    // last one's.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += Step_Time) {
            m_golem->Update(Step_Time);
            m_golem->Update_Transform();
            m_golem->Update_Graphics(Step_Time);
            m_events->Dispatch(0.0f);
        }
    }
    Entity_Base* Spark() const
    {
        const auto& items = m_golem->Get_Items();
        // Anything but exactly one item gives null, so a missing or surplus item also stops the
        // test that asks for the spark.
        return items.size() == 1 ? m_entities->Get_Entity(items[0].entity_id) : nullptr;
    }

    Counting_Particles m_particles;
    Boss_Golem* m_golem = nullptr;
};

TEST_F(Boss_Golem_Weapon_Test, The_Weapon_Path_Is_Read_In_Point_Order_In_The_Weapon_Frame)
{
    const Spline_Path& path = m_golem->Get_Spline();
    ASSERT_EQ(path.Get_Point_Count(), 3);
    // The path is in the weapon's own frame: the rocks are carried by the weapon's matrix.
    for (int i = 0; i < 3; ++i) {
        // Evaluate counts in points, 0 to 2 here, whereas Rock_Point runs from 0 to 1 over the
        // whole path.
        const Vec3 p = path.Evaluate(static_cast<float>(i));
        EXPECT_NEAR(p.x, 0.5f, 1e-4f) << i;
        EXPECT_NEAR(p.y, static_cast<float>(i + 1), 1e-4f) << i;
    }
    // A rock at the path's start circles the weapon's axis 1.2 x 0.5 away.
    for (const float a : {0.0f, 1.5707963f, 3.14159265f}) {
        const Vec3 rock = m_golem->Rock_Point(0.0f, a);
        EXPECT_NEAR(std::hypot(rock.x, rock.z), 0.6f, 1e-3f) << a;
        EXPECT_NEAR(rock.y, 1.0f, 1e-3f) << a;
    }
}

TEST_F(Boss_Golem_Weapon_Test, The_Item_Follows_Its_Node_And_Is_On_Only_While_The_Golem_Attacks)
{
    Entity_Base* spark = Spark();
    ASSERT_NE(spark, nullptr);
    EXPECT_FALSE(spark->Is_Active()) << "the items wait for the attack";
    Run(Step_Time);
    EXPECT_NEAR(spark->Get_Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(spark->Get_Position().y, 2.5f, 1e-3f);

    m_golem->Change_State(attack);
    EXPECT_TRUE(spark->Is_Active());
    Send(Boss_Golem::event_first_charge);
    // The charge gains 0.5 a second and is full at 1.4, after 2.8 seconds. Three seconds end about
    // 0.2 into the flash.
    Run(3.0f);
    EXPECT_EQ(m_golem->Get_Charge_State(), Boss_Golem::charge_flash);
    EXPECT_FALSE(spark->Is_Active()) << "full charge switches them off";
    m_golem->Change_State(attack);
    m_golem->Change_State(dying);
    EXPECT_FALSE(spark->Is_Active());
}

TEST_F(Boss_Golem_Weapon_Test, The_Weapon_Hit_Box_Grows_With_The_Charge_And_The_Attack_Shape_Lives_From_0_7)
{
    // The golem is still in its wake-up state, so the test turns the hit box on itself.
    m_golem->Enable_Col_Obj_Safe(hit_box, true);
    Send(Boss_Golem::event_first_charge);
    // The runs add up: 0.6, 1.2, 1.6 and 2.9 seconds at 0.5 a second give 0.3, 0.6, 0.8 and,
    // capped, 1.4. The attack shape is off at 0.6 and on at 0.8, on either side of its threshold
    // of 0.7.
    const struct {
        float seconds;     // run for
        float charge;      // the charge then
        bool attack_on;    // the attack shape
    } steps[] = {
        {0.6f, 0.3f, false},
        {0.6f, 0.6f, false},
        {0.4f, 0.8f, true},
        {1.3f, 1.4f, false}, // full charge: the shape is off again
    };
    for (const auto& step : steps) {
        Run(step.seconds);
        EXPECT_NEAR(m_golem->Get_Charge(), step.charge, 0.02f);
        EXPECT_EQ(m_golem->Get_Col_Obj_State(attack_shape).enabled, step.attack_on) << step.charge;
        const Collision_Object& box = *m_golem->Get_Col_Obj_State(hit_box).object;
        const JQZ_ORVO::AA_Box_2D local = box.Get_Local_Box();
        // (4 - 1.8) x charge high, 1.3 x the half width wide, its foot 2 below the weapon's.
        const float height = 2.2f * m_golem->Get_Charge();
        // The height is worked out from the charge read back, not from the table, so a frame more
        // or less does not upset the narrow margin. At a charge of 0.3 it is 0.66, with the centre
        // at 0.33 - 2 = -1.67.
        EXPECT_NEAR(local.max_y - local.min_y, height, 1e-3f) << step.charge;
        EXPECT_NEAR(local.max_x - local.min_x, 0.65f, 1e-3f);
        EXPECT_NEAR((local.min_y + local.max_y) * 0.5f, height * 0.5f - 2.0f, 1e-3f);
        EXPECT_NEAR(box.Get_Position().x, 0.0f, 1e-3f);
        // Half a turn may come back as plus or minus pi, hence the absolute value.
        EXPECT_NEAR(std::fabs(box.Get_Angle()), 3.14159265f, 1e-3f) << "turned half round";
    }
    // The shape is off by now and may have no object left, so its angle is checked only if there
    // is one.
    if (const Collision_Object* shape = m_golem->Get_Col_Obj_State(attack_shape).object.Get()) {
        EXPECT_NEAR(shape->Get_Angle(), 0.0f, 1e-3f);
    }
}

TEST_F(Boss_Golem_Weapon_Test, A_Part_Hit_Spawns_Its_Particle_At_Its_Node_And_Replaces_Its_Effect)
{
    // The effects of the four parts share one id, so started[effect] climbs to 4 over the loop and
    // to 5 with the repeated hit. The one-shots divide: three under the first particle id, one
    // under the core's, and one more under the first for the repeat, 5 together.
    const u32 effect = Boss_Golem::k_parts[0].effect;
    const struct {
        u32 part;
        u32 particle;
    } hits[] = {
        {0, 0x3B37B820}, {1, 0x3B37B820}, {2, 0x3B37B820}, {Boss_Golem::core_part, 0x291D5B50},
    };
    u32 effects = 0;
    for (const auto& hit : hits) {
        const u32 before = m_particles.one_shots[hit.particle];
        Send(Boss_Golem::k_parts[hit.part].hit_event);
        EXPECT_EQ(m_particles.one_shots[hit.particle], before + 1) << hit.part;
        EXPECT_EQ(m_particles.started[effect], ++effects) << hit.part;
        EXPECT_NEAR(m_particles.last_one_shot.x, 1.0f, 1e-3f) << "at the part's node";
        EXPECT_NEAR(m_particles.last_one_shot.y, 2.0f, 1e-3f);
    }
    // The same part again: its effect is started anew in place of the old one.
    Send(Boss_Golem::k_parts[1].hit_event);
    EXPECT_EQ(m_particles.started[effect], effects + 1);
    // An unnamed attached object is no part: no other event spawns a part particle.
    Send(Md5("some_other_event"));
    EXPECT_EQ(m_particles.one_shots[0x3B37B820] + m_particles.one_shots[0x291D5B50], 5u);
}

// The look a mesh is drawn with now.
struct Drawn_Colours {
    float multiply[4];
    float add[4];
};

// Looks at the first mesh alone, which is enough as the body and the part have one each. A missing
// mesh is reported with ADD_FAILURE, because an ASSERT would need a function returning void. The
// zeros returned then do not count as a red flash, as their multiply is not 0.4.
Drawn_Colours Drawn(const Protoscene_Helper* proto)
{
    Drawn_Colours c{};
    if (proto == nullptr || proto->Get_Mesh_Data().Get_Count() == 0) {
        ADD_FAILURE() << "no mesh to look at";
        return c;
    }
    const Proto_Mesh_Entry& entry = proto->Get_Mesh_Data().Get_Entry(0);
    std::memcpy(c.multiply, entry.m_applied_multiply, sizeof c.multiply);
    std::memcpy(c.add, entry.m_applied_add, sizeof c.add);
    return c;
}

// Dimmed and lit red: the hit flash, not the white of a continuous flash.
bool Is_Red_Flash(const Drawn_Colours& c)
{
    // While the flash fades, the multiply stays at exactly 0.4 and the added green and blue at
    // zero. The added red is what changes, so it is tested for being above zero.
    return c.multiply[0] == 0.4f && c.multiply[1] == 0.4f && c.add[0] > 0.0f && c.add[1] == 0.0f && c.add[2] == 0.0f;
}

TEST_F(Boss_Golem_Weapon_Test, A_Hit_Flashes_Its_Shape_Red_For_A_Moment_And_Leaves_The_Golem_Where_It_Stands)
{
    // Shape 2 has no proto_id, and shape 3 has proto_id 1, which is the attached object at index
    // 1: entry 0 is the weapon, entry 1 the first part.
    enum { body_shape = 2, stone_shape = 3 };
    enum { stone = 1 };
    // A shape names what flashes with it: none (the body with what is attached), or one stone.
    const struct {
        s32 shape;
        bool body_flashes;
    } hits[] = {{body_shape, true}, {stone_shape, false}};
    m_golem->Change_State(attack);
    Run(0.5f);
    // The place and behaviour are noted after half a second of attack, so a change caused by
    // entering the state is not taken for knockback.
    const Vec2 at = m_golem->Get_Position();
    const s32 behaviour = m_golem->Get_Behavior();
    for (const auto& hit : hits) {
        SCOPED_TRACE(hit.shape);
        const Drawn_Colours body_before = Drawn(m_golem->Get_Proto());
        // The first hit's flash must be gone before the second hit lands, or it would be taken for
        // the second's.
        ASSERT_FALSE(Is_Red_Flash(body_before));
        Damage_Info info = Default_Damage_Info();
        info.m_damage = 1.0f;
        info.m_attacker_id = 0;
        info.m_attack_type = 1;
        info.m_attack_dir = 1.0f;
        info.m_flow_align = 3;
        info.m_col_obj_id = hit.shape;
        m_golem->Receive_Damage(info);
        // The flash fades over 0.2 s: lit after the first frame and still on the eleventh, gone
        // by the thirteenth.
        for (int frame = 1; frame <= 13; ++frame) {
            m_golem->Update(Step_Time);
            m_golem->Update_Transform();
            m_golem->Update_Graphics(Step_Time);
            m_events->Dispatch(0.0f);
            const Drawn_Colours body = Drawn(m_golem->Get_Proto());
            const Drawn_Colours stone_look = Drawn(m_golem->Get_Attached_Obj(stone)->Get_Proto());
            if (frame == 1) {
                EXPECT_NEAR(stone_look.add[0], 1.0f - Step_Time / 0.2f, 1e-4f) << "at full strength, fading";
            }
            // Frame 12 is left unchecked: the 0.2 seconds run out about there, and rounding
            // decides on which side it falls.
            if (frame == 1 || frame == 11) {
                EXPECT_TRUE(Is_Red_Flash(stone_look)) << frame;
                // The stone lights up for both hits, as it is attached to the body. The body
                // lights up for the hit on its own shape and keeps its look when the stone is
                // struck.
                EXPECT_EQ(Is_Red_Flash(body), hit.body_flashes) << frame;
            }
            if (frame == 13) {
                EXPECT_FALSE(Is_Red_Flash(stone_look));
                EXPECT_FALSE(Is_Red_Flash(body));
            }
            // No knockback: the golem, its bodies and its figure stay put.
            EXPECT_EQ(m_golem->Get_Position().x, at.x) << frame;
            EXPECT_EQ(m_golem->Get_Position().y, at.y) << frame;
            EXPECT_EQ(m_golem->Get_Velocity().x, 0.0f) << frame;
            EXPECT_EQ(m_golem->Get_Velocity().y, 0.0f) << frame;
            EXPECT_EQ(m_golem->Get_Behavior(), behaviour) << frame;
            const JQZ_ORVO::Mtx44 root = m_golem->Get_Proto()->Get_Root_Transform();
            EXPECT_NEAR(root.m[12], at.x, 1e-4f) << frame;
            EXPECT_NEAR(root.m[13], at.y, 1e-4f) << frame;
        }
    }
    EXPECT_FLOAT_EQ(m_golem->Get_Health(), 8.0f) << "both hits counted";
}

TEST_F(Boss_Golem_Weapon_Test, The_Dying_Golem_Is_Drawn_Pushed_Back_In_Depth)
{
    m_golem->Change_State(attack);
    Run(0.5f);
    EXPECT_FLOAT_EQ(m_golem->Get_Proto()->Get_Root_Transform().m[14], 0.0f) << "on the gameplay plane while it fights";
    m_golem->Change_State(dying);
    // Checked before a frame is run: the push comes with the state change itself, so the first
    // frame of the death is already drawn at the new depth.
    EXPECT_FLOAT_EQ(m_golem->Get_Proto()->Get_Root_Transform().m[14], 20.0f);
    Run(1.0f);
    const JQZ_ORVO::Mtx44 root = m_golem->Get_Proto()->Get_Root_Transform();
    EXPECT_FLOAT_EQ(root.m[14], 20.0f) << "it stays back while it moves on";
    EXPECT_NEAR(root.m[12], m_golem->Get_Position().x, 1e-4f) << "only the depth changes";
    EXPECT_NEAR(root.m[13], m_golem->Get_Position().y, 1e-4f);
}

TEST_F(Boss_Golem_Weapon_Test, The_Boss_Meshes_Are_Never_Culled)
{
    const Proto_Mesh_Set& meshes = m_golem->Get_Proto()->Get_Mesh_Data();
    ASSERT_GT(meshes.Get_Count(), 0u);
    for (u32 i = 0; i < meshes.Get_Count(); ++i) {
        const Tridex_Mesh_Node* mesh = meshes.Get_Entry(i).m_mesh.Get();
        ASSERT_NE(mesh, nullptr);
        // Culling goes by a mesh's bounds, so a box reaching ten thousand units out keeps the boss
        // drawn at ordinary camera distances. The check takes the low side on x and the high side
        // on y.
        AA_Box box;
        mesh->Get_Local_Bounds(box);
        EXPECT_LE(box.m_min.x, -10000.0f);
        EXPECT_GE(box.m_max.y, 10000.0f) << "far beyond its own 6 high box";
    }
}

} // namespace
