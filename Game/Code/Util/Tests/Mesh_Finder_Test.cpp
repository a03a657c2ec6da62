// Tests of the scene searches: description nodes by parameter block, built collections by parameter list.
#include "Scene_Test_Fixture.h"

#include "Core/MiniMD5.h"
#include "System/Master_Stream.h"
#include "System/Master_Stream_Container.h"
#include "Util/Mesh_Finder.h"

#include <utility>

using namespace Scene_Test;
using JQZ_ORVO::Mtx44;

namespace {

const u32 No_Grids[8] = {};

class Mesh_Finder_Test : public Scene_Fixture {
protected:
    // A 'CLDB' block of one record holding {id, value} integer entries.
    void Add_Params(u32 block_id, const std::vector<std::pair<u32, u32>>& entries)
    {
        std::vector<Parameter_Entry> record;
        for (const auto& e : entries)
            record.push_back({e.first, 1u, e.second});
        m_stream.Add_Block(block_id, Tag_CLDB, Parameter_Record(record));
    }
    // The x offset marks a node, so a test can tell from m[12] whose matrix it was given.
    static Mtx44 Moved(float x)
    {
        Mtx44 m = Mtx44::Identity();
        m.m[12] = x;
        return m;
    }

    // Find_Mesh is expected to compare with this parameter when it is called with attribute 0.
    const u32 m_type = JQZ_Core_Dec_2005::Generate_MiniMD5("type");
    const u32 m_other = 0x5151;
};

// In the node entries 50 names a parameter block and 2 a child. The values 11 and 12 are the ids
// the search should return for a and b.
TEST_F(Mesh_Finder_Test, Find_Mesh_Returns_The_First_Node_With_An_Id_Whose_Block_Matches)
{
    Add_Params(30, {{m_type, 5}});
    Add_Params(31, {{m_type, 7}, {m_other, 9}});
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // Children are written before the root because the root's entries need the offsets that
    // Write_Node returns.
    const u32 a = Write_Node(p, Moved(1), {{50, 30}, {200, 11}});
    const u32 b = Write_Node(p, Moved(2), {{205, 12}, {50, 31}});
    const u32 unnamed = Write_Node(p, Moved(3), {{50, 31}}); // matches but has no id
    // The node without an id comes first, so a search for 7 has to pass over it and go on to b.
    const u32 root = Write_Node(p, Mtx44::Identity(), {{2, unnamed, true}, {2, a, true}, {2, b, true}});
    p.Set_Ptr(0, root);
    const void* scene = m_stream.Add_Block(1, Tag_SCNE, p);
    const Scene_Desc* desc = static_cast<const Scene_Desc*>(scene);

    struct Case {
        u32 wanted;
        u32 attribute;
        u32 id;
        float x;
    };
    // Wanted 0 accepts a, the first node with an id, whatever its type. The last two cases miss:
    // no block has type 6, and block 31 holds 9, not 7, under m_other.
    for (const Case& c : {Case{7, 0, 12, 2}, Case{5, 0, 11, 1}, Case{0, 0, 11, 1}, Case{9, m_other, 12, 2},
                          Case{6, 0, 0, -1}, Case{7, m_other, 0, -1}}) {
        // Starting at -1 shows that a miss leaves the caller's matrix untouched.
        Mtx44 found = Moved(-1);
        EXPECT_EQ(Mesh_Finder::Find_Mesh(m_stream, desc, c.wanted, c.attribute, &found), c.id) << c.wanted;
        EXPECT_EQ(found.m[12], c.x) << c.wanted;
    }
}

TEST_F(Mesh_Finder_Test, Find_Mesh_Refuses_What_Is_Not_A_Scene_And_Stops_On_Loops)
{
    // This memory was never added to m_stream, so the search must answer 0 instead of reading it
    // as a scene.
    int not_a_block[32] = {};
    EXPECT_EQ(Mesh_Finder::Find_Mesh(m_stream, reinterpret_cast<const Scene_Desc*>(not_a_block), 0, 0), 0u);
    EXPECT_EQ(Mesh_Finder::Find_Mesh(m_stream, nullptr, 0, 0), 0u);

    // The root lists itself as a child and a child far outside the block; nothing has an id.
    Payload_Builder p;
    Begin_Scene(p, No_Grids);
    // The offset is taken before the node is written, so that the node can name itself as its own
    // child.
    const u32 root = p.Size();
    Write_Node(p, Mtx44::Identity(), {{2, root, true}, {2, 0x7FFFFFF0}, {2, root, true}});
    p.Set_Ptr(0, root);
    const void* scene = m_stream.Add_Block(2, Tag_SCNE, p);
    // Wanted 0 would accept the root but for its missing id, so the search cannot end early and
    // has to cope with the child entries.
    EXPECT_EQ(Mesh_Finder::Find_Mesh(m_stream, static_cast<const Scene_Desc*>(scene), 0, 0), 0u);
}

// Builds a small tree of live collections, so the searches can be checked against known nodes
// instead of description data.
class Mesh_Finder_Search_Test : public Mesh_Finder_Test {
protected:
    // root (type 1) -> a (type 2) -> c (type 2, other 4); root -> b (no parameters).
    void SetUp() override
    {
        Mesh_Finder_Test::SetUp();
        Add_Params(40, {{m_type, 1}});
        Add_Params(41, {{m_type, 2}});
        Add_Params(42, {{m_type, 2}, {m_other, 4}});
        Payload_Builder p;
        Begin_Scene(p, No_Grids);
        const u32 c = Write_Node(p, Mtx44::Identity(), {{50, 42}});
        const u32 a = Write_Node(p, Mtx44::Identity(), {{50, 41}, {2, c, true}});
        const u32 b = Write_Node(p, Mtx44::Identity(), {});
        // b is listed ahead of a, so it becomes component 0 and a search meets it first.
        const u32 root = Write_Node(p, Mtx44::Identity(), {{50, 40}, {2, b, true}, {2, a, true}});
        p.Set_Ptr(0, root);
        m_root = Build(m_stream.Add_Block(3, Tag_SCNE, p));
        ASSERT_TRUE(m_root);
        ASSERT_EQ(m_root->Get_Component_Count(), 2u);
        m_b = dynamic_cast<DG_Collection*>(m_root->Get_Component(0));
        m_a = dynamic_cast<DG_Collection*>(m_root->Get_Component(1));
        // The pointers are tested before m_a is used. A failed assertion leaves SetUp, and the
        // test body is then not run.
        ASSERT_TRUE(m_a && m_b && m_a->Get_Component_Count() == 1);
        m_c = dynamic_cast<DG_Collection*>(m_a->Get_Component(0));
        ASSERT_TRUE(m_c);
    }
    void TearDown() override
    {
        // The built tree is released before the base fixture takes down its own state.
        m_root.Reset();
        Mesh_Finder_Test::TearDown();
    }

