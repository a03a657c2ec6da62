// Tests of transforms, collections and scene data nodes: world matrices, ownership, lookups.
#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_Collection.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec3;

namespace {

// For results that went through float products. The default suits one multiplication; tests that
// go through a parent's inverse pass 1e-4, as their error is larger.
void Expect_Matrix_Near(const Mtx44& a, const Mtx44& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

class Transform_Test : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so m_id must stay above m_system,
    // whose creation reads it. Transforms local to a test end before the fixture, and so before
    // the system they name.
    Transform_Test() : m_id(Get_Component_Id_Registry().New_Id()), m_system(Create_DG_System(m_id)) {}
    u32 m_id;
    JQZ_ORVO::Owner_Ptr<DG_System> m_system;
};

// The handle lives just for this call, so the child has to keep a link of its own to the parent.
void Set_Parent(DG_Transform& child, DG_Transform& parent)
{
    Weak_Handle<DG_Transform> h;
    parent.Attach(h);
    child.Set_Parent(h);
}

} // namespace

TEST_F(Transform_Test, World_Is_Local_Times_Parent_World_For_Row_Vectors)
{
    DG_Transform parent(m_id), child(m_id);
    // With row vectors the left factor acts first: a point is turned about z and then moved by 10
    // along x.
    const Mtx44 p = JQZ_ORVO::Mtx44_Rot_Z(0.5f) * JQZ_ORVO::Mtx44_Translation({10, 0, 0});
    const Mtx44 c = JQZ_ORVO::Mtx44_Translation({1, 2, 3});
    parent.Set_Local_Matrix(p);
    child.Set_Local_Matrix(c);
    // Compared exactly, since without a parent nothing is multiplied.
    EXPECT_EQ(child.Get_World_Matrix(), c); // no parent: world = local
    Set_Parent(child, parent);
    Expect_Matrix_Near(child.Get_World_Matrix(), c * p);
    // A point one unit along the child's x lands where p moves c's translation plus x.
    const Vec3 q = Vec3{1, 0, 0} * child.Get_World_Matrix();
    // (1, 0, 0) through c is (2, 2, 3), so this reaches the expected point by two separate steps
    // instead of the combined matrix.
    const Vec3 expected = Vec3{2, 2, 3} * p;
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
}

TEST_F(Transform_Test, A_Parent_Change_Reaches_Children_At_The_Next_Graph_Update)
{
    DG_Transform parent(m_id), child(m_id), grandchild(m_id);
    Set_Parent(child, parent);
    Set_Parent(grandchild, child);
    child.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({0, 1, 0}));
    // Settles all three transforms first, so that what changes later comes from the parent's move
    // alone.
    m_system->Update(0.0f);
    parent.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({5, 0, 0}));
    EXPECT_EQ(parent.Get_World_Matrix().m[12], 5.0f); // its own world at once
    EXPECT_EQ(child.Get_World_Matrix().m[12], 0.0f);  // the children only after the update
    // One update has to carry the move down both levels. The grandchild's own matrix was never
    // set, so its world is the child's: x 5 from the parent and y 1 from the child.
    m_system->Update(0.0f);
    EXPECT_EQ(child.Get_World_Matrix().m[12], 5.0f);
    EXPECT_EQ(grandchild.Get_World_Matrix().m[12], 5.0f);
    EXPECT_EQ(grandchild.Get_World_Matrix().m[13], 1.0f);
}

TEST_F(Transform_Test, Set_World_Matrix_Below_A_Rotated_Scaled_Parent_Gives_The_Matrix_Back)
{
    DG_Transform parent(m_id), child(m_id);
    // The scale of 2 matters: for a pure rotation the transpose would do as the inverse, but here
    // it would give a wrong local matrix.
    parent.Set_Local_Matrix(JQZ_ORVO::Mtx44_Scale({2, 2, 2}) * JQZ_ORVO::Mtx44_Rot_Y(0.7f) *
                            JQZ_ORVO::Mtx44_Translation({3, -4, 5}));
    Set_Parent(child, parent);
    const Mtx44 wanted = JQZ_ORVO::Mtx44_Rot_X(0.3f) * JQZ_ORVO::Mtx44_Translation({7, 8, 9});
    child.Set_World_Matrix(wanted);
    // Exact, because the matrix that was set is kept as the world until an update. The local
    // matrix is worked out through the parent, so the next check needs a tolerance.
    EXPECT_EQ(child.Get_World_Matrix(), wanted);
    Expect_Matrix_Near(child.Get_Local_Matrix() * parent.Get_World_Matrix(), wanted, 1e-4f);
    // This update replaces the stored world by local times parent world, which brings in the
    // rounding that the exact check above did not have.
    child.Update(0.0f);
    Expect_Matrix_Near(child.Get_World_Matrix(), wanted, 1e-4f);
}

