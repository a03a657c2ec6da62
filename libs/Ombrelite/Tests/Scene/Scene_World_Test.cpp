// Tests of static grids, the minidex, scene mesh nodes and the level's life cycle.
#include "Scene_Test_Fixture.h"

#include "Exceptions/Assertion.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Scenery/Tridex_Mesh_Node.h"

#include <set>

using namespace Scene_Test;
using JQZ_ORVO::Mtx44;

namespace {

// Touches every box overlapping its own box, in x and z.
struct Box_Checker : Volume_Checker {
    explicit Box_Checker(AA_Box box) : m_box(box) {}
    // The method is const, so the counter is mutable. Counting calls lets a test tell a box that
    // was tested and refused from one that was never looked at.
    int Test(const AA_Box& b) const override
    {
        ++m_tests;
        // The comparisons are strict, so boxes that merely touch overlap, and y takes no part. For
        // a query box of x 15..25, z -5..5, a box of x 12..24, z 2..4 passes because 12 > 25, 24 <
        // 15, 2 > 5 and 4 < -5 are all false.
        return !(b.m_min.x > m_box.m_max.x || b.m_max.x < m_box.m_min.x || b.m_min.z > m_box.m_max.z ||
                 b.m_max.z < m_box.m_min.z);
    }
    void Bounds(AA_Box& out) const override { out = m_box; }
    AA_Box m_box;
    mutable int m_tests = 0;
};

// A vector keeps repeats, so an instance handed out twice in one query would show up in the size
// checks.
struct Found : Processor<Tridex_Object> {
    void Process(Tridex_Object* o) override { m_items.push_back(o); }
    std::vector<Tridex_Object*> m_items;
};

// A 4 x 4 grid of 10-unit cells from (0, 0); instance i sits in cell i (listed in cells as given).
struct Grid_Spec {
    // Nothing ties these counts to cells, which starts with 16 lists whatever they say. The
    // damaged-grid test relies on that to claim more cells than it writes.
    JQZ_ORVO::s32 columns = 4, rows = 4;
    float cell = 10.0f;
    std::vector<std::vector<u32>> cells = std::vector<std::vector<u32>>(16);
    std::vector<AA_Box> boxes;
    // May be shorter than boxes: Write_Grid writes 0 for an instance that has no entry here.
    std::vector<u32> subtypes;
};

// The block is laid out as header, cell records, index lists, instances. A range is a pair of
// words, begin and one past the end, whose targets are not yet written when the words are; the
// words go in as zeros and Set_Ptr fills them in once the positions are known.
void Write_Grid(Payload_Builder& p, const Grid_Spec& g, u32 mesh_id)
{
    p.F32(0);
    p.F32(0);
    p.F32(g.cell);
    p.F32(g.cell);
    p.U32(static_cast<u32>(g.columns));
    p.U32(static_cast<u32>(g.rows));
    const u32 table = p.U32(0);
    p.U32(0);
    const u32 instances = p.U32(0);
    p.U32(0);
    const u32 cells_at = p.Size();
    std::vector<u32> list_fields;
    for (size_t c = 0; c < g.cells.size(); ++c) {
        p.U32(0);
        p.U32(0);
        // Just the offset of the third word is kept, since the fourth is reached as that offset +
        // 4. The first two words of a cell stay 0.
        list_fields.push_back(p.U32(0));
        p.U32(0);
    }
    const u32 cells_end = p.Size();
    // The lists come after all the cell records, so the records stay one unbroken table. A cell
    // without instances gets begin equal to end, which is an empty range and not a null one.
    for (size_t c = 0; c < g.cells.size(); ++c) {
        const u32 begin = p.Size();
        for (u32 i : g.cells[c])
            p.U32(i);
        p.Set_Ptr(list_fields[c], begin);
        p.Set_Ptr(list_fields[c] + 4, p.Size());
    }
    const u32 instances_at = p.Size();
    for (size_t i = 0; i < g.boxes.size(); ++i) {
        // Shifting by i gives each instance a matrix of its own: instance 1 has 1 in m[12], which
        // the first test reads back. The box is written as given, without this shift.
        p.Matrix(JQZ_ORVO::Mtx44_Translation({float(i), 0, 0}));
        const AA_Box& b = g.boxes[i];
        for (float f : {b.m_min.x, b.m_min.y, b.m_min.z, b.m_max.x, b.m_max.y, b.m_max.z})
            p.F32(f);
        p.U32(i < g.subtypes.size() ? g.subtypes[i] : 0);
        p.U32(mesh_id);
    }
    p.Set_Ptr(table, cells_at);
    p.Set_Ptr(table + 4, cells_end);
    p.Set_Ptr(instances, instances_at);
    p.Set_Ptr(instances + 4, p.Size());
}

class Scene_World_Test : public Scene_Fixture {
protected:
    // Each instance written here names mesh 9000, so that mesh is added before the grid is made. A
    // test that makes several grids passes a different id for each, as the block is stored under
    // it.
    JQZ_ORVO::Ref_Ptr<Static_Grid> Make_Grid(u32 id, const Grid_Spec& g)
    {
        Add_Mesh(9000);
        Payload_Builder p;
        Write_Grid(p, g, 9000);
        m_stream.Add_Block(id, Block_Tag("SPT0"), p);
        Resource_Handle h;
        m_stream.Get_Typed_Block(h, id, Block_Tag("SPT0"));
        return Make_Static_Grid(h, m_stream);
    }
};

} // namespace