    JQZ_ORVO::Owner_Ptr<DG_Collection> m_root;
    // These three point into the tree that m_root owns and are valid only until TearDown resets
    // it.
    DG_Collection* m_a = nullptr;
    DG_Collection* m_b = nullptr;
    DG_Collection* m_c = nullptr;
};

TEST_F(Mesh_Finder_Search_Test, Collecting_Visits_The_Node_Then_Its_Children_In_Order)
{
    Mesh_Finder_Collection all;
    // b has no parameters and is left out, while c is reached through a: three of the four nodes
    // are collected.
    Mesh_Finder::Collect_By_Attribute(m_root.Get(), m_type, all, true);
    ASSERT_EQ(all.m_count, 3u);
    EXPECT_EQ(all.m_nodes[0], m_root.Get());
    EXPECT_EQ(all.m_nodes[1], m_a);
    EXPECT_EQ(all.m_nodes[2], m_c);

    Mesh_Finder_Collection top;
    // Without recursion only the root itself is examined, so a and c are missing although they
    // carry the parameter.
    Mesh_Finder::Collect_By_Attribute(m_root.Get(), m_type, top, false);
    ASSERT_EQ(top.m_count, 1u);
    EXPECT_EQ(top.m_nodes[0], m_root.Get());

    Mesh_Finder_Collection twos;
    // Both a and c have type 2, and the parent comes before its child.
    Mesh_Finder::Collect_By_Attribute_Value(m_root.Get(), m_type, 2, twos, true);
    ASSERT_EQ(twos.m_count, 2u);
    EXPECT_EQ(twos.m_nodes[0], m_a);
    EXPECT_EQ(twos.m_nodes[1], m_c);

    Mesh_Finder_Collection none;
    Mesh_Finder::Collect_By_Attribute_Value(m_root.Get(), m_type, 3, none, true);
    EXPECT_EQ(none.m_count, 0u);
}

TEST_F(Mesh_Finder_Search_Test, First_Only_Returns_The_First_Match_And_Its_Parent)
{
    // Set to a node that is no right answer, so the checks prove that Search writes the parent.
    DG_Collection* parent = m_b;
    // b is visited first but does not match. Both a and c have type 2, and a wins because it is
    // met before its child.
    EXPECT_EQ(Mesh_Finder::Search(nullptr, m_root.Get(), m_type, 2, nullptr, true, true, true, &parent), m_a);
    EXPECT_EQ(parent, m_root.Get());
    EXPECT_EQ(Mesh_Finder::Search(nullptr, m_root.Get(), m_other, 4, nullptr, true, true, true, &parent), m_c);
    EXPECT_EQ(parent, m_a);
    // Not recursing, only the node itself is looked at.
    EXPECT_EQ(Mesh_Finder::Search(nullptr, m_root.Get(), m_other, 4, nullptr, false, true, true, &parent), nullptr);
    // A null start node must give no match rather than a crash.
    EXPECT_EQ(Mesh_Finder::Search(nullptr, nullptr, m_type, 0, nullptr, true, false, true, &parent), nullptr);
}

TEST(Master_Stream_Test, Get_Master_Stream_Hands_Out_Stream_Zero_Of_The_Container)
{
    // Without a container there is no master stream to hand out. The same check after the block
    // shows that the container's end takes it away again.
    EXPECT_FALSE(Get_Master_Stream());
    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9};
    {
        Master_Stream_Container container;
        // Declared after the container, so this reference is dropped before the container is
        // destroyed.
        JQZ_ORVO::Ref_Ptr<Stream> zero;
        container.Get_Stream(zero, 0);
        ASSERT_TRUE(zero);
        EXPECT_EQ(Get_Master_Stream().Get(), zero.Get());
    }
    EXPECT_FALSE(Get_Master_Stream());
}

} // namespace
