// A scene of packed blocks (generated-mesh table, mesh, material, the engine's vertex-colour
// effect) drawn by the game renderer through views with viewports, clears and an orthographic
// camera, read back pixel by pixel.
#include "GL_Scene_Test.h"
#include "View_GL_Support.h"

#include "Engine/Camera_Provider.h"
#include "Render/Game_Renderer.h"
#include "Render/Mesh_Batch.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Tridex_View_Impl.h"
#include "Render_Test_Support.h"
#include "Scenery/Generated_Mesh.h"

namespace {

using namespace View_GL_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;

// The table's entry 9 names the mesh; its material draws with the shader in render slot 4.
const std::string k_scene = Generated_Mesh_Table(9) + R"(block mesh MESH
  u32 0 0 0
  link material
  u32 0 0x1234
)" + Material_Block(4);

/// An orthographic camera (half height 2, depth 0 to 10) that the test moves along x.
class Ortho_Camera final : public Camera_Provider {
public:
    Ortho_Camera() { Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id()); }
    void Update_Time(float) override {}
    void Get_Camera_Transform(Mtx44& out) const override
    {
        out = Mtx44::Identity();
        out.At(3, 0) = m_x;
    }
    float Get_Field_Of_View() const override { return 1.0f; }
    float Get_Value() const override { return 1.0f; }
    float Get_Far() const override { return 10.0f; }
    float Get_Near() const override { return 0.0f; }
    void Get_Extent(float& x, float& y) const override { x = 1.0f, y = 2.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }
    void Handle(Weak_Handle<Camera_Provider>& out) { Attach(out); }
    float m_x = 0.0f;
};

class GL_View_Test : public Mesh_Test::GL_Scene_Test {};

} // namespace

TEST_F(GL_View_Test, Packed_Scene_Drawn_Through_Two_Views_Lands_Where_The_Camera_Puts_It)
{
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(k_scene + Shader_Block("shader", 1, Engine_Effect("Vertex_Color_Mesh.fx")), packed));
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    ASSERT_TRUE(loader.Ready("shader"));
    ASSERT_TRUE(loader.Ready("material"));

    Render_Slot_Settings slots(20, false);
    Owner_Ptr<Game_Renderer> renderer;
    Create_Game_Renderer(renderer, &slots);
    {
        // A red quad from (0, 0) to (1, 2) in the world.
        Generated_Mesh_Desc desc;
        desc.streamer = &loader.Get_Streamer();
        desc.table_block_id = loader.Id("table");
        desc.key = 9;
        desc.vertex_count = 4;
        desc.primitive_type = Generated_Triangle_Strip;
        desc.vertex_format = Generated_Compact_Format;
        Owner_Ptr<DG_Node> node;
        m_world.Get_Minidex().Create_Generated_Mesh(node, desc);
        auto* mesh = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(node.Get());
        ASSERT_NE(nullptr, mesh);
        ASSERT_NE(nullptr, mesh->Get_Object());
        {
            Generated_Mesh_Lock lock(mesh);
            const float corners[4][2] = {{0, 2}, {0, 0}, {1, 2}, {1, 0}};
            for (u32 i = 0; i < 4; ++i) {
                lock.Set_Position(i, {corners[i][0], corners[i][1], 5});
                lock.Set_Color(i, 1, 0, 0, 1);
            }
            lock.Set_Vertex_Range(0, 4);
        }

        Render_Test::Surface_Target target(m_device, 64, 64);
        Weak_Handle<Render_Target> target_handle;
        target.Handle(target_handle);

        // The back view covers the target in blue and shows nothing; the front view covers the
        // right half in green and shows the scene through the camera.
        Owner_Ptr<Tridex_View> back, front;
        Create_Tridex_View(back, Get_Component_Id_Registry().New_Id());
        Create_Tridex_View(front, Get_Component_Id_Registry().New_Id());
        back->Set_Clear_Color_Enabled(true);
        back->Set_Clear_Color(1, 0, 0, 1);
        front->Set_Viewport(0, -1, 1, 1);
        front->Set_Clear_Color_Enabled(true);
        front->Set_Clear_Color(0, 1, 0, 1);
        Weak_Handle<Minidex> scene;
        Find_Minidex_Handle(m_world.Get_Minidex().Get_Id(), scene);
        front->Set_Scene(scene);
        Ortho_Camera camera;
        Weak_Handle<Camera_Provider> camera_handle;
        camera.Handle(camera_handle);
        front->Set_Camera(camera_handle);

        auto* sequencer = static_cast<Sequence_Renderer*>(renderer.Get());
        Ref_Ptr<Render_Sequence> sequence = sequencer->Create_Render_Sequence();
        Weak_Handle<Tridex_View> back_handle, front_handle;
        back->Attach(back_handle);
        front->Attach(front_handle);
        sequence->Set_Render_Target(0, target_handle).Add_View(back_handle).Add_View(front_handle);
        sequencer->Set_Render_Sequence(sequence);

        struct Probe {
            UINT x, y;
            D3DCOLOR color;
        };
        const D3DCOLOR blue = 0xFF0000FF, green = 0xFF00FF00, red = 0xFFFF0000;
        // The front viewport spans x -1..1 of the world over pixels 32..63 and y 2..-2 over rows 0..63.
        struct Frame {
            float camera_x;
            std::vector<Probe> probes;
        };
        const Frame frames[] = {
            {0.0f, {{16, 16, blue}, {16, 48, blue}, {40, 16, green}, {56, 16, red}, {56, 48, green}}},
            // The camera moved one unit right: the quad moves half the viewport left.
            {1.0f, {{16, 16, blue}, {40, 16, red}, {56, 16, green}, {40, 48, green}}},
        };
        for (const Frame& frame : frames) {
            camera.m_x = frame.camera_x;
            renderer->Render();
            const std::vector<D3DCOLOR> pixels = Read(target.m_surface);
            for (const Probe& p : frame.probes)
                EXPECT_EQ(p.color, pixels[p.y * 64 + p.x])
                    << "camera " << frame.camera_x << " pixel " << p.x << "," << p.y << " " << std::hex
                    << pixels[p.y * 64 + p.x];
        }
        sequencer->Set_Render_Sequence(Ref_Ptr<Render_Sequence>());
        front.Reset();
        back.Reset();
    }
    renderer.Reset();
    Unbind();
}