TEST_F(Scene_World_Test, A_Static_Grid_Visits_Only_The_Cells_Under_The_Bounds_And_Each_Instance_Once)
{
    Grid_Spec g;
    // Instance 0 in cell (1, 0) and (2, 0); instance 1 in cell (3, 0); instance 2 in cell (1, 1).
    g.boxes = {{{12, 0, 2}, {24, 1, 4}}, {{31, 0, 1}, {32, 1, 2}}, {{12, 0, 12}, {14, 1, 14}}};
    g.cells[1] = {0};
    g.cells[2] = {0};
    g.cells[3] = {1};
    g.cells[1 + 4] = {2};
    JQZ_ORVO::Ref_Ptr<Static_Grid> grid = Make_Grid(70, g);
    ASSERT_EQ(grid->Get_Instance_Count(), 3u);
    EXPECT_EQ(grid->Get_Object(1)->m_world_matrix->m[12], 1.0f); // the instance's own matrix
    // Bounds x 15..25, z -5..5: columns 1 and 2, row 0.
    Box_Checker checker(AA_Box{{15, -100, -5}, {25, 100, 5}});
    Found found;
    grid->Query(checker, found);
    // With 10-unit cells, x 15 falls in column 1 and x 25 in column 2. Instance 1 in column 3 and
    // instance 2 in row 1 must not even reach the checker, which the single test counted below
    // confirms.
    EXPECT_EQ(found.m_items, (std::vector<Tridex_Object*>{grid->Get_Object(0)}));
    EXPECT_EQ(checker.m_tests, 1); // listed twice, tested once
    Found again;
    grid->Query(checker, again);
    EXPECT_EQ(again.m_items.size(), 1u); // stamps renew per query
    // These bounds reach far beyond the 4 x 4 cells on all sides, so the range of cells has to be
    // cut to the grid before it is walked.
    Box_Checker everything(AA_Box{{-1000, -1000, -1000}, {1000, 1000, 1000}});
    Found all;
    grid->Query(everything, all);
    EXPECT_EQ(all.m_items.size(), 3u);
}

