// Blend objects on the recording device: packed 'MBND', 'BLND', 'MESH' and geometry blocks loaded
// through the streamer, morphed by weight, the blended vertices read back from the buffers.
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"
#include "Test_Effects.h"

#include "Core/Log_Capture.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "Engine/Component_Id_Registry.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Scenery/Blend_Object_Impl.h"
#include "Scenery/Minidex.h"
#include "Scenery/View_Setup.h"
#include "Visibility/Dummy_Space_Partition.h"

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;

namespace {

// Three vertices; entry 0 the base, entries 1 and 2 the targets 101 and 102.
const std::string k_blend = Blend_Object_Block() + R"(block empty MBND
  u32 0 0
block mesh MESH
  u32 0 0 0
  link material
  link geometry
  zero 20
  f32 -1 -2 -3 4 5 6
block material "MAT "
  zero 36
  link shader
  zero 20
)" + Triangle_Geometry_Blocks(144) + Blend_Block_Head("100 101 102") + R"(  pointer p0
  u32 3 12
  pointer p1
  u32 3 12
  pointer p2
  u32 3 12
  label pos_end
  label sec
  pointer s0
  u32 3 8
  pointer s0
  u32 3 8
  pointer s1
  u32 3 8
  label thr
  pointer t0
  u32 3 16
  pointer t1
  u32 3 16
  pointer t1
  u32 3 16
  label p0
  f32 0 0 0  1 0 0  0 1 0
  label p1
  f32 0 0 4  1 0 4  0 1 4
  label p2
  f32 8 0 0  9 0 0  8 1 0
  label s0
  f32 0 0  0 0  0 0
  label s1
  f32 1 2  1 2  1 2
  label t0
  f32 1 1 1 1  1 1 1 1  1 1 1 1
  label t1
  f32 3 3 3 3  3 3 3 3  3 3 3 3
block bad_blend BLND
  pointer ids
  pointer ids_end
  pointer pos
  pointer pos_end
  zero 16
  label ids
  u32 100
  label ids_end
  label pos
  pointer p0
  u32 1000 12
  label pos_end
  label p0
  f32 0 0 0
block bad_object MBND
  pointer entries
  pointer entries_end
  label entries
  blockid mesh
  blockid bad_blend
  label entries_end
)";

// Packs the blocks above, loads them and offers them as a scene stream on a recording device.
// Tests make their nodes as locals, which are gone before TearDown checks that no Direct3D object
// is left.
class Blend_Object_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        ASSERT_EQ(D3D_OK, m_device.Create());
        m_world.Create();
        // The material block links to a block named "shader", which is added here so that the link
        // resolves within the same pack.
        m_packed = Pack(k_blend + Shader_Block("shader", 1, k_plain_effect));
        m_loader = std::make_unique<Stream_Loader>();
        ASSERT_TRUE(m_loader->Load(m_packed));
        m_stream = std::make_unique<Loader_Scene_Stream>(*m_loader, m_packed);
    }
    void TearDown() override
    {
        // Users go before what they use: the world, then the stream, then the loader it was built
        // on, and the device last. Whatever the recorder still lists after that has leaked.
        m_world.Reset();
        m_stream.reset();
        m_loader.reset();
        m_device.Release();
        const std::vector<std::string> live = m_device.Get_Recorder().Live_Objects();
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(live.empty()) << live.front();
        Scratch_Dir_Test::TearDown();
    }
    // The node owns the object and the returned pointer is borrowed from it. The result is null if
    // no Blend_Object_Impl was created, so tests check it before use.
    Blend_Object_Impl* Make(Owner_Ptr<DG_Node>& node, const char* block)
    {
        m_world.Get_Minidex().Create_Blend_Mesh(node, *m_stream, m_loader->Id(block), Get_Component_Id_Registry().New_Id());
        return dynamic_cast<Blend_Object_Impl*>(node.Get());
    }
    /// Vertex i's position as the buffer the mesh draws from holds it.
    std::vector<float> Drawn_Position(const Blend_Mesh& mesh, u32 i)
    {
        // Reads stream 0 of the geometry, which changes to another buffer as the mesh is blended.
        // Asking again on each call gives the buffer in use now.
        IDirect3DVertexBuffer9* buffer = mesh.m_buffers->Get_Geometry().m_streams[0].buffer.Get();
        void* bytes = nullptr;
        EXPECT_EQ(D3D_OK, buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY));
        std::vector<float> p(3);
        // A vertex takes 48 bytes and begins with its position, three floats or 12 bytes. Vertex 1
        // is thus read from byte 48.
        std::memcpy(p.data(), static_cast<u8*>(bytes) + i * 48, 12);
        buffer->Unlock();
        return p;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Test_Device::Recording_Device m_device;
    Scene_World m_world;
    // Declared ahead of the loader and the stream, which are built from it, so that it is
    // destroyed after them.
    JQZ_Packer::Pack_Result m_packed;
    std::unique_ptr<Stream_Loader> m_loader;
    std::unique_ptr<Loader_Scene_Stream> m_stream;
    const View_Setup m_view{JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f};
};

} // namespace