TEST_F(Transform_Test, Parent_Handles_Clear_When_The_Parent_Dies)
{
    DG_Transform child(m_id);
    Weak_Handle<DG_Transform> copy;
    {
        // The parent lives in an inner block, so its end of scope must clear both the child's link
        // and the separate copy.
        DG_Transform parent(m_id);
        Set_Parent(child, parent);
        Get_Parent_Handle(child, copy);
        EXPECT_EQ(copy.Get(), &parent);
    }
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(child.Get_Parent(), nullptr);
    // The handle was already cleared by the parent's end, and releasing it again must do no harm.
    copy.Release();
    child.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({1, 0, 0}));
    m_system->Update(0.0f);
    // Once the parent is gone the child counts as a root again, so its world is its local matrix.
    EXPECT_EQ(child.Get_World_Matrix(), child.Get_Local_Matrix());
}

TEST_F(Transform_Test, Find_Item_Answers_Only_Added_Items_And_The_First_Of_Twins)
{
    Scene_Data_Node_Impl node(m_id, Get_Component_Id_Registry().New_Id());
    // The values are never read; the addresses alone serve as keys. They are added out of address
    // order, so a lookup may not rely on the order of the calls.
    int items[8];
    node.Add_Item(&items[5], 50);
    node.Add_Item(&items[1], 10);
    node.Add_Item(&items[3], 30);
    node.Add_Item(&items[3], 31);
    EXPECT_EQ(node.Find_Item(&items[1]), 10);
    EXPECT_EQ(node.Find_Item(&items[3]), 30);
    EXPECT_EQ(node.Find_Item(&items[5]), 50);
    // The misses cover three places: this one lies between stored items, the next above them all
    // and the last below them all. Each must give -1 and not a neighbour's value.
    EXPECT_EQ(node.Find_Item(&items[2]), -1);
    EXPECT_EQ(node.Find_Item(&items[7]), -1); // above every stored item
    EXPECT_EQ(node.Find_Item(&items[0]), -1);
}

// Items are keys only (never followed): addresses that agree in their low 32 bits are still
// different items.
TEST_F(Transform_Test, Items_Are_Told_Apart_By_Their_Whole_Address)
{
    // GTEST_SKIP returns from the test, so the checks below do not run on such a platform.
    if constexpr (sizeof(void*) == 4)
        GTEST_SKIP() << "a 32-bit address is its low 32 bits";
    Scene_Data_Node_Impl node(m_id, Get_Component_Id_Registry().New_Id());
    int item = 0;
    const JQZ_ORVO::u64 low = reinterpret_cast<uintptr_t>(&item);
    auto at = [](JQZ_ORVO::u64 address) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(address)); };
    // Flipping bit 40 leaves the low 32 bits alike and is certain to give another address. The
    // shift is done on a u64 because 40 is too far for a 32-bit type.
    const JQZ_ORVO::u64 high = low ^ (JQZ_ORVO::u64(1) << 40);
    // If just the low halves were compared, the three items would be twins and this first one, 2,
    // would answer for them all. The last lookup flips bit 34, which was never added, and must
    // miss.
    node.Add_Item(at(high), 2);
    node.Add_Item(at(low), 1);
    node.Add_Item(at(low ^ (JQZ_ORVO::u64(1) << 33)), 3);
    EXPECT_EQ(node.Find_Item(at(low)), 1);
    EXPECT_EQ(node.Find_Item(at(high)), 2);
    EXPECT_EQ(node.Find_Item(at(low ^ (JQZ_ORVO::u64(1) << 33))), 3);
    EXPECT_EQ(node.Find_Item(at(low ^ (JQZ_ORVO::u64(1) << 34))), -1);
}

TEST_F(Transform_Test, Deleting_A_Scene_Root_Deletes_Everything_It_Owns)
{
    const u32 root_id = Get_Component_Id_Registry().New_Id();
    const u32 child_id = Get_Component_Id_Registry().New_Id();
    // Taken before the scene exists, as the base for the check on reused contexts at the end.
    const u32 contexts_before = m_system->Get_Node_Count();
    JQZ_ORVO::Owner_Ptr<DG_Collection> root = Create_DG_Collection_TD(m_id, root_id);
    JQZ_ORVO::Owner_Ptr<DG_Collection> child = Create_DG_Collection_T(m_id, child_id);
    Weak_Handle<DG_Transform> root_transform;
    Find_DG_Transform_Handle(root_id, root_transform);
    Find_DG_Transform(child_id)->Set_Parent(root_transform);
    child->Add_Node(JQZ_ORVO::Owner_Ptr<DG_Node>(new DG_Transform(m_id)));
    // From here the root owns the child and the local pointer is spent, so the child is reached by
    // its id.
    root->Add_Component(std::move(child));
    EXPECT_NE(Find_DG_Collection(child_id), nullptr);
    EXPECT_NE(Find_Scene_Data_Node(root_id), nullptr);
    // A lookup by id could fail while the object still lived; this handle shows that the transform
    // itself was destroyed.
    Weak_Handle<DG_Transform> child_transform;
    Find_DG_Transform_Handle(child_id, child_transform);
    root.Reset();
    EXPECT_EQ(Find_DG_Collection(root_id), nullptr);
    EXPECT_EQ(Find_DG_Collection(child_id), nullptr);
    EXPECT_EQ(Find_DG_Transform(root_id), nullptr);
    EXPECT_EQ(Find_DG_Transform(child_id), nullptr);
    EXPECT_EQ(Find_Scene_Data_Node(root_id), nullptr);
    EXPECT_EQ(child_transform.Get(), nullptr);
    // Every context went back to the free list: four new nodes reuse them.
    DG_Transform a(m_id), b(m_id), c(m_id), d(m_id);
    // The scene held four nodes: the root's transform and data node, the child's transform and the
    // one added to it. A context that was not given back would push the count above
    // contexts_before + 4.
    EXPECT_EQ(m_system->Get_Node_Count(), contexts_before + 4);
}