TEST_F(Scene_World_Test, Degenerate_Or_Damaged_Grids_Answer_Nothing)
{
    Box_Checker everything(AA_Box{{-1000, -1000, -1000}, {1000, 1000, 1000}});
    // The query box covers all the boxes used here, so a count of 0 comes from the grid and not
    // from the checker.
    auto count = [&](const JQZ_ORVO::Ref_Ptr<Static_Grid>& grid) {
        Found f;
        grid->Query(everything, f);
        return f.m_items.size();
    };
    Grid_Spec good;
    good.boxes = {{{1, 0, 1}, {2, 1, 2}}, {{3, 0, 3}, {4, 1, 4}}};
    good.cells[0] = {0, 1};
    // The sound grid is checked first. Each grid below is a copy with one thing changed, so a
    // different count can be put down to that change.
    EXPECT_EQ(count(Make_Grid(80, good)), 2u);

    Grid_Spec zero_columns = good;
    zero_columns.columns = 0;
    EXPECT_EQ(count(Make_Grid(81, zero_columns)), 0u);
    Grid_Spec tiny_cells = good;
    // Cell 0 still lists both instances; the size alone makes the grid answer nothing.
    tiny_cells.cell = 0.005f;
    EXPECT_EQ(count(Make_Grid(82, tiny_cells)), 0u);
    Grid_Spec bad_index = good;
    // Cell 0 is still sound here, yet the expected count is 0: one index out of range empties the
    // whole grid, not just its own cell.
    bad_index.cells[5] = {7}; // no instance 7
    EXPECT_EQ(count(Make_Grid(83, bad_index)), 0u);
    Grid_Spec too_few_cells = good;
    too_few_cells.rows = 5; // 20 cells claimed, 16 present
    EXPECT_EQ(count(Make_Grid(84, too_few_cells)), 0u);
    Grid_Spec subtype = good;
    // An unusable subtype costs just its own instance. Instance 0 gets a null object and one
    // logged error, while instance 1 is still found, so callers of Get_Object must expect null.
    subtype.subtypes = {3, 0};
    JQZ_ORVO::Ref_Ptr<Static_Grid> grid = Make_Grid(85, subtype);
    EXPECT_EQ(count(grid), 1u);
    EXPECT_EQ(grid->Get_Object(0), nullptr);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, "subtype tag 3"), 1);
    // No block 86 was added. Make_Static_Grid must still return a grid object, because count calls
    // Query through it.
    Resource_Handle missing;
    m_stream.Get_Typed_Block(missing, 86, Block_Tag("SPT0"));
    EXPECT_EQ(count(Make_Static_Grid(missing, m_stream)), 0u);
}

TEST_F(Scene_World_Test, A_Scene_Loads_Its_Static_Grids_And_A_View_Pass_Leaves_Them_Alone)
{
    Grid_Spec g;
    g.boxes = {{{1, 0, 1}, {2, 1, 2}}};
    g.cells[0] = {0};
    Add_Mesh(9000);
    Payload_Builder grid;
    Write_Grid(grid, g, 9000);
    m_stream.Add_Block(90, Block_Tag("SPT0"), grid);
    // A 0 leaves a slot without a grid. Slots 1 and 7 share block 90, and slot 7 is the last of
    // the eight, so the end of the table is read too.
    const u32 grids[8] = {0, 90, 0, 0, 0, 0, 0, 90};
    Payload_Builder p;
    Begin_Scene(p, grids);
    // The word at offset 0 takes the position of the root node, so Begin_Scene has to write the
    // header before Write_Node appends the node.
    p.Set_Ptr(0, Write_Node(p, Mtx44::Identity(), {}));
    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(1, Tag_SCNE, p), Mtx44::Identity(), true);
    Normal_Object_Scene& scene = m_level->m_minidex->Get_Object_Scene();
    EXPECT_EQ(scene.Get_Static_Grid(0), nullptr);
    ASSERT_NE(scene.Get_Static_Grid(1), nullptr);
    ASSERT_NE(scene.Get_Static_Grid(7), nullptr);
    EXPECT_TRUE(Collect().empty()); // no assertion from the cone, no dynamic objects
}