TEST_F(Blend_Object_Test, Morphs_Between_Poses_Into_Rotating_Buffers)
{
    Owner_Ptr<DG_Node> node;
    Blend_Object_Impl* object = Make(node, "object");
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(1u, object->Get_Meshes().size());
    const Blend_Mesh& mesh = *object->Get_Meshes()[0];
    // The block lists three ids, but the first, 100, is the base and is not counted as a target.
    EXPECT_EQ(2u, object->Get_Target_Count());
    EXPECT_EQ(101u, object->Get_Target_Ids().m_begin[0]);
    EXPECT_EQ(102u, object->Get_Target_Ids().m_begin[1]);
    // The box is the six floats at the end of the mesh block, not one computed from the vertices.
    AA_Box box;
    object->Get_Bounds(box);
    EXPECT_EQ((AA_Box{{-1, -2, -3}, {4, 5, 6}}), box);
    ASSERT_NE(nullptr, mesh.m_draw.shader);

    // At the start the middle entry (target 101) has all the weight.
    Collect collect;
    object->Submit(m_view, collect);
    ASSERT_EQ(1u, collect.objects.size());
    // This is vertex 1 of target 101 unchanged. The base has z 0 there and target 102 has x 9, so
    // a share of either would show.
    EXPECT_EQ((std::vector<float>{1, 0, 4}), Drawn_Position(mesh, 1));
    // Kept for comparison: the next blend has to go to a different buffer.
    IDirect3DVertexBuffer9* first = mesh.m_buffers->Get_Geometry().m_streams[0].buffer.Get();

    // A quarter to the base, a quarter to 101, half to 102.
    const float weights[2] = {0.25f, 0.5f};
    object->Set_Weights(weights, weights + 2);
    EXPECT_EQ(0.25f, mesh.m_weights[0]);
    object->Submit(m_view, collect);
    EXPECT_NE(first, mesh.m_buffers->Get_Geometry().m_streams[0].buffer.Get());
    // x is 0.25 + 0.25 + 4.5 = 5, and z is 0.25 * 4 = 1 since target 101 alone is raised. These
    // fractions are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ((std::vector<float>{0.25f * 1 + 0.25f * 1 + 0.5f * 9, 0, 1}), Drawn_Position(mesh, 1));
    // The second and third streams are blended with the same weights as the positions. The base
    // and target 101 share s0, while 101 and 102 share t1, hence the 0.75 in the next check.
    EXPECT_EQ(0.25f * 0 + 0.25f * 0 + 0.5f * 2, mesh.m_vertices[2].second[1]);
    EXPECT_EQ(0.25f * 1 + 0.75f * 3, mesh.m_vertices[0].third[3]);

    // More than 1 in all: nothing left for the base; a weight of 0.001 counts as none.
    const float heavy[2] = {0.8f, 0.5f};
    object->Set_Weights(heavy, heavy + 2);
    EXPECT_EQ(0.0f, mesh.m_weights[0]);
    const float tiny[2] = {0.001f, 0.999f};
    object->Set_Weights(tiny, tiny + 2);
    object->Submit(m_view, collect);
    // Vertex 0 has x 0 in both the base and target 101, so x is 0.999 * 8 = 7.992 and comes from
    // target 102 alone.
    EXPECT_FLOAT_EQ(0.999f * 8 + 0.0f, mesh.m_vertices[0].position[0]);

    // Hidden: nothing is blended or submitted, and the weights stay dirty.
    object->Set_Hidden(true);
    object->Set_Weights(weights, weights + 2);
    // The earlier submits left entries in the list. It has to be empty before the call for the
    // check to mean anything.
    collect.objects.clear();
    object->Submit(m_view, collect);
    EXPECT_TRUE(collect.objects.empty());
    EXPECT_TRUE(object->Are_Weights_Dirty());
}

