// Tests of scene building: descriptions into collections, transforms, mesh nodes and parameters.
#include "Scene_Test_Fixture.h"

#include "K_Olva/Default/Transforms_Default.h"
#include "Scenery/Tridex_Mesh_Node.h"

using namespace Scene_Test;
using JQZ_ORVO::Mtx44;

namespace {

// Scenes are assembled by hand in payload builders, published as blocks of an in-memory stream and
// passed to the level's factory, and the resulting collections are compared with the description.
// Child nodes are written before their parents because a parent's entry needs the child's offset,
// and word 0 gets the root's offset once the root is written. Tests that look at world matrices
// first move the built root into the level and run Update. Log counts show what was refused or
// reported, while two tests use parameter lists and the item collector directly.
const u32 No_Grids[8] = {};

// Compares element by element with a tolerance, for products whose rounding may depend on the
// order of multiplication.
void Expect_Near(const Mtx44& a, const Mtx44& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << "element " << i;
}

class Scene_Build_Test : public Scene_Fixture {};

} // namespace

TEST_F(Scene_Build_Test, A_Mesh_Entry_Yields_One_Root_With_One_Mesh_Node_Below_Its_Transform)
{
    Add_Mesh(10, 0);
    Add_Geom(20, {10});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // Only the address of this word matters to the test; the value 0xABCD is not checked anywhere.
    const u32 item = p.U32(0xABCD); // a scene item inside the description
    const u32 root = Write_Node(p, Mtx44::Identity(), {{1, 0}, {200, 20}, {103, item, true}});
    // Begin_Scene left word 0 as a plain zero. Set_Ptr marks it for relocation, so Add_Block turns
    // the payload offset into a stream reference.
    p.Set_Ptr(0, root);
    const u8* scene = m_stream.Add_Block(1, Tag_SCNE, p);

    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(scene, JQZ_ORVO::Mtx44_Translation({5, 6, 7}));
    ASSERT_TRUE(built);
    // The id and the mesh pointer are taken before built is moved into the level, because built is
    // empty afterwards.
    const u32 id = built->Get_Id();
    EXPECT_NE(dynamic_cast<DG_Collection_TD*>(built.Get()), nullptr);
    ASSERT_EQ(built->Get_Node_Count(), 1u);
    auto* mesh = dynamic_cast<Tridex_Mesh_Node_Impl_ST*>(built->Get_Node(0));
    ASSERT_NE(mesh, nullptr);
    // The mesh node and the scene data node are both found under the id of the collection that
    // holds them.
    EXPECT_EQ(Find_Tridex_Mesh_Node(id), mesh);
    EXPECT_EQ(Find_Scene_Data_Node(id)->Find_Item(scene + item), static_cast<JQZ_ORVO::s32>(id));
    EXPECT_EQ(mesh->Get_Object(0)->m_render_slot, 3);
    m_level->m_root->Add_Component(std::move(built));

    // The mesh follows its transform at the level's update.
    m_level->Update(0.016f);
    EXPECT_EQ(mesh->Get_World_Matrix().m[12], 5.0f);
    // Add_Geom's default box of -1 to 1 is shifted by the placement (5, 6, 7), giving 4 to 6, 5 to
    // 7 and 6 to 8.
    EXPECT_EQ(mesh->Get_World_Bounds(), (AA_Box{{4, 5, 6}, {6, 7, 8}}));
    EXPECT_EQ(Collect().size(), 1u);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Failed to find a factory"), 0);
}