TEST_F(Scene_World_Test, Mesh_Nodes_Hide_Show_And_Follow_Their_Transform_At_The_Graph_Update)
{
    // The bits 0x01 and 0x10 send the two meshes to different partitions, 0 and 4, so hiding and
    // showing must work in both.
    Add_Mesh(10, 0x01);
    Add_Mesh(11, 0x10);
    Add_Geom(20, {10, 11}, AA_Box{{-1, -1, -1}, {1, 1, 1}});
    Payload_Builder p;
    Begin_Scene(p, {});
    p.Set_Ptr(0, Write_Node(p, Mtx44::Identity(), {{200, 20}}));
    JQZ_ORVO::Owner_Ptr<DG_Collection> built = Build(m_stream.Add_Block(1, Tag_SCNE, p));
    ASSERT_TRUE(built && built->Get_Node_Count() == 1);
    // The cast is unchecked; the assertion above that there is exactly one node is what lets the
    // test take node 0 as the mesh node.
    auto* mesh = static_cast<Tridex_Mesh_Node_Impl_ST*>(built->Get_Node(0));
    DG_Transform* transform = Find_DG_Transform(built->Get_Id());
    // The root takes ownership here, so mesh and transform were fetched beforehand and are used
    // from now on through raw pointers that hold as long as the level does.
    m_level->m_root->Add_Component(std::move(built));
    m_level->Update(0.0f);
    EXPECT_EQ(Collect().size(), 2u);

    mesh->Set_Hidden(true);
    EXPECT_TRUE(Collect().empty());
    // The node is moved while hidden, and its bounds must follow all the same: -1 + 50 = 49 after
    // the update, though no pass can see it.
    transform->Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({50, 0, 0}));
    EXPECT_EQ(mesh->Get_World_Bounds().m_min.x, -1.0f); // not before the update
    m_level->Update(0.0f);
    EXPECT_EQ(mesh->Get_World_Bounds().m_min.x, 49.0f);
    mesh->Set_Hidden(false);
    const std::vector<Tridex_Object*> shown = Collect();
    ASSERT_EQ(shown.size(), 2u);
    // Addresses are compared, not values: the object refers to the node's own matrix, so later
    // moves reach it without a copy.
    EXPECT_EQ(shown[0]->m_world_matrix, &mesh->Get_World_Matrix());

    mesh->Set_Sort_Bias(0.5f);
    mesh->Set_Render_Slot(9);
    mesh->Set_Object_Word(77);
    const float colour[4] = {1, 0, 0, 1};
    // The check below compares the pointer, so the array has to stay alive for as long as objects
    // carrying it are used.
    mesh->Set_Colors(colour, nullptr);
    for (Tridex_Object* o : Collect()) {
        EXPECT_EQ(o->m_sort_bias, 0.5f);
        EXPECT_EQ(o->m_render_slot, 9);
        EXPECT_EQ(o->m_owner_word, 77u);
        EXPECT_EQ(o->m_first_color, colour);
        EXPECT_NE(o->m_view, nullptr);
    }
    EXPECT_THROW(mesh->Unsupported_1(), JQZ_ORVO::Assertion);
}

TEST_F(Scene_World_Test, The_Minidex_Forwards_Passes_And_Updates_Its_Further_Sources_Once_Per_Frame)
{
    struct Counting_Source : Tridex_Object_Source {
        void Update(float) override { ++m_updates; }
        void Process(const View_Setup&, Tridex_Object_Processor& p) override { p.Add(&m_object); }
        int m_updates = 0;
        Tridex_Object m_object;
    };
    Minidex& minidex = *m_level->m_minidex;
    EXPECT_TRUE(Collect().empty());
    JQZ_ORVO::Ref_Ptr<Counting_Source> source(new Counting_Source);
    minidex.Add_Object_Source(source);
    // The same source is added twice on purpose. Entries are not merged, so one pass hands out its
    // object twice and one frame updates it twice.
    minidex.Add_Object_Source(source);
    EXPECT_EQ(Collect().size(), 2u);
    minidex.Begin_Frame();
    minidex.Update(0.1f);
    minidex.Update(0.1f);
    EXPECT_EQ(source->m_updates, 2); // once per entry, once per frame
    // Begin_Frame without an End_Frame before it does not open a new frame, so the update that
    // follows leaves the count at 2.
    minidex.Begin_Frame();
    minidex.Update(0.1f);
    EXPECT_EQ(source->m_updates, 2);
    minidex.End_Frame();
    minidex.Begin_Frame();
    minidex.Update(0.1f);
    EXPECT_EQ(source->m_updates, 4);
    // One call takes out both entries. The reference count of 1 then shows that just the local
    // pointer still holds the source.
    minidex.Remove_Object_Source(source.Get());
    EXPECT_TRUE(Collect().empty());
    EXPECT_EQ(source->Ref_Count(), 1u);

    auto& impl = static_cast<Minidex_Impl_ST&>(minidex);
    const float plane[4] = {1, 2, 3, 4};
    // Plane 2 sets bit 2 of the mask, 1 << 2 = 4.
    minidex.Set_Plane(2, true, plane);
    EXPECT_EQ(impl.Get_Plane_Mask(), 4u);
    // Switching a plane off needs no coefficients, so null is accepted; the mask bit clears and
    // the stored values stay.
    minidex.Set_Plane(2, false, nullptr);
    EXPECT_EQ(impl.Get_Plane_Mask(), 0u);
    EXPECT_EQ(impl.Get_Plane(2)[3], 4.0f); // kept
    EXPECT_FALSE(minidex.Get_Fog_Control()->Get_Fog_Settings().enabled);
}