TEST_F(Blend_Object_Test, Empty_And_Damaged_Descriptions_Give_No_Meshes)
{
    // "empty" has a list without entries. "bad_object" points to a blend block that claims 1000
    // vertices of 12 bytes, or 12000 bytes, while the block holds one such vertex.
    Owner_Ptr<DG_Node> empty, bad;
    Blend_Object_Impl* object = Make(empty, "empty");
    ASSERT_NE(nullptr, object);
    EXPECT_TRUE(object->Get_Meshes().empty());
    EXPECT_EQ(0u, object->Get_Target_Count());
    bool logged = false;
    // The log line must carry the id of the block, which is assigned on packing and so is looked
    // up here.
    const std::string expected = "Blend_Object_Impl: empty blend mesh list! Block id = " + std::to_string(m_loader->Id("empty"));
    for (const std::string& line : m_log->Texts())
        logged = logged || line.find(expected) != std::string::npos;
    EXPECT_TRUE(logged);
    // A descriptor whose vertices run past its block is refused, not read.
    EXPECT_TRUE(Make(bad, "bad_object")->Get_Meshes().empty());
}

TEST_F(Blend_Object_Test, A_Device_Reset_Makes_The_Vertex_Buffers_Again_And_Keeps_The_Index_Copies)
{
    // The collector is in place before the mesh makes its buffers, so that they can take part in
    // the release and restore below.
    Create_Collector(m_device.Get());
    // Destroys the collector on every way out, including the early return of a failed ASSERT. It
    // is declared before the node, so the mesh is gone by the time it runs.
    struct Drop_Collector {
        ~Drop_Collector() { Destroy_Collector(); }
    } drop_collector;
    Owner_Ptr<DG_Node> node;
    Blend_Object_Impl* object = Make(node, "object");
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(1u, object->Get_Meshes().size());
    const Blend_Mesh& mesh = *object->Get_Meshes()[0];
    Collect collect;
    object->Submit(m_view, collect);
    JQZ_D3D9::Recorder& recorder = m_device.Get_Recorder();
    // Names are compared across the reset because a new buffer may get the address of a released
    // one, which would make the pointers look equal.
    std::string vertices[3], indices[3];
    for (u32 i = 0; i < 3; ++i) {
        vertices[i] = recorder.Name_Of(mesh.m_buffers->Get_Vertex_Buffer(i));
        indices[i] = recorder.Name_Of(mesh.m_buffers->Get_Index_Buffer(i));
    }

    recorder.Set_Device_Lost(true);
    recorder.Set_Device_Lost(false);
    // Direct3D 9 refuses a Reset while default-pool resources are alive, so the release has to
    // come first. Buffers can be made again only once Reset has succeeded.
    g_D3D9ResourceCollector->Release_For_Reset();
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.Windowed = TRUE;
    ASSERT_EQ(D3D_OK, m_device.Get()->Reset(&pp)) << "no default-pool buffer of the mesh may outlive the reset: "
                                                  << recorder.Calls_Named("Reset").back();
    EXPECT_EQ(0u, g_D3D9ResourceCollector->Restore_After_Reset());
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_NE(nullptr, mesh.m_buffers->Get_Vertex_Buffer(i)) << i;
        // Vertex buffers are new objects after the reset. Index buffers are in the managed pool,
        // which outlives a reset, and must be the very same ones.
        EXPECT_NE(vertices[i], recorder.Name_Of(mesh.m_buffers->Get_Vertex_Buffer(i))) << i;
        EXPECT_EQ(indices[i], recorder.Name_Of(mesh.m_buffers->Get_Index_Buffer(i))) << i << ": managed, kept";
    }
    EXPECT_EQ(mesh.m_buffers->Get_Vertex_Buffer(0), mesh.m_buffers->Get_Geometry().m_streams[0].buffer.Get())
        << "the geometry draws from the new buffer of the pair it drew from";

    // The next write fills the current pair, which the mesh then draws.
    const float weights[2] = {0.0f, 1.0f};
    object->Set_Weights(weights, weights + 2);
    object->Submit(m_view, collect);
    EXPECT_EQ(mesh.m_buffers->Get_Vertex_Buffer(1), mesh.m_buffers->Get_Geometry().m_streams[0].buffer.Get());
    EXPECT_EQ((std::vector<float>{9, 0, 0}), Drawn_Position(mesh, 1));
}

