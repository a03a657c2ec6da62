// Generated meshes on the recording device: primitive counts, bounds, colour packing, guarded
// writes, the material's sources and the draw order of meshes at one depth.
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "D3D9/recording/Recording_Direct3D.h"
#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assertion.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Scenery/Tridex_Object.h"
#include "Visibility/Dummy_Space_Partition.h"

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;

namespace {

// Gives each test its own recording device and scene world, and turns every test into a leak check
// through TearDown. Nodes are locals of the test bodies, so they are already destroyed when
// TearDown runs.
class Generated_Mesh_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(D3D_OK, m_device.Create());
        m_world.Create();
    }
    void TearDown() override
    {
        // The world goes before the device, and the recorder is asked last, when both have let go
        // of what they held.
        m_world.Reset();
        m_device.Release();
        const std::vector<std::string> live = m_device.Get_Recorder().Live_Objects();
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(live.empty()) << live.front();
    }
    // The node owns the mesh and the returned pointer is only borrowed, so the caller must keep
    // the node alive. The result is null if the node holds another type. No tweak record is set
    // here, so these meshes get no render object.
    Tridex_Generated_Mesh_Impl_ST* Make(Owner_Ptr<DG_Node>& node, u32 kind, u32 vertices, bool bounds = false)
    {
        Generated_Mesh_Desc desc;
        desc.vertex_count = vertices;
        desc.primitive_type = kind;
        desc.recompute_bounds = bounds;
        m_world.Get_Minidex().Create_Generated_Mesh(node, desc);
        return dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(node.Get());
    }

    Test_Device::Recording_Device m_device;
    Scene_World m_world;
};

} // namespace

TEST_F(Generated_Mesh_Test, Primitive_Counts_By_Kind)
{
    struct Case {
        u32 kind, vertices, primitives;
    };
    // The kinds expect n / 3, n - 2, n / 2 and n - 1 in turn, rounded down: 7 vertices of kind 0
    // give 2. Too few vertices must give 0 and not wrap below zero, as with 1 vertex of kind 1,
    // and the unknown kind 9 also gives 0.
    for (const Case& c : {Case{0, 7, 2}, Case{1, 4, 2}, Case{1, 1, 0}, Case{2, 5, 2}, Case{3, 4, 3}, Case{3, 0, 0},
                          Case{9, 6, 0}}) {
        Owner_Ptr<DG_Node> node;
        // Eight vertices exceed the largest case, so no range is cut and the count depends on the
        // kind alone.
        Tridex_Generated_Mesh_Impl_ST* mesh = Make(node, c.kind, 8);
        ASSERT_NE(nullptr, mesh);
        {
            Generated_Mesh_Lock lock(mesh);
            lock.Set_Vertex_Range(0, c.vertices);
        }
        EXPECT_EQ(c.primitives, mesh->Get_Geometry().m_primitive_count) << c.kind << " " << c.vertices;
    }
}

TEST_F(Generated_Mesh_Test, Bounds_Follow_The_Vertex_Range_And_The_World_Matrix)
{
    Owner_Ptr<DG_Node> node;
    Tridex_Generated_Mesh_Impl_ST* mesh = Make(node, Generated_Triangle_List, 6, true);
    JQZ_ORVO::Mtx44 world = JQZ_ORVO::Mtx44::Identity();
    world.m[12] = 10; // moved 10 along x
    mesh->Set_World_Matrix(world);
    {
        Generated_Mesh_Lock lock(mesh);
        lock.Set_Position(2, {1, 2, 3});
        lock.Set_Position(3, {-1, 5, 0});
        lock.Set_Position(4, {100, 100, 100}); // outside the range
        // First vertex 2, count 2: only vertices 2 and 3 count. Their local box is (-1, 2, 0) to
        // (1, 5, 3), and the world matrix shifts x by 10, giving 9 to 11.
        lock.Set_Vertex_Range(2, 2);
    }
    AA_Box box;
    mesh->Get_Bounds(box);
    EXPECT_EQ((AA_Box{{9, 2, 0}, {11, 5, 3}}), box);
    // The range start becomes a stream offset of two 48-byte vertices, 96 bytes.
    EXPECT_EQ(2u * 48u, mesh->Get_Geometry().m_streams[0].offset);
    {
        Generated_Mesh_Lock lock(mesh);
        // A new lock starts from the range the previous one left.
        EXPECT_EQ(2u, lock.Get_Data().first);
        lock.Set_Vertex_Range(3, 0);
    }
    mesh->Get_Bounds(box);
    EXPECT_EQ((AA_Box{{9, 5, 0}, {9, 5, 0}}), box); // the single point of vertex 3
    EXPECT_EQ(0u, mesh->Get_Geometry().m_primitive_count);
}