TEST_F(Scene_Build_Test, Nested_Nodes_Multiply_Out_With_Placement_In_Place_Of_The_Root_Matrix)
{
    const Mtx44 m_child = JQZ_ORVO::Mtx44_Rot_Z(0.3f) * JQZ_ORVO::Mtx44_Translation({1, 0, 0});
    const Mtx44 m_grandchild = JQZ_ORVO::Mtx44_Translation({0, 2, 0});
    // Vectors multiply from the left, so the scale applies before the move: the child's origin (1,
    // 0, 0) becomes (2, 0, 0) and then (12, 0, 0).
    const Mtx44 placement = JQZ_ORVO::Mtx44_Scale({2, 2, 2}) * JQZ_ORVO::Mtx44_Translation({10, 0, 0});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    const u32 grandchild = Write_Node(p, m_grandchild, {});
    const u32 child = Write_Node(p, m_child, {{2, grandchild, true}});
    // The 99s are a marker: they would show up in both world matrices below if the root's own
    // matrix were used.
    const u32 root = Write_Node(p, JQZ_ORVO::Mtx44_Translation({99, 99, 99}), {{2, child, true}});
    p.Set_Ptr(0, root);
    const u8* scene = m_stream.Add_Block(1, Tag_SCNE, p);

    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(scene, placement);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->Get_Component_Count(), 1u);
    // These raw pointers are fetched before the root is handed over and stay usable, since the
    // move transfers ownership without rebuilding the tree.
    auto* child_collection = static_cast<DG_Collection_T*>(static_cast<DG_Collection*>(built->Get_Component(0)));
    ASSERT_EQ(child_collection->Get_Component_Count(), 1u);
    auto* grandchild_collection =
        static_cast<DG_Collection_T*>(static_cast<DG_Collection*>(child_collection->Get_Component(0)));
    m_level->m_root->Add_Component(std::move(built));
    m_level->Update(0.0f);
    Expect_Near(child_collection->Get_Transform().Get_World_Matrix(), m_child * placement);
    Expect_Near(grandchild_collection->Get_Transform().Get_World_Matrix(), m_grandchild * m_child * placement);
    // The parent link skips no level: the grandchild hangs below the child's transform, not
    // directly below the root's.
    EXPECT_EQ(grandchild_collection->Get_Transform().Get_Parent(), &child_collection->Get_Transform());
}

TEST_F(Scene_Build_Test, A_Wrapped_Node_Moves_Its_Matrix_To_The_Wrapper)
{
    const Mtx44 m = JQZ_ORVO::Mtx44_Translation({3, 4, 5});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // The entry of kind 111 is what makes the builder put a wrapper collection around this node.
    const u32 child = Write_Node(p, m, {{111, 7}});
    const u32 root = Write_Node(p, Mtx44::Identity(), {{2, child, true}});
    p.Set_Ptr(0, root);
    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(1, Tag_SCNE, p));
    ASSERT_TRUE(built);
    ASSERT_EQ(built->Get_Component_Count(), 1u);
    DG_Collection* wrapper = static_cast<DG_Collection*>(built->Get_Component(0));
    EXPECT_EQ(dynamic_cast<DG_Collection_T*>(wrapper), nullptr); // a plain collection
    ASSERT_EQ(wrapper->Get_Node_Count(), 1u);
    ASSERT_EQ(wrapper->Get_Component_Count(), 1u);
    auto* inner = static_cast<DG_Collection_T*>(static_cast<DG_Collection*>(wrapper->Get_Component(0)));
    // The matrix must sit in one place only. If wrapper and inner node both kept it, the world
    // translation would be (6, 8, 10) instead of (3, 4, 5).
    EXPECT_EQ(inner->Get_Transform().Get_Local_Matrix(), Mtx44::Identity());
    EXPECT_EQ(Find_DG_Transform(wrapper->Get_Id())->Get_Local_Matrix(), m);
    m_level->m_root->Add_Component(std::move(built));
    m_level->Update(0.0f);
    EXPECT_EQ(inner->Get_Transform().Get_World_Matrix(), m);
}

TEST_F(Scene_Build_Test, Unknown_Kinds_Are_Reported_Per_Entry_And_Kinds_Without_Nodes_Are_Quiet)
{
    Add_Mesh(10);
    Add_Geom(20, {10});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // Kind 999 appears twice to show that reports are not merged, and the mesh entry stands last
    // to show that unknown kinds do not stop the walk.
    const u32 root = Write_Node(p, Mtx44::Identity(),
                                {{999, 0}, {101, 0}, {102, 0}, {201, 0}, {300, 0}, {350, 0}, {109, 0}, {999, 1},
                                 {150, 5}, {200, 20}});
    p.Set_Ptr(0, root);
    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(1, Tag_SCNE, p));
    ASSERT_TRUE(built);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Failed to find a factory for component type 999."), 2);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Failed to find a factory for component type 150."), 1);
    // Two reports for 999 and one for 150 already make three, so the other kinds in the list
    // produced none.
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Failed to find a factory"), 3);
    EXPECT_EQ(built->Get_Node_Count(), 1u); // the mesh after the unknown kinds is still built
}

