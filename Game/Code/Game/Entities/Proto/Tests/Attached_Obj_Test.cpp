// Tests of attached objects: following a bone in each rotation mode, detaching, collision and looks.
#include "Proto_Test_Support.h"

#include "Game/Collision/Character_Mover.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Actors/Hit_Reaction_Table.h"

#include <cmath>

using namespace Proto_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Ref_Ptr;

namespace {

// An owner entity with a two-bone skeleton carries attached objects, and the tests compare their
// matrices, velocities, collision and shown meshes with values worked out by hand. Bone 1 is the
// hand, whose matrix the fixture sets; bone 0 stays at identity. Each test builds its objects from
// the record returned by Info and changes the fields it needs. Placement combines the hand's
// matrix, the owner's turn and location, and the offset, which is mirrored in x by the facing
// direction. The owner needs its level, protoscene and bone set before an object is attached to
// it.
class One_Bone : public Proto_Bone_Set {
public:
    u32 Get_Bone_Count() const override { return 2; }
    u32 Get_Bone_Name(u32 i) const override { return i == 1 ? Md5("hand") : Md5("root"); }
    u32 Get_Parent(u32) const override { return 0; }
    Mtx44 Get_Bone_Matrix(u32 i) const override { return i == 1 ? m_hand : Mtx44::Identity(); }
    Mtx44 m_hand = Mtx44::Identity();
};

class Obj_Carrier : public Entity_Base {
public:
    Obj_Carrier() : Entity_Base(1, {5.0f, 6.0f}, 0.2f, 0) {}
    // The depth is kept in the x of the spare vector; the value 3 set in SetUp returns as the z of
    // the expected transforms.
    void Set_Depth(float z) { m_spare_vector.x = z; }
    void Face(JQZ_ORVO::s32 dir) { m_facing_dir = dir; }
};

// Fills the matrix row by row, which puts the translation in elements 12 to 14. It takes at most
// 16 values, and any left out stay zero.
Mtx44 Rows(std::initializer_list<float> values)
{
    Mtx44 m{};
    int i = 0;
    for (float v : values)
        m.m[i++] = v;
    return m;
}

class Attached_Obj_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        m_level_services.events = &m_events;
        m_owner = std::make_unique<Obj_Carrier>();
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        m_owner->Set_Level(&m_level_services);
        m_owner->Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
        m_bones = new One_Bone;
        // The hand: turned by 0.3 (rows (c, -s), (s, c)) at (1, 2).
        m_bones->m_hand = Rows({std::cos(0.3f), -std::sin(0.3f), 0, 0, std::sin(0.3f), std::cos(0.3f), 0, 0, 0, 0, 1, 0,
                                1, 2, 0, 1});
        // The reference pointer takes over the bone set; m_bones remains a plain view of it and
        // must not be deleted.
        m_owner->Get_Proto()->Set_Bone_Set(Ref_Ptr<Proto_Bone_Set>(m_bones));
        m_owner->Set_Depth(3.0f);
        m_owner->Face(-1);
    }
    void TearDown() override
    {
        // The owner is destroyed while the event managers are still set, and before the base
        // fixture takes down what its protoscene lives in.
        m_owner.reset();
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    // The record shared by the tests. With the owner facing -1 the offset's x is subtracted, 5 -
    // 0.5 = 4.5, while y is added, 6 + 0.25 = 6.25. Among the expected matrices, rot_speed shows
    // in the custom mode alone.
    Attached_Obj_Info Info(JQZ_ORVO::s32 mode) const
    {
        Attached_Obj_Info info;
        info.proto_md5 = Md5("proto_a");
        info.bone_id = Md5("hand");
        info.offset = {0.5f, 0.25f, 0.0f};
        info.rot_mode = mode;
        info.rot_speed = 0.5f;
        return info;
    }
    static void Expect_Near(const Mtx44& got, const Mtx44& expected, const char* what)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got.m[i], expected.m[i], 1e-5f) << what << " element " << i;
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    /// The carrier's level: the collision world alone.
    Level_Services m_level_services;
    std::unique_ptr<Obj_Carrier> m_owner;
    One_Bone* m_bones = nullptr;
};

} // namespace

