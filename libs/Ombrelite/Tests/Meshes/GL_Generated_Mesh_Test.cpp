// Generated meshes on the OpenGL device: the material from the generated-mesh table, vertices
// written through locks, uploads into alternating buffers, drawn and read back.
#include "GL_Scene_Test.h"

#include "Render/Effect_Passes.h"
#include "Scenery/Generated_Mesh.h"
#include "Engine/Component_Id_Registry.h"
#include "Scenery/Minidex.h"
#include "Scenery/View_Setup.h"
#include "Visibility/Dummy_Space_Partition.h"

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;

namespace {

const std::string k_effect = Vertex_Colour_Effect("");

// The table's entry with key 9 names a mesh record whose word 7 is the 'MESH' block id.
const std::string k_table = Generated_Mesh_Table(9) + R"(block mesh MESH
  u32 0 0 0
  link material
  u32 0 0x1234
)" + Material_Block(4);

class GL_Generated_Mesh_Test : public GL_Scene_Test {
protected:
    void Draw(Tridex_Object& object)
    {
        ASSERT_NE(nullptr, object.m_draw_data->shader);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(1u, Begin_Effect(*object.m_draw_data->shader));
        Begin_Pass(0);
        Draw_Geometry(Get_Device_Holder(), object);
        End_Pass();
        End_Effect(Get_Device_Holder());
    }

    const View_Setup m_view{JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f};
};

/// A quad from x0 to x1 over the whole height as a triangle strip, in one colour.
void Write_Quad(Tridex_Generated_Mesh& mesh, float x0, float x1, float r, float g, float b)
{
    Generated_Mesh_Lock lock(&mesh);
    const float corners[4][2] = {{x0, 1}, {x0, -1}, {x1, 1}, {x1, -1}};
    for (u32 i = 0; i < 4; ++i) {
        lock.Set_Position(i, {corners[i][0], corners[i][1], 0});
        lock.Set_Color(i, r, g, b, 1);
    }
    lock.Set_Vertex_Range(0, 4);
}

} // namespace

TEST_F(GL_Generated_Mesh_Test, Written_Twice_Through_Alternate_Buffers_And_Drawn)
{
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(k_table + Shader_Block("shader", 1, k_effect), packed));
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    ASSERT_TRUE(loader.Ready("table"));
    ASSERT_TRUE(loader.Ready("material"));

    for (u32 format : {0u, Generated_Compact_Format}) {
        Generated_Mesh_Desc desc;
        desc.streamer = &loader.Get_Streamer();
        desc.table_block_id = loader.Id("table");
        desc.key = 9;
        desc.vertex_count = 4;
        desc.primitive_type = Generated_Triangle_Strip;
        desc.vertex_format = format;
        Owner_Ptr<DG_Node> node;
        m_world.Get_Minidex().Create_Generated_Mesh(node, desc);
        auto* mesh = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(node.Get());
        ASSERT_NE(nullptr, mesh);
        Tridex_Object* object = mesh->Get_Object();
        ASSERT_NE(nullptr, object) << "the table's material was not taken";
        EXPECT_EQ(4, object->m_render_slot); // the material's slot

        Write_Quad(*mesh, -1, 0, 1, 0, 0);
        EXPECT_EQ(2u, mesh->Get_Geometry().m_primitive_count);
        IDirect3DVertexBuffer9* first = mesh->Get_Back_Buffer();
        Collect collect;
        mesh->Submit(m_view, collect);
        ASSERT_EQ(1u, collect.objects.size());
        EXPECT_EQ(first, mesh->Get_Geometry().m_streams[0].buffer.Get());
        Draw(*object);
        EXPECT_EQ(0xFFFF0000u, Pixel(10, 32)) << format;
        EXPECT_EQ(0xFF000000u, Pixel(50, 32)) << format;

        // The second write goes to the other buffer; the first one keeps the old quad.
        Write_Quad(*mesh, 0, 1, 0, 0, 1);
        mesh->Submit(m_view, collect);
        EXPECT_NE(first, mesh->Get_Geometry().m_streams[0].buffer.Get());
        EXPECT_EQ(first, mesh->Get_Back_Buffer());
        Draw(*object);
        EXPECT_EQ(0xFF000000u, Pixel(10, 32)) << format;
        EXPECT_EQ(0xFF0000FFu, Pixel(50, 32)) << format;

        // Hidden: still filed, submits nothing.
        mesh->Set_Visible(false);
        collect.objects.clear();
        mesh->Submit(m_view, collect);
        EXPECT_TRUE(collect.objects.empty());
    }
}
