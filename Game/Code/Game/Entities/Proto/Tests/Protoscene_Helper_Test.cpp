// Tests of the scene helper: instancing a packed protoscene, its meshes, transform and collision.
#include "Proto_Test_Support.h"

#include "Game/Collision/Collision_Body.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Scenery/Tridex_Mesh_Node.h"

#include <cmath>

using namespace Proto_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Ref_Ptr;

namespace {

// Runs the scene helper against the packed "proto_a" scene, with the fixture serving as both scene
// source and gameplay level. The fixture tests load that scene and compare what the helper reports
// with what the level's root, the mesh nodes and the collision body show, so a change has to reach
// the real objects to pass. Loading comes first because the later calls act on the instance it
// places. The fixture's own level context has no collision world, so tests that need a body pass
// an owner entity with a separate context. One plain test covers the mesh set alone, without a
// level.
class Protoscene_Helper_Test : public Proto_Fixture {
protected:
    /// The mesh node of entry i of the helper's normal meshes.
    static const Tridex_Mesh_Node_Impl_ST* Mesh(const Protoscene_Helper& helper, u32 i)
    {
        // The cast is not checked at run time, so the entry must really hold a Tridex mesh node
        // and i must be below the set's count.
        return static_cast<const Tridex_Mesh_Node_Impl_ST*>(helper.Get_Mesh_Data().Get_Entry(i).m_mesh.Get());
    }
    // Gives one flag per entry in entry order, so {true, false} means entry 0 shows and entry 1 is
    // hidden. Comparing whole vectors also catches a wrong number of meshes.
    static std::vector<bool> Shown(const Protoscene_Helper& helper)
    {
        std::vector<bool> shown;
        for (u32 i = 0; i < helper.Get_Mesh_Data().Get_Count(); ++i)
            shown.push_back(!Mesh(helper, i)->Is_Hidden());
        return shown;
    }
};

} // namespace

TEST_F(Protoscene_Helper_Test, Load_Instances_The_Scene_With_Its_Meshes_Bounds_And_Tagged_Node)
{
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, nullptr, Mesh_Id_Attribute, Subset_Attribute, {1.0f, 1.0f}));
    EXPECT_TRUE(m_last_global);
    EXPECT_TRUE(helper->Has_Proto());
    // The count is read from the level's root rather than the helper, which proves the instance
    // was placed exactly once.
    EXPECT_EQ(Placed_Count(), 1u);
    const JQZ_ORVO::AA_Box_2D& b = helper->Get_Bounds();
    EXPECT_EQ(std::vector<float>({b.min_x, b.min_y, b.max_x, b.max_y}), std::vector<float>({-1, -2, 3, 4}));
    // Two entries for three children: the tagged node carries no mesh. Entry order follows the
    // root's child order, so ids 7 and 3 come first, then 8 and 5.
    ASSERT_EQ(helper->Get_Mesh_Data().Get_Count(), 2u);
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(0).m_mesh_id, 7u);
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(0).m_subset_id, 3u);
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(1).m_mesh_id, 8u);
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(1).m_subset_id, 5u);
    EXPECT_FALSE(helper->Has_Anim_Script());
    EXPECT_EQ(helper->Get_Collision_Object(), nullptr); // no owner, no collision

    // The tagged node sits at (2, 1) below the root; an unknown tag falls back to the root or null.
    helper->Set_Transform({10.0f, 20.0f}, 0.0f, {1.0f, 1.0f});
    m_level->Update(0.0f);
    DG_Transform* tagged = helper->Find_Tagged_Node(Md5("tag_node"), false);
    ASSERT_NE(tagged, nullptr);
    // With rotation 0 and scale 1 the node's offset is added unchanged: 10 + 2 = 12 and 20 + 1 =
    // 21. Elements 12 and 13 hold the translation.
    EXPECT_EQ(tagged->Get_World_Matrix().m[12], 12.0f);
    EXPECT_EQ(tagged->Get_World_Matrix().m[13], 21.0f);
    EXPECT_EQ(helper->Find_Tagged_Node(Md5("other"), true), helper->Get_Root_Transform_Node());
    EXPECT_EQ(helper->Find_Tagged_Node(Md5("other"), false), nullptr);
    EXPECT_EQ(helper->Get_Root_Position().x, 10.0f);
}