TEST(Level, Parts_Are_Found_By_The_Level_Id_Only_While_It_Lives)
{
    const u32 id = Get_Component_Id_Registry().New_Id();
    std::vector<u32> order;
    struct Recorder : DG_Node {
        Recorder(u32 system, std::vector<u32>& log) : DG_Node(system), m_log(&log) {}
        void Update(float) override { m_log->push_back(1); }
        std::vector<u32>* m_log;
    };
    EXPECT_THROW(Recorder(id, order), JQZ_ORVO::Assertion); // no graph before the level
    u32 root_id;
    {
        Level level(id, AA_Box{});
        EXPECT_EQ(Find_Level(id), &level);
        EXPECT_NE(Find_DG_System(id), nullptr);
        EXPECT_NE(Find_Minidex(id), nullptr);
        // The id is copied out because the root is gone by the time it is looked up after the
        // block.
        root_id = level.m_root->Get_Id();
        EXPECT_NE(root_id, id);
        Recorder* node = new Recorder(id, order);
        // The node is marked before it belongs to a collection. The mark must last until the
        // level's update, which then runs the node exactly once.
        node->Mark_Dirty();
        auto scene = Create_DG_Collection_T(id, Get_Component_Id_Registry().New_Id());
        scene->Add_Node(JQZ_ORVO::Owner_Ptr<DG_Node>(node));
        level.m_root->Add_Component(std::move(scene));
        level.Update(0.016f);
        EXPECT_EQ(order.size(), 1u);
        level.Update_Post(0.016f);
    }
    EXPECT_EQ(Find_Level(id), nullptr);
    EXPECT_EQ(Find_DG_System(id), nullptr);
    EXPECT_EQ(Find_Minidex(id), nullptr);
    EXPECT_EQ(Find_DG_Collection(root_id), nullptr);
}

TEST_F(Scene_World_Test, Tearing_Down_A_Level_Releases_Every_Block_It_Held)
{
    Add_Mesh(10);
    Add_Geom(20, {10});
    Payload_Builder p;
    Begin_Scene(p, {});
    p.Set_Ptr(0, Write_Node(p, Mtx44::Identity(), {{200, 20}}));
    // The built collection goes straight to the root, so no local owner is left that could keep
    // the blocks watched after the level is gone.
    m_level->m_root->Add_Component(Build(m_stream.Add_Block(1, Tag_SCNE, p)));
    EXPECT_TRUE(m_stream.Is_Watched(10));
    EXPECT_TRUE(m_stream.Is_Watched(20));
    // The stream and the log belong to the fixture and outlive the level, which is why they can
    // still be asked afterwards; m_level itself is null from here on.
    m_level.reset();
    EXPECT_FALSE(m_stream.Is_Watched(10));
    EXPECT_FALSE(m_stream.Is_Watched(20));
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Normal, "Level destructor called!"), 1);
}