TEST_F(Scene_Build_Test, Geometry_Mesh_Counts_Decide_Whether_A_Node_Is_Made)
{
    std::vector<u32> meshes;
    for (u32 i = 0; i < 12; ++i) {
        // The partition bit cycles through six values, 1 to 32, so the twelve meshes use each bit
        // twice.
        Add_Mesh(100 + i, 1u << (i % 6));
        meshes.push_back(100 + i);
    }
    Add_Geom(20, {});
    // Eleven and twelve meshes sit on either side of the limit: the first list is accepted whole,
    // the second is refused whole rather than cut short.
    Add_Geom(21, std::vector<u32>(meshes.begin(), meshes.begin() + 11));
    Add_Geom(22, meshes);
    struct Case {
        u32 geom;
        u32 nodes;
        u32 objects;
        // An empty geometry is valid and silent, while a full one and an absent one each log one
        // error. In all three cases the root is still built, just without a node.
        int errors;
    } cases[] = {{20, 0, 0, 0}, {21, 1, 11, 0}, {22, 0, 0, 1}, {23 /* never loaded */, 0, 0, 1}};
    for (const Case& c : cases) {
        // Errors of the previous case would otherwise be counted in this one.
        m_log->Clear();
        Payload_Builder p;
        Begin_Scene(p, No_Grids);
        const u32 root = Write_Node(p, Mtx44::Identity(), {{200, c.geom}});
        p.Set_Ptr(0, root);
        // Built lives for one pass of the loop, so its objects are gone before the next case
        // counts what the level hands out.
        JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(1000 + c.geom, Tag_SCNE, p));
        ASSERT_TRUE(built);
        ASSERT_EQ(built->Get_Node_Count(), c.nodes) << "geometry " << c.geom;
        if (c.nodes) {
            EXPECT_EQ(static_cast<Tridex_Mesh_Node_Impl_ST*>(built->Get_Node(0))->Get_Object_Count(), c.objects);
        }
        // The objects are handed out although built was not added to the level's root and no
        // Update ran.
        EXPECT_EQ(static_cast<int>(Collect().size()), static_cast<int>(c.objects));
        EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, ""), c.errors) << "geometry " << c.geom;
    }
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, "Too many meshes"), 0); // only in its own case
}