TEST_F(Attached_Obj_Test, The_Protoscene_Follows_The_Bone_In_Each_Rotation_Mode)
{
    // W = hand x Rot_Z(0.2) x T(P): a turn of 0.5 in all; the hand's (1, 2) turned by 0.2, plus
    // P = (5 - 0.5 (facing -1), 6 + 0.25, depth 3).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const float c2 = std::cos(0.2f), s2 = std::sin(0.2f);
    // Vectors are rows multiplied from the left, so the hand's (1, 2) gives 0.980 + 0.397 + 4.5 =
    // 5.877 here and -0.199 + 1.960 + 6.25 = 8.011 for y.
    const float x = 1.0f * c2 + 2.0f * s2 + 4.5f;
    const float y = -1.0f * s2 + 2.0f * c2 + 6.25f;
    const Mtx44 w = Rows({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, x, y, 3, 1});
    const Mtx44 t = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 3, 1});
    // Facing -1: Rot_Y(+pi/2) has rows (0, 0, 1), (0, 1, 0), (-1, 0, 0).
    const Mtx44 facing = Rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, x, y, 3, 1});
    const Mtx44 owner = Rows({c2, -s2, 0, 0, s2, c2, 0, 0, 0, 0, 1, 0, x, y, 3, 1});
    const Mtx44 normal = Rows({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, x, y, 0, 1}); // z dropped
    // Custom after one second at 0.5 rad/s: Rot_Y(0.5) x W.
    const float cy = std::cos(0.5f), sy = std::sin(0.5f);
    // Rot_Y stands on the left and so turns the three axis rows; the translation row stays x, y,
    // 3.
    const Mtx44 custom = Rows({cy * c, -cy * s, sy, 0, s, c, 0, 0, -sy * c, sy * s, cy, 0, x, y, 3, 1});
    struct Case {
        JQZ_ORVO::s32 mode;
        Mtx44 expected;
        const char* what;
    };
    // Mode 9 matches none of the named modes and is expected to act like ROTATE_BONE.
    for (const Case& k : {Case{ROTATE_NONE, t, "none"}, Case{ROTATE_BONE, w, "bone"},
                          Case{ROTATE_FACING_DIR, facing, "facing"}, Case{ROTATE_OWNER, owner, "owner"},
                          Case{ROTATE_CUSTOM, custom, "custom"}, Case{ROTATE_BONE_NORMAL, normal, "bone normal"},
                          Case{9, w, "unknown"}}) {
        Attached_Obj object(m_owner.get(), Info(k.mode));
        EXPECT_EQ(object.Get_Bone_Index(), 1);
        object.Update(1.0f); // the custom angle advances; the graph places the protoscene
        // The expected matrices take the location (5, 6) and the turn 0.2 from the owner entity,
        // not from this transform of its protoscene.
        m_owner->Get_Proto()->Set_Transform({0.0f, 0.0f}, 0.0f, {1.0f, 1.0f});
        m_level->Update(1.0f);
        Expect_Near(object.Get_Proto()->Get_Root_Transform(), k.expected, k.what);
        EXPECT_NEAR(object.Get_Position().x, x, 1e-5f) << k.what;
    }
}

TEST_F(Attached_Obj_Test, Without_A_Bone_The_Object_Sits_At_The_Offset_With_The_Scale_Used)
{
    // The record's length key plays no part: only the scale vector's own length picks the scale.
    const JQZ_ORVO::Vec2 owner_scale = m_owner->Get_Scale();
    struct Case {
        JQZ_ORVO::Vec2 scale;
        float length;
        JQZ_ORVO::Vec2 used;
    };
    // The limit lies between the third-decimal neighbours tried here: (0.03, 0.03) has length
    // 0.042 and gives way to the owner's scale, (0.04, 0.04) has length 0.057 and is used.
    for (const Case& k : {Case{{0.0f, 0.0f}, 0.0f, owner_scale}, Case{{0.03f, 0.03f}, 0.0f, owner_scale},
                          Case{{0.0f, 0.0f}, 1.0f, owner_scale}, Case{{0.03f, 0.03f}, 1.0f, owner_scale},
                          Case{{0.04f, 0.04f}, 0.0f, {0.04f, 0.04f}}, Case{{2.0f, 3.0f}, 0.0f, {2.0f, 3.0f}},
                          Case{{2.0f, 3.0f}, 1.0f, {2.0f, 3.0f}}}) {
        Attached_Obj_Info info = Info(ROTATE_NONE);
        // A bone id of 0 stands for no bone, so the hand's (1, 2) is missing from the position
        // checked below.
        info.bone_id = 0;
        info.scale = k.scale;
        info.length = k.length;
        Attached_Obj object(m_owner.get(), info);
        EXPECT_EQ(object.Get_Scale_Used().x, k.used.x) << k.scale.x << " length " << k.length;
        EXPECT_EQ(object.Get_Scale_Used().y, k.used.y) << k.scale.y << " length " << k.length;
        const Mtx44 m = object.Get_World_Transform();
        EXPECT_NEAR(m.m[12], 4.5f, 1e-6f);
        EXPECT_NEAR(m.m[13], 6.25f, 1e-6f);
    }
}