TEST_F(Transform_Test, Remove_Component_Deletes_Only_What_The_Collection_Holds)
{
    JQZ_ORVO::Owner_Ptr<DG_Collection> root = Create_DG_Collection(Get_Component_Id_Registry().New_Id());
    const u32 ids[3] = {Get_Component_Id_Registry().New_Id(), Get_Component_Id_Registry().New_Id(),
                        Get_Component_Id_Registry().New_Id()};
    for (u32 id : ids)
        root->Add_Component(Create_DG_Collection(id));
    DG_Collection* first = Find_DG_Collection(ids[0]);
    // This deletes the component, so first must not be followed afterwards.
    root->Remove_Component(first);
    EXPECT_EQ(Find_DG_Collection(ids[0]), nullptr);
    EXPECT_EQ(root->Get_Component_Count(), 2u);
    // The last component moves into the freed place: [0, 1, 2] becomes [2, 1]. Indices and order
    // do not survive a removal.
    EXPECT_EQ(root->Get_Component(0), static_cast<DG_Component*>(Find_DG_Collection(ids[2])));
    // This one lives on the stack, so Remove_Component has to find a component among its own
    // before it deletes it.
    DG_Collection_Impl outsider(Get_Component_Id_Registry().New_Id());
    root->Remove_Component(&outsider);
    EXPECT_EQ(root->Get_Component_Count(), 2u);
}

// A transform set again unchanged, or updated under a parent that has not moved, keeps its world
// matrix and stamp; a moved parent gives the child a new world and stamp at the next graph update.
TEST_F(Transform_Test, World_Stamps_Change_With_The_World_Matrix_Only)
{
    DG_Transform parent(m_id), child(m_id);
    Set_Parent(child, parent);
    parent.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({5, 0, 0}));
    child.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({0, 1, 0}));
    m_system->Update(0.0f);
    const JQZ_ORVO::u64 parent_stamp = parent.Get_World_Stamp();
    const JQZ_ORVO::u64 child_stamp = child.Get_World_Stamp();
    // Stamps differ between transforms too, so a remembered stamp does not match by chance when
    // another transform is looked at.
    EXPECT_NE(parent_stamp, child_stamp);

    // Same values as before: setting must compare with the current matrix instead of taking each
    // call as a change. Two updates follow, so a change that shows one update late is caught as
    // well.
    parent.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({5, 0, 0}));
    child.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({0, 1, 0}));
    m_system->Update(0.0f);
    m_system->Update(0.0f);
    EXPECT_EQ(parent.Get_World_Stamp(), parent_stamp);
    EXPECT_EQ(child.Get_World_Stamp(), child_stamp);
    Expect_Matrix_Near(child.Get_World_Matrix(), JQZ_ORVO::Mtx44_Translation({5, 1, 0}));

    parent.Set_World_Matrix(JQZ_ORVO::Mtx44_Translation({7, 0, 0}));
    // The parent's own stamp renews at once, while the child's has to wait for the update below.
    EXPECT_NE(parent.Get_World_Stamp(), parent_stamp);
    m_system->Update(0.0f);
    EXPECT_NE(child.Get_World_Stamp(), child_stamp);
    Expect_Matrix_Near(child.Get_World_Matrix(), JQZ_ORVO::Mtx44_Translation({7, 1, 0}));
}

// A world matrix set on a child is followed by the world its derived local matrix gives under the
// parent at the next graph update, as before stamps.
TEST_F(Transform_Test, A_World_Matrix_Set_On_A_Child_Is_Recomputed_From_Its_Local_At_The_Next_Update)
{
    DG_Transform parent(m_id), child(m_id);
    Set_Parent(child, parent);
    parent.Set_Local_Matrix(JQZ_ORVO::Mtx44_Rot_Z(0.3f) * JQZ_ORVO::Mtx44_Translation({2, 0, 0}));
    m_system->Update(0.0f);
    const Mtx44 wanted = JQZ_ORVO::Mtx44_Translation({1, 4, 0});
    child.Set_World_Matrix(wanted);
    EXPECT_EQ(child.Get_World_Matrix(), wanted);
    m_system->Update(0.0f);
    const Mtx44 recomputed = child.Get_Local_Matrix() * parent.Get_World_Matrix();
    // Compared bit by bit, with the factors in the order local * parent world; a tolerance would
    // also accept the wanted matrix left in place.
    EXPECT_EQ(0, std::memcmp(&recomputed, &child.Get_World_Matrix(), sizeof(Mtx44)));
}