TEST_F(Scene_Build_Test, Hostile_Descriptions_Are_Refused_Without_Reading_Outside_The_Block)
{
    struct Case {
        const char* name;
        bool root_built;
        u32 components;
    };
    // A well-formed node of another loaded scene: arena memory, but not this description's.
    Payload_Builder other;
    Begin_Scene(other, No_Grids);
    const u32 other_node = Write_Node(other, Mtx44::Identity(), {{1, 0}});
    other.Set_Ptr(0, other_node);
    const u8* other_scene = m_stream.Add_Block(499, Tag_SCNE, other);
    // This is already a finished stream reference, so the cases below store it as a plain word;
    // relocating it would add the block's base again.
    const JQZ_ORVO::Stream_Ref elsewhere = JQZ_ORVO::Stream_Ref_Of(other_scene + other_node);
    // Each case writes a root; some entries point outside, loop, or claim more entries than fit.
    auto make = [&](int which, Payload_Builder& p) {
        Begin_Scene(p, No_Grids);
        switch (which) {
        case 0: { // a child address far outside the payload
            const u32 root = Write_Node(p, Mtx44::Identity(), {{2, 0x10}});
            p.Set_Ptr(0, root);
            // A node header takes 2 + 2 + 4 + 64 = 72 bytes, so root + 72 is the first entry's
            // kind and root + 76 its value. The 0x40 is written without relocation.
            p.Set_U32(root + 72 + 4, 0x40);
            break;
        }
        case 1: { // a node that lists itself as its child: a loop
            const u32 root = Write_Node(p, Mtx44::Identity(), {{2, 0, true}});
            p.Set_Ptr(0, root);
            p.Set_Ptr(root + 72 + 4, root);
            break;
        }
        case 2: { // an entry count beyond the payload
            const u32 root = Write_Node(p, Mtx44::Identity(), {{1, 0}});
            p.Set_Ptr(0, root);
            // The two bytes form the count 0x7FFF. As the count is one more than the number of
            // entries, that claims 32766 entries of 8 bytes, about 262 KB, where one entry exists.
            p.m_bytes[root + 2] = 0xFF;
            p.m_bytes[root + 3] = 0x7F;
            break;
        }
        case 3: { // a root address inside the fixed part but misaligned
            // The offset is relocated, so the reference does land inside this block, one byte
            // after its start; alignment is what rules it out.
            p.Set_Ptr(0, 1);
            break;
        }
        case 4: { // a child pointing into the middle of another node's entries
            const u32 root = Write_Node(p, Mtx44::Identity(), {{2, 0, true}, {1, 0}});
            p.Set_Ptr(0, root);
            p.Set_Ptr(root + 72 + 4, root + 76);
            break;
        }
        case 5: { // a child and an item naming a node of another block
            p.Set_Ptr(0, Write_Node(p, Mtx44::Identity(), {{2, elsewhere}, {103, elsewhere}}));
            break;
        }
        case 6: { // a child and an item naming nothing the arena holds
            p.Set_Ptr(0, Write_Node(p, Mtx44::Identity(), {{2, 0xFFFFFFF0u}, {103, 0xFFFFFFF0u}}));
            break;
        }
        case 7: { // a root naming another block's node
            // Set_U32 keeps the reference as it is. The target is a well-formed node, so it has to
            // be refused for its block, not for its content.
            p.Set_U32(0, elsewhere);
            break;
        }
        }
    };
    // The order must match the case numbers in make, because the loop index selects both. A bad
    // root leaves nothing built, while a bad entry costs just that entry.
    const Case cases[] = {{"outside", true, 0},         {"loop", true, 1},
                          {"count", false, 0},          {"misaligned", false, 0},
                          {"inside entries", true, 0},  {"other block", true, 0},
                          {"beyond the arena", true, 0}, {"other block's root", false, 0}};
    for (int i = 0; i < 8; ++i) {
        m_log->Clear();
        Payload_Builder p;
        make(i, p);
        JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(500 + i, Tag_SCNE, p));
        EXPECT_EQ(static_cast<bool>(built), cases[i].root_built) << cases[i].name;
        if (built && cases[i].components == 0) {
            EXPECT_EQ(built->Get_Component_Count(), 0u) << cases[i].name;
        }
        // Only these two cases carry an entry of kind 103, so only they can report an item.
        if (built && (i == 5 || i == 6)) {
            EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "a scene item outside its description"), 1)
                << cases[i].name;
            EXPECT_EQ(Find_Scene_Data_Node(built->Get_Id())->Find_Item(JQZ_ORVO::Stream_Pointer(elsewhere)), -1);
        }
    }
    // Not a loaded scene block at all.
    int not_a_block[32] = {};
    // The array is large enough for a scene's fixed part, but its address was not handed out by
    // Add_Block, so the stream has no payload for it.
    EXPECT_FALSE(Build(not_a_block));
    EXPECT_FALSE(Build(nullptr));
}