// Nine weighted entries: the first eight in entry order are blended, the ninth is dropped with
// one log line.
TEST(Blend_Mesh_Limit, Only_Eight_Weighted_Entries_Are_Blended)
{
    Scratch_Dir dir;
    // The smallest set of blocks a Blend_Mesh can be built from: one vertex of 48 zero bytes and
    // nine blend entries that share the zeros at label z for everything but the position.
    std::string text = R"(block mesh MESH
  zero 16
  link geometry
  zero 44
block geometry MGEO
  u32 4 0 48 0
  zero 24
  link vertices
  zero 44
block vertices VDAT
  zero 48
)" + Blend_Block_Head("0 1 2 3 4 5 6 7 8") + Blend_Block_Lists(9, "1", "z", "z");
    // Entry i sits at x = i, so the blended x tells which entries took part.
    for (int i = 0; i < 9; ++i)
        text += "  label p" + std::to_string(i) + "\n  f32 " + std::to_string(i) + " 0 0\n";
    text += "  label z\n  zero 16\n";

    Test_Device::Recording_Device device;
    ASSERT_EQ(D3D_OK, device.Create());

    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9};
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(text, packed));
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    Loader_Scene_Stream stream(loader, packed);
    Resource_Handle mesh, blend;
    stream.Get_Typed_Block(mesh, loader.Id("mesh"), Block_Tag("MESH"));
    stream.Get_Typed_Block(blend, loader.Id("blend"), Block_Tag("BLND"));
    Blend_Mesh blended(stream, mesh, blend);
    ASSERT_TRUE(blended.Is_Valid());
    // Weights are written straight into the mesh, with no blend object in between. Entry 0 gets
    // 0.2 and the other eight 0.1 each, which adds up to 1.
    blended.m_weights.assign(9, 0.1f);
    blended.m_weights[0] = 0.2f;
    blended.Blend();
    // 0.1 * 28 = 2.8. Entry 8 would have added 0.8, and entry 0 adds nothing as its x is 0. The
    // weights that remain sum to 0.9 and are not scaled back up to 1.
    EXPECT_FLOAT_EQ(0.1f * (1 + 2 + 3 + 4 + 5 + 6 + 7), blended.m_vertices[0].position[0]);
    u32 dropped = 0;
    // Adds 1 for each matching line, so a message repeated for every vertex or entry would be
    // noticed.
    for (const std::string& line : log->Texts())
        dropped += line.find("Failing blend anim, too many weighted targets.") != std::string::npos;
    EXPECT_EQ(1u, dropped);
}