TEST_F(Attached_Obj_Test, A_Detached_Object_Flies_Off_Blinks_And_Disappears)
{
    Hit_Reaction_Table reactions;
    reactions.Set(0, 1, true, false, {3.0f, 5.0f});
    Attached_Obj_Info info = Info(ROTATE_BONE);
    info.detach_life = 1.0f;
    Attached_Obj object(m_owner.get(), info);
    // Places the object on its bone before the start position is read; the flight is measured from
    // there.
    object.Update_Transform(0.0f);
    const JQZ_ORVO::Vec2 start = object.Get_Position();
    object.Detach(2, -1.0f, &reactions); // attack type 2 counts as 1
    EXPECT_EQ(object.Get_Detach_Velocity().x, 3.0f);
    EXPECT_EQ(object.Get_Detach_Velocity().y, 5.0f);

    Protoscene_Helper& proto = *object.Get_Proto();
    bool visible = proto.Is_Visible();
    float t = 0.0f;
    // Eight steps of 0.125 add up to the life of 1 second. The step is exact in binary, so t
    // reaches 0.5 and 1.0 without rounding.
    for (int frame = 0; frame < 8; ++frame) {
        object.Update_Transform(0.125f);
        t += 0.125f;
        // The last frame is left out because the end of life hides the object, whatever the
        // blinking would have shown.
        if (frame < 7) { // blinks every frame while life is left
            EXPECT_NE(proto.Is_Visible(), visible) << "frame " << frame;
        }
        visible = proto.Is_Visible();
        // Gravity takes 16 from y each second: 3 after the first step, -11 after the eighth.
        EXPECT_NEAR(object.Get_Detach_Velocity().y, 5.0f - 16.0f * t, 1e-5f);
        // The x speed loses 6 each second and is held at 0, so 3 is used up after 0.5 seconds, in
        // the fourth step.
        EXPECT_NEAR(object.Get_Detach_Velocity().x, std::fmax(0.0f, 3.0f - 6.0f * t), 1e-5f);
        if (t >= 0.5f) {
            EXPECT_EQ(object.Get_Detach_Velocity().x, 0.0f);
        }
    }
    EXPECT_FALSE(proto.Is_Visible()); // the life is over
    EXPECT_GT(object.Get_Position().x, start.x);
    // Without a reaction the object just drops.
    Attached_Obj plain(m_owner.get(), info);
    // The table has no entry that fits attack type 7, so both velocity parts start at 0.
    plain.Detach(7, 1.0f, &reactions);
    EXPECT_EQ(plain.Get_Detach_Velocity().x, 0.0f);
    EXPECT_EQ(plain.Get_Detach_Velocity().y, 0.0f);
}

TEST_F(Attached_Obj_Test, Collision_Comes_On_Only_When_Unblocked)
{
    Attached_Obj object(m_owner.get(), Info(ROTATE_BONE));
    Collision_Body* collision = object.Get_Proto()->Get_Collision_Object();
    ASSERT_NE(collision, nullptr);
    object.Update(0.0f);
    EXPECT_FALSE(collision->Has_Physics_Body()); // not wanted yet
    // A player standing inside the shape keeps it from turning solid.
    Ref_Ptr<Character_Mover> player = m_collision->Create_Character_Mover();
    // The world box can be read although no physics body exists yet, which lets the player be
    // placed inside it first.
    const JQZ_ORVO::AA_Box_2D box = collision->Get_World_Box();
    player->m_loc = {box.Get_Center().x, box.min_y};
    object.Set_Collidable(true);
    object.Update(0.0f);
    // The second update shows that the object goes on waiting while the player stays inside.
    object.Update(0.0f);
    EXPECT_FALSE(collision->Has_Physics_Body());
    player->m_loc = {box.max_x + 5.0f, box.min_y};
    // Set_Collidable is not called again: the earlier wish is remembered and carried out by the
    // first update that finds the shape free.
    object.Update(0.0f);
    EXPECT_TRUE(collision->Has_Physics_Body());
    object.Set_Collidable(false);
    EXPECT_FALSE(collision->Has_Physics_Body()); // at once
}

TEST_F(Attached_Obj_Test, Swapping_Uses_The_Owner_Polarity_And_Dual_Identity_Shows_The_Subset)
{
    m_owner->Set_Flow_Align_Raw(1);
    Attached_Obj_Info info = Info(ROTATE_BONE);
    info.flow_align = 4;
    Attached_Obj object(m_owner.get(), info, true);
    // The value 2 asks for a swap. The first lands on -1, the opposite of the owner's 1, and the
    // second turns the object's own -1 back to 1.
    object.Set_Flow_Align(2);
    EXPECT_EQ(object.Get_Own_Flow_Align(), -1);
    object.Set_Flow_Align(2);
    EXPECT_EQ(object.Get_Own_Flow_Align(), 1);

    // The packed meshes carry subsets 3 and 5, none of them "dark": the filter hides both.
    Attached_Obj_Info with_ids = info;
    Attached_Obj shown(m_owner.get(), with_ids, true);
    shown.Set_Flow_Align(-1);
    shown.Apply_Flow_Align();
    const Proto_Mesh_Set& meshes = shown.Get_Proto()->Get_Mesh_Data();
    for (u32 i = 0; i < meshes.Get_Count(); ++i)
        EXPECT_FALSE(meshes.Is_Entry_Shown(i));
    // Built from the same record and owner as before; the false flag is what keeps
    // Apply_Flow_Align from filtering the meshes.
    Attached_Obj single(m_owner.get(), info, false); // an owner without dual identity: no filter
    single.Apply_Flow_Align();
    for (u32 i = 0; i < single.Get_Proto()->Get_Mesh_Data().Get_Count(); ++i)
        EXPECT_TRUE(single.Get_Proto()->Get_Mesh_Data().Is_Entry_Shown(i));
}