TEST_F(Scene_Build_Test, Parameter_Lists_Search_The_Record_Before_Its_Children)
{
    // Root record: entry A = 7 (int), entry F = 2.5 (float); child record: A = 99, B = 5.
    const u32 id_a = 0x1111, id_b = 0x2222, id_f = 0x3333, id_missing = 0x4444;
    Payload_Builder c;
    c.U32(0);
    c.U32(0);
    // A record is six words: two unused here, then begin and end of the children, then begin and
    // end of the entries. The ranges are filled in once the offsets are known.
    const u32 children = c.U32(0);
    c.U32(0);
    const u32 entries = c.U32(0);
    c.U32(0);
    const u32 child = c.Size();
    c.U32(0);
    c.U32(0);
    c.U32(0);
    c.U32(0);
    const u32 child_entries = c.U32(0);
    c.U32(0);
    // Children are reached through an array of references, one word each, whereas entries lie in
    // their range directly, 16 bytes each.
    const u32 children_array = c.Ptr(child);
    const u32 entry0 = c.Size();
    // An entry is four words: zero, id, type and value bits.
    for (u32 w : {0u, id_a, 1u, 7u})
        c.U32(w);
    c.U32(0), c.U32(id_f), c.U32(3), c.F32(2.5f);
    const u32 entries_end = c.Size();
    const u32 child_entry0 = c.Size();
    for (u32 w : {0u, id_a, 1u, 99u, 0u, id_b, 1u, 5u})
        c.U32(w);
    const u32 child_entries_end = c.Size();
    c.Set_Ptr(children, children_array);
    // Ends are exclusive: one child reference of 4 bytes gives begin + 4.
    c.Set_Ptr(children + 4, children_array + 4);
    c.Set_Ptr(entries, entry0);
    c.Set_Ptr(entries + 4, entries_end);
    c.Set_Ptr(child_entries, child_entry0);
    c.Set_Ptr(child_entries + 4, child_entries_end);
    m_stream.Add_Block(30, Tag_CLDB, c);

    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // An entry of kind 50 holds the id of the parameter block, not a pointer into the scene.
    const u32 root = Write_Node(p, Mtx44::Identity(), {{50, 30}});
    p.Set_Ptr(0, root);
    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(1, Tag_SCNE, p));
    ASSERT_TRUE(built);
    const Component_Parameter_List& list = *built->Get_Parameter_List();
    EXPECT_TRUE(list.Is_Set());
    // The id exists in both records, and 7 rather than the child's 99 shows that the record's own
    // entries win.
    EXPECT_EQ(list.Get_Int(id_a, -1), 7);
    // This id exists in the child alone, so the search must descend to find it.
    EXPECT_EQ(list.Get_Int(id_b, -1), 5);
    EXPECT_FALSE(list.Has(id_missing));
    EXPECT_EQ(list.Get_Int(id_missing, -1), -1);
    EXPECT_EQ(list.Get_Float(id_f, 0.0f), 2.5f);
    EXPECT_EQ(list.Get_Int(id_f, 0), 0x40200000); // a float's raw bits
    // The two getters differ: Get_Int hands out the bits of a float entry, but Get_Float on an int
    // entry returns the default and logs an error.
    EXPECT_EQ(list.Get_Float(id_a, 1.25f), 1.25f);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error,
                           "Tried to query a float value, but found something different. Failing. (attribute: <unknown>)"),
              1);
    ASSERT_NE(list.Get_Record(id_b), nullptr);
    EXPECT_EQ(list.Get_Record(id_b)->m_type, 1u);
    // The list keeps its block watched while the collection lives.
    EXPECT_TRUE(m_stream.Is_Watched(30));
    // This destroys the list that the reference above refers to, so it must not be used from here
    // on.
    built.Reset();
    EXPECT_FALSE(m_stream.Is_Watched(30));
}