TEST_F(Protoscene_Helper_Test, Loading_The_Same_Name_Keeps_The_Instance_And_Releasing_Removes_It)
{
    Entity_Base owner_entity(0x51A7E0u, {0.0f, 0.0f}, 0.0f, 0);
    // The owner gets a context of its own that names the collision manager, since m_scene_level
    // has none. The helper is declared after both, so it is destroyed before them.
    Level_Services level;
    level.collision = m_collision.Get();
    owner_entity.Set_Level(&level);
    Entity_Base* owner = &owner_entity;
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), false, owner, 0, 0, {1.0f, 1.0f}));
    DG_Transform* root = helper->Get_Root_Transform_Node();
    Collision_Body* collision = helper->Get_Collision_Object();
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->Get_User_Value(), 0x51A7E0u); // a character standing on it knows its object
    ASSERT_TRUE(helper->Load(Md5("proto_a"), false, owner, 0, 0, {1.0f, 1.0f}));
    // Equal addresses show that the second load kept the node and body instead of building equal
    // ones.
    EXPECT_EQ(helper->Get_Root_Transform_Node(), root);
    EXPECT_EQ(helper->Get_Collision_Object(), collision);
    EXPECT_EQ(Placed_Count(), 1u);
    // With attribute ids 0 the ids read 0.
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(0).m_mesh_id, 0u);

    // An unknown name releases the instance and loads nothing.
    EXPECT_FALSE(helper->Load(Md5("missing"), false, owner, 0, 0, {1.0f, 1.0f}));
    EXPECT_FALSE(helper->Has_Proto());
    EXPECT_EQ(Placed_Count(), 0u);

    // A failed load leaves the helper usable. Dropping the last reference must then take the
    // instance out of the level while the level is still alive.
    ASSERT_TRUE(helper->Load(Md5("proto_a"), false, nullptr, 0, 0, {1.0f, 1.0f}));
    EXPECT_EQ(Placed_Count(), 1u);
    helper.Reset();
    EXPECT_EQ(Placed_Count(), 0u);
}

TEST_F(Protoscene_Helper_Test, A_Helper_Outliving_Its_Level_Is_Released_Safely)
{
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), false, nullptr, 0, 0, {1.0f, 1.0f}));
    // Destroys the level while the helper still has an instance in it. The helper must notice,
    // because its own release afterwards may no longer touch that instance. Placed_Count reads
    // through m_level and cannot be used from here on.
    m_level.reset();
    EXPECT_FALSE(helper->Has_Proto());
    helper.Reset();
}

TEST_F(Protoscene_Helper_Test, Set_Transform_Writes_The_Scaled_Rotation_Rows)
{
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f}));
    struct Case {
        float rotation;
        JQZ_ORVO::Vec2 scale;
    };
    // The cases separate the factors: stretch without rotation, rotation without stretch, then a
    // negative angle with unequal scales, which would expose swapped axes or a wrong sign.
    for (const Case& c : {Case{0.0f, {2.0f, 1.0f}}, Case{0.5f, {1.0f, 1.0f}}, Case{-2.0f, {3.0f, 0.5f}}}) {
        helper->Set_Transform({4.0f, -6.0f}, c.rotation, c.scale);
        const float co = std::cos(c.rotation);
        const float si = std::sin(c.rotation);
        // Row 0 is scaled by scale.x, row 1 by scale.y, and the position fills the last row. For
        // rotation -2 and scale (3, 0.5), cos is about -0.416 and sin about -0.909, so row 0
        // starts -1.248, 2.728 and row 1 starts -0.455, -0.208.
        const Mtx44 expected{{co * c.scale.x, -si * c.scale.x, 0, 0, si * c.scale.y, co * c.scale.y, 0, 0, 0, 0, 1, 0,
                              4.0f, -6.0f, 0, 1}};
        const Mtx44 got = helper->Get_Root_Transform();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got.m[i], expected.m[i], 1e-6f) << "rotation " << c.rotation << " element " << i;
    }
}