TEST_F(GL_View_Test, Mesh_Object_Loads_Through_The_Geometry_Blocks_Mesh_Id)
{
    // The geometry block's word at byte 28 names the mesh; the mesh's material gives slot 4.
    const std::string blocks = R"(block geometry GEOM
  zero 24
  u32 1
  blockid mesh
block mesh MESH
  u32 0 0 0xDEAF
  link material
  u32 0 0
)" + Material_Block(4);
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(blocks + Shader_Block("shader", 1, Engine_Effect("Vertex_Color_Mesh.fx")), packed));
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    ASSERT_TRUE(loader.Ready("mesh"));
    Loader_Scene_Stream stream(loader, packed);

    JQZ_ORVO::Ref_Ptr<Mesh_Batch_Manager> manager = Create_Mesh_Batch_Manager(0);
    Owner_Ptr<Tridex_Object> object;
    manager->Load_Mesh_Object(object, stream, loader.Id("geometry"));
    ASSERT_TRUE(object);
    EXPECT_EQ(loader.Object<void>("mesh"), object->m_mesh.Value());
    EXPECT_EQ(4, object->m_render_slot);

    // The mesh block asked for as geometry is refused: it is not a 'GEOM' block.
    Owner_Ptr<Tridex_Object> wrong;
    manager->Load_Mesh_Object(wrong, stream, loader.Id("material"));
    EXPECT_FALSE(wrong);
}

TEST_F(GL_View_Test, Static_Mesh_Naming_Live_Geometry_Is_Drawn_With_It_And_Its_Materials_Shader)
{
    // "mesh" names the geometry at byte 16; "other" names the material there instead.
    const std::string blocks = R"(block mesh MESH
  u32 0 0 0xDEAF
  link material
  link geometry
  u32 0
block other MESH
  u32 0 0 0xDEAF
  link material
  link material
  u32 0
)" + Triangle_Geometry_Blocks(144) + Material_Block(4);
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(blocks + Shader_Block("shader", 1, Engine_Effect("Vertex_Color_Mesh.fx")), packed));
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    ASSERT_TRUE(loader.Ready("mesh"));
    ASSERT_TRUE(loader.Ready("geometry"));
    Loader_Scene_Stream stream(loader, packed);

    Resource_Handle mesh, other;
    JQZ_Streamer_Nov_2004::Get_Typed_Block(loader.Get_Streamer(), mesh, loader.Id("mesh"), 0);
    JQZ_Streamer_Nov_2004::Get_Typed_Block(loader.Get_Streamer(), other, loader.Id("other"), 0);
    const Tridex_Object drawn(stream, mesh);
    ASSERT_NE(nullptr, drawn.m_draw_data);
    EXPECT_EQ(loader.Object<void>("geometry"), static_cast<void*>(drawn.m_draw_data->geometry));
    EXPECT_EQ(loader.Object<void>("shader"), static_cast<void*>(drawn.m_draw_data->shader));
    EXPECT_EQ(4, drawn.m_render_slot);
    // Anything but live geometry leaves the object undrawn.
    const Tridex_Object undrawn(stream, other);
    EXPECT_EQ(nullptr, undrawn.m_draw_data);
    EXPECT_EQ(4, undrawn.m_render_slot);
}