TEST_F(Scene_Build_Test, A_Parameter_List_With_A_Looping_Or_Outside_Child_Finds_Nothing_Else)
{
    // Another block's sound record holding the id: arena memory, but not this list's block.
    Payload_Builder o;
    o.U32(0);
    o.U32(0);
    o.U32(0);
    o.U32(0);
    const u32 entries = o.U32(0);
    o.U32(0);
    const u32 entry = o.Size();
    for (u32 w : {0u, 0x1234u, 1u, 7u})
        o.U32(w);
    o.Set_Ptr(entries, entry);
    o.Set_Ptr(entries + 4, o.Size());
    const JQZ_ORVO::Stream_Ref elsewhere = JQZ_ORVO::Stream_Ref_Of(m_stream.Add_Block(33, Tag_CLDB, o));
    // Read through its own block the entry is found, so the failed search below comes from where
    // the entry lies and not from a malformed record.
    EXPECT_TRUE(Component_Parameter_List(&m_stream, m_stream, 33).Has(0x1234));

    Payload_Builder c;
    c.U32(0);
    c.U32(0);
    const u32 children = c.U32(0);
    c.U32(0);
    // Written with U32 because the address is already absolute; Ptr would shift it by this block's
    // base.
    c.U32(elsewhere + entry);      // entries: the other block's
    c.U32(elsewhere + entry + 16);
    // Offset 0 is relocated to this record's own start, so a search that follows it without a
    // check would not end.
    const u32 array = c.Ptr(0); // the record itself: a loop
    c.U32(0x7FFFFFF0);          // far outside
    c.U32(elsewhere);           // another block's record
    c.U32(0xFFFFFFF0u);         // beyond the arena
    c.Set_Ptr(children, array);
    // Four references of 4 bytes make the 16, so all the bad children lie inside the range.
    c.Set_Ptr(children + 4, array + 16);
    m_stream.Add_Block(31, Tag_CLDB, c);
    Component_Parameter_List list(&m_stream, m_stream, 31);
    // That the call returns at all is part of the check, given the loop.
    EXPECT_FALSE(list.Has(0x1234));
    Component_Parameter_List unloaded(&m_stream, m_stream, 32);
    // A list counts as set once it names a block, even if that block has no payload; lookups then
    // simply find nothing.
    EXPECT_TRUE(unloaded.Is_Set());
    EXPECT_FALSE(unloaded.Has(0x1234));
}

TEST_F(Scene_Build_Test, Collecting_Items_Of_A_Kind_Walks_Depth_First_In_Entry_Order_With_World_Matrices)
{
    // The root turns a quarter about z and moves by (1, 0, 0); its child moves by (2, 0, 0) in the
    // root's frame; a grandchild moves by (0, 3, 0) in the child's.
    const Mtx44 a = JQZ_ORVO::Mtx44_Rot_Z(1.5707964f) * JQZ_ORVO::Mtx44_Translation({1, 0, 0});
    const Mtx44 b = JQZ_ORVO::Mtx44_Translation({2, 0, 0});
    const Mtx44 c = JQZ_ORVO::Mtx44_Translation({0, 3, 0});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    const u32 grandchild = Write_Node(p, c, {{150, 30}});
    // The nested node stands between two items, so the result tells a walk that descends at once
    // from one that finishes the node's own items first.
    const u32 child = Write_Node(p, b, {{150, 20}, {2, grandchild, true}, {150, 21}});
    const u32 root = Write_Node(p, a, {{150, 10}, {2, child, true}, {150, 11}});
    p.Set_Ptr(0, root);
    const u8* scene = m_stream.Add_Block(1, Tag_SCNE, p);
    JQZ_ORVO::Vector<u32> values;
    JQZ_ORVO::Vector<Mtx44> matrices;
    // Unlike a build, which puts the placement in its place, this walk applies the root's own
    // matrix.
    Collect_Scene_Items_Of_Type(m_stream, *reinterpret_cast<const Scene_Desc*>(scene), 150, values, matrices);
    ASSERT_EQ(values.Size(), 5u);
    ASSERT_EQ(matrices.Size(), 5u);
    const u32 order[5] = {10, 20, 30, 21, 11};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(values[i], order[i]) << i;
    // Where each item's origin lands: its own placement, then every parent's.
    struct Case {
        u32 index;
        JQZ_ORVO::Vec3 origin;
    };
    // Item 30 starts at (0, 3, 0), moves to (2, 3, 0) in the root's frame, turns to (3, -2, 0) and
    // ends at (4, -2, 0). Items 20 and 21 share a node and so a position.
    const Case cases[] = {{0, {1, 0, 0}}, {1, {1, -2, 0}}, {2, {4, -2, 0}}, {3, {1, -2, 0}}, {4, {1, 0, 0}}};
    for (const Case& k : cases) {
        const JQZ_ORVO::Vec3 at = JQZ_ORVO::Vec3{0, 0, 0} * matrices[k.index];
        // The quarter turn is a rounded float, so the result is compared with a small tolerance.
        EXPECT_NEAR(at.x, k.origin.x, 1e-5f) << "item " << order[k.index];
        EXPECT_NEAR(at.y, k.origin.y, 1e-5f) << "item " << order[k.index];
    }
}