TEST_F(Protoscene_Helper_Test, Subset_Filter_Visibility_And_Overrides_Decide_Which_Meshes_Show)
{
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, nullptr, Mesh_Id_Attribute, Subset_Attribute, {1.0f, 1.0f}));
    EXPECT_EQ(Shown(*helper), std::vector<bool>({true, true}));
    // Entry 0 has subset 3 and stays; entry 1 has subset 5 and is hidden. Subset 0 below lifts the
    // filter.
    helper->Set_Visible_Subset(3);
    EXPECT_EQ(Shown(*helper), std::vector<bool>({true, false}));
    helper->Set_Visible_Subset(0);
    EXPECT_EQ(Shown(*helper), std::vector<bool>({true, true}));
    helper->Set_Visible(false, false);
    EXPECT_EQ(Shown(*helper), std::vector<bool>({false, false}));
    helper->Set_Visible(true, false);

    // An override turns the entry's colours to white and zero and keeps it visible.
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float glow[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    helper->Set_Mesh_Colors(8, red, glow);
    // Element 1 is the telling one: red has 0 there and white has 1, while element 0 is 1 in both.
    // Colours set before the override is on are not applied, and switching it on does not bring
    // them back.
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(1).m_applied_multiply[1], 1.0f); // defaults while no override
    helper->Set_Mesh_Override(8, true);
    // Held by reference, so the later checks read the live entry after each call.
    const Proto_Mesh_Entry& entry = helper->Get_Mesh_Data().Get_Entry(1);
    EXPECT_EQ(std::vector<float>(entry.m_applied_multiply, entry.m_applied_multiply + 4),
              std::vector<float>({1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(entry.m_applied_add, entry.m_applied_add + 4), std::vector<float>({0, 0, 0, 0}));
    helper->Set_Mesh_Colors(8, red, glow);
    EXPECT_EQ(entry.m_applied_multiply[1], 0.0f);
    EXPECT_EQ(Shown(*helper), std::vector<bool>({true, true}));

    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    helper->Set_Visibility_Colors(grey, none);
    EXPECT_EQ(helper->Get_Mesh_Data().Get_Entry(0).m_applied_multiply[0], 0.5f);
    EXPECT_EQ(entry.m_applied_multiply[0], 1.0f); // the overridden entry keeps its own
}

TEST_F(Protoscene_Helper_Test, Visibility_With_Collision_Switches_The_Collision_Object)
{
    Entity_Base owner_entity(0x51A7E1u, {0.0f, 0.0f}, 0.0f, 0);
    Level_Services level;
    level.collision = m_collision.Get();
    owner_entity.Set_Level(&level);
    Entity_Base* owner = &owner_entity;
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, owner, 0, 0, {2.0f, 1.0f}));
    Collision_Body* collision = helper->Get_Collision_Object();
    ASSERT_NE(collision, nullptr);
    // The bounds (-1, -2)..(3, 4) scaled (2, 1) about their centre (1, 1).
    const JQZ_ORVO::AA_Box_2D box = collision->Get_World_Box();
    // In x the half width 2 doubles to 4 around centre 1, giving -3 to 5. In y the scale is 1, so
    // -2 to 4 stays.
    EXPECT_EQ(std::vector<float>({box.min_x, box.min_y, box.max_x, box.max_y}), std::vector<float>({-3, -2, 5, 4}));

    helper->Set_Visible(false, true);
    EXPECT_FALSE(collision->Has_Physics_Body());
    // Showing the meshes without the collision flag must leave the physics body absent; the next
    // call, with the flag, brings it back. The Collision_Body itself stays valid throughout.
    helper->Set_Visible(true, false);
    EXPECT_FALSE(collision->Has_Physics_Body());
    helper->Set_Visible(true, true);
    EXPECT_TRUE(collision->Has_Physics_Body());

    // The angle comes from m[4] and m[0], matching the layout Set_Transform writes. Elements 1 and
    // 5 keep their identity values, which alone would give angle 0.
    Mtx44 m = Mtx44::Identity();
    m.m[0] = 0.0f;
    m.m[4] = 1.0f; // rotation atan2(1, 0)
    m.m[12] = 3.0f;
    m.m[13] = 4.0f;
    EXPECT_EQ(helper->Set_Collision_Transform_From_Matrix(m), 1);
    EXPECT_EQ(collision->Get_Position().x, 3.0f);
    EXPECT_EQ(collision->Get_Position().y, 4.0f);
    EXPECT_NEAR(collision->Get_Angle(), 1.5707963f, 1e-6f);
}