TEST_F(Generated_Mesh_Test, Ranges_And_Writes_Outside_The_Array_Are_Cut)
{
    Owner_Ptr<DG_Node> node;
    Tridex_Generated_Mesh_Impl_ST* mesh = Make(node, Generated_Triangle_List, 3);
    {
        Generated_Mesh_Lock lock(mesh);
        // Index 3 is one past the last of three vertices.
        EXPECT_THROW(lock.Set_Color(3, 1, 1, 1, 1), JQZ_ORVO::Assertion);
        Generated_Vertex *begin, *end;
        // Vertices 2 and 3 are asked for but only 2 exists; the request is refused whole with a
        // null pointer, not shortened to one vertex.
        lock.Get_Vertices(2, 2, begin, end);
        EXPECT_EQ(nullptr, begin);
        // Unlike the pointer request, a range is cut to fit: from vertex 1 only 2 of the 1000
        // remain, too few for a triangle.
        lock.Set_Vertex_Range(1, 1000);
    }
    EXPECT_EQ(2u, mesh->Get_Geometry().m_vertex_count);
    EXPECT_EQ(0u, mesh->Get_Geometry().m_primitive_count);
}

TEST_F(Generated_Mesh_Test, Compact_Colours_Are_Clamped_And_Truncated)
{
    const float c1[4] = {1.5f, -0.2f, 0.5f, 1.0f};
    const float c2[4] = {0.999f, 0.0f, 1.0f, 0.25f};
    // The result is packed as alpha, red, green, blue. 1.5 clamps to FF and -0.2 to 00, while 0.5
    // * 255 = 127.5 truncates to 7F.
    EXPECT_EQ(0xFFFF007Fu, Pack_Generated_Color(c1));
    // 0.999 * 255 = 254.7 gives FE and 0.25 * 255 = 63.75 gives 3F; rounding would give FF and 40.
    EXPECT_EQ(0x3FFE00FFu, Pack_Generated_Color(c2));
}

TEST_F(Generated_Mesh_Test, Without_A_Material_There_Is_Nothing_To_Submit)
{
    Owner_Ptr<DG_Node> node;
    Tridex_Generated_Mesh_Impl_ST* mesh = Make(node, Generated_Triangle_List, 3);
    EXPECT_EQ(nullptr, mesh->Get_Object());
    // A tweak record given directly skips the table: the mesh gets its render object.
    Generated_Mesh_Desc desc;
    desc.vertex_count = 3;
    desc.tweak_record = &desc;
    desc.render_slot = 7;
    Owner_Ptr<DG_Node> direct;
    m_world.Get_Minidex().Create_Generated_Mesh(direct, desc);
    auto* with_record = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(direct.Get());
    ASSERT_NE(nullptr, with_record->Get_Object());
    EXPECT_EQ(7, with_record->Get_Object()->m_render_slot);
}

// Generated meshes at the same depth draw in the order they were made: each render object takes
// the next sort bias, and the sorter breaks equal keys by it.
TEST_F(Generated_Mesh_Test, Meshes_At_One_Depth_Draw_In_The_Order_They_Were_Made)
{
    // The bias counter outlives a single test, so it is reset to make the values below
    // predictable. The first mesh gets 0.0001, not 0.
    Reset_Sort_Bias(0.0f);
    Generated_Mesh_Desc desc;
    desc.vertex_count = 3;
    desc.tweak_record = &desc;
    desc.render_slot = 0;
    // The nodes keep the meshes alive while the sorter works on the borrowed object pointers.
    Owner_Ptr<DG_Node> nodes[3];
    Tridex_Object* objects[3] = {};
    for (u32 i = 0; i < 3; ++i) {
        m_world.Get_Minidex().Create_Generated_Mesh(nodes[i], desc);
        auto* mesh = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(nodes[i].Get());
        ASSERT_NE(nullptr, mesh);
        objects[i] = mesh->Get_Object();
        ASSERT_NE(nullptr, objects[i]);
        EXPECT_FLOAT_EQ(0.0001f * float(i + 1), objects[i]->m_sort_bias) << i;
    }
    // One capacity means one slot, number 0, which must match the render_slot given to the meshes.
    const u32 capacity[1] = {8};
    Tridex_Object_Sorter sorter(capacity, capacity + 1);
    // Added out of creation order, so a sorter that merely kept insertion order would fail.
    for (Tridex_Object* object : {objects[2], objects[0], objects[1]})
        sorter.Add(object); // all at depth 0 (identity world matrices)
    // Both modes expect the same order: descending reverses the depth order but not the tie-break
    // by bias.
    for (u32 mode : {u32(Sort_Ascending), u32(Sort_Descending)}) {
        sorter.Sort_Slot(0, mode);
        Sort_Entry* const* first;
        Sort_Entry* const* end;
        sorter.Get_Slot_List(0, first, end);
        ASSERT_EQ(3, end - first);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(objects[i], first[i]->object) << "mode " << mode << ", position " << i;
    }
}