// A mesh reads its entry's colours by pointer: entries must stay where they are while the set fills,
// and a set cleared for another load gives the same entries out again.
TEST(Proto_Mesh_Set_Test, Entries_Stay_In_Place_Up_To_The_Most_And_Are_Reused_After_Clearing)
{
    Proto_Mesh_Set set;
    std::vector<const Proto_Mesh_Entry*> entries;
    for (u32 i = 0; i < Proto_Mesh_Set::max_entries; ++i) {
        // Ids start at 1 and differ per entry, so a moved or overwritten entry shows up in the
        // second loop.
        ASSERT_TRUE(set.Add(nullptr, nullptr, i + 1, 0)) << "entry " << i;
        entries.push_back(&set.Get_Entry(i));
    }
    EXPECT_FALSE(set.Add(nullptr, nullptr, 999, 0)); // full: refused, nothing overwritten
    ASSERT_EQ(set.Get_Count(), Proto_Mesh_Set::max_entries);
    for (u32 i = 0; i < Proto_Mesh_Set::max_entries; ++i) {
        EXPECT_EQ(&set.Get_Entry(i), entries[i]) << "entry " << i;
        EXPECT_EQ(set.Get_Entry(i).m_mesh_id, i + 1);
    }

    set.Clear();
    EXPECT_EQ(set.Get_Count(), 0u);
    // The values 5 and 2 differ from the 1 and 0 this entry held before, so leftovers from the
    // first fill would fail the checks.
    ASSERT_TRUE(set.Add(nullptr, nullptr, 5, 2));
    EXPECT_EQ(&set.Get_Entry(0), entries[0]);
    EXPECT_EQ(set.Get_Entry(0).m_mesh_id, 5u);
    EXPECT_EQ(set.Get_Entry(0).m_subset_id, 2u);
}

TEST_F(Protoscene_Helper_Test, A_Helper_Loaded_Again_Reuses_Its_Entries_And_Its_Meshes_Read_Their_Colours)
{
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(&m_scene_level));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, nullptr, Mesh_Id_Attribute, Subset_Attribute, {1.0f, 1.0f}));
    const Proto_Mesh_Entry* first = &helper->Get_Mesh_Data().Get_Entry(0);
    // The failed load empties the helper in between, so the next one really fills the set again
    // rather than keeping the instance.
    EXPECT_FALSE(helper->Load(Md5("missing"), true, nullptr, 0, 0, {1.0f, 1.0f}));
    ASSERT_TRUE(helper->Load(Md5("proto_a"), true, nullptr, Mesh_Id_Attribute, Subset_Attribute, {1.0f, 1.0f}));
    ASSERT_EQ(helper->Get_Mesh_Data().Get_Count(), 2u);
    EXPECT_EQ(&helper->Get_Mesh_Data().Get_Entry(0), first);

    const float grey[4] = {0.5f, 0.25f, 0.5f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    helper->Set_Visibility_Colors(grey, none);
    for (u32 i = 0; i < 2; ++i) {
        const Proto_Mesh_Entry& entry = helper->Get_Mesh_Data().Get_Entry(i);
        EXPECT_EQ(std::vector<float>(entry.m_applied_multiply, entry.m_applied_multiply + 4),
                  std::vector<float>(grey, grey + 4));
        const Tridex_Mesh_Node_Impl_ST* mesh = Mesh(*helper, i);
        ASSERT_NE(mesh, nullptr);
        // Without this check a mesh with no objects would pass the loop below untested.
        ASSERT_GT(mesh->Get_Object_Count(), 0u);
        for (u32 k = 0; k < mesh->Get_Object_Count(); ++k) {
            // Compares addresses, not colour values: each object points into its entry's arrays,
            // so a colour change reaches it without a copy, and an entry that moved would leave it
            // dangling.
            EXPECT_EQ(mesh->Get_Object(k)->m_first_color, entry.m_applied_multiply) << "mesh " << i;
            EXPECT_EQ(mesh->Get_Object(k)->m_second_color, entry.m_applied_add) << "mesh " << i;
        }
    }
}
