// Effect passes and geometry draws on the recording device: the calls each draw makes and skips.
#include "Render_Test_Support.h"

#include "D3D9/recording/Recording_Direct3D.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Effect_Passes.h"

namespace {

using namespace Render_Test;

// Gives each test a fresh recording device, one effect with two passes and one mesh of a single
// triangle. Tests compare the text of the recorded calls, so the order and number of device calls
// matter here, not pixels.
class Effect_Passes_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.Windowed = TRUE;
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device));
        // The drawing code finds its device through this global, so it is set before the tests ask
        // for the holder and taken back before the device is released.
        Set_Global_D3D9_Device(m_device);
        m_mesh.Set_Effect(Make_Effect(m_device, Effect_Text("param float4x4 M : TRANSFORMATION\n", 2)));
        Make_Geometry(m_mesh.geometry, 6, 2);
        m_mesh.Bind(m_object, &m_world);
        // Drops the calls made by the setup, so a test sees what its own draws record.
        m_recorder.Clear_Calls();
    }
    void TearDown() override
    {
        // The mesh holds buffers, a declaration and an effect of the device, so it has to go
        // first. The check at the end then finds any object that still has a reference. m_mesh
        // refers to the freed mesh from here on.
        m_mesh_holder.reset();
        Set_Global_D3D9_Device(nullptr);
        m_device->Release();
        m_d3d->Release();
        EXPECT_TRUE(m_recorder.Live_Objects().empty()) << m_recorder.Live_Objects().front();
    }

    // Indexed triangles over a three-vertex stream; vertices and indices as the draw needs.
    void Make_Geometry(Geometry_Data_DX9& geometry, u32 indices, u32 declaration_id)
    {
        // Nothing is rasterized, so the index values do not matter and are all zero; their number
        // does, as it decides how many index sets fit.
        const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        IDirect3DVertexBuffer9* vertices = Make_Vertex_Buffer(m_device, positions, sizeof(positions));
        IDirect3DIndexBuffer9* index_buffer = Make_Index_Buffer(m_device, std::vector<unsigned short>(indices, 0));
        IDirect3DVertexDeclaration9* declaration = Make_Declaration(
            m_device, {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()});
        geometry.Set_Declaration(declaration, declaration_id);
        geometry.m_indices.Reset(index_buffer);
        geometry.m_streams.Resize(1);
        geometry.m_streams[0].buffer.Reset(vertices);
        // Three floats of 4 bytes.
        geometry.m_streams[0].stride = 12;
        geometry.m_vertex_count = 3;
        geometry.m_primitive_count = 1;
        // These give up the references from creation. The geometry keeps its own, so the objects
        // live as long as it does.
        declaration->Release();
        index_buffer->Release();
        vertices->Release();
    }
    std::string Name(const void* object) { return m_recorder.Name_Of(object); }
    std::vector<std::string> Calls_Named(const char* method) { return m_recorder.Calls_Named(method); }

    JQZ_D3D9::Recorder m_recorder;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    Mapping_Scope m_mapping;
    // Held by pointer so that TearDown can destroy it before the device; a plain member would live
    // until the fixture itself is destroyed.
    std::unique_ptr<Test_Mesh> m_mesh_holder = std::make_unique<Test_Mesh>();
    Test_Mesh& m_mesh = *m_mesh_holder;
    // Bound to the object by address, so a test can move the object by assigning here after the
    // setup.
    Mtx44 m_world = Mtx44::Identity();
    Tridex_Object m_object;
};

TEST_F(Effect_Passes_Test, A_Declaration_Is_Set_Once_Per_Effect_Unless_It_Changes)
{
    Device_Holder& device = Get_Device_Holder();
    ASSERT_EQ(m_device, device.Get());
    const std::string fx = Name(m_mesh.shader.effect);
    EXPECT_EQ(2u, Begin_Effect(m_mesh.shader));
    Begin_Pass(0);
    // Both draws use the same declaration, so the second one must leave it out.
    Draw_Geometry(device, m_object);
    Draw_Geometry(device, m_object);
    End_Pass();
    End_Effect(device);
    EXPECT_EQ(1u, Calls_Named("SetVertexDeclaration").size());

    // A new effect sets it again though the id is the same.
    m_recorder.Clear_Calls();
    Begin_Effect(m_mesh.shader);
    Begin_Pass(1);
    Draw_Geometry(device, m_object);
    End_Pass();
    End_Effect(device);
    const std::string vb = Name(m_mesh.geometry.m_streams[0].buffer.Get());
    // The full sequence of one draw. Changes are committed once as the pass begins and again right
    // before the draw call, after the buffers are set; parameters set for the object would
    // otherwise not reach the device.
    const std::vector<std::string> expected = {
        fx + ".Begin(0x0)",
        fx + ".BeginPass(1)",
        fx + ".CommitChanges()",
        "SetIndices(" + Name(m_mesh.geometry.m_indices.Get()) + ")",
        "SetVertexDeclaration(" + Name(m_mesh.geometry.m_declaration) + ")",
        "SetStreamSource(0, " + vb + ", 0, 12)",
        fx + ".CommitChanges()",
        "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)",
        fx + ".EndPass()",
        fx + ".End()",
    };
    std::vector<std::string> calls = m_recorder.Calls();
    // 10 expected calls, then 16 texture stages and 4 streams unbound by the end of the effect.
    ASSERT_EQ(expected.size() + 16 + 4, calls.size());
    EXPECT_EQ(expected, std::vector<std::string>(calls.begin(), calls.begin() + expected.size()));
    // The effect's end unbinds every texture stage and the first four streams.
    EXPECT_EQ("SetTexture(15, null)", calls[expected.size() + 15]);
    EXPECT_EQ("SetStreamSource(3, null, 0, 4)", calls.back());

    // A different declaration within one effect is set.
    Geometry_Data_DX9 other;
    // Id 7 instead of 2, which makes this a different declaration although its layout is the same.
    Make_Geometry(other, 3, 7);
    Mesh_Draw_Data other_draw = {&m_mesh.shader, &other, nullptr, 0};
    Tridex_Object second;
    second.m_draw_data = &other_draw;
    m_recorder.Clear_Calls();
    Begin_Effect(m_mesh.shader);
    Begin_Pass(0);
    Draw_Geometry(device, m_object);
    Draw_Geometry(device, second);
    Draw_Geometry(device, second);
    End_Pass();
    End_Effect(device);
    // Three draws, two sets: one for id 2, one for id 7, and none for the repeated id 7.
    EXPECT_EQ(2u, Calls_Named("SetVertexDeclaration").size());
}

TEST_F(Effect_Passes_Test, Geometry_Without_Primitives_Or_Geometry_Makes_No_Call)
{
    Device_Holder& device = Get_Device_Holder();
    Begin_Effect(m_mesh.shader);
    Begin_Pass(0);
    // Cleared after the pass has begun, so that the calls of Begin_Effect and Begin_Pass do not
    // count and any call left comes from the two draws.
    m_recorder.Clear_Calls();
    m_mesh.geometry.m_primitive_count = 0;
    Draw_Geometry(device, m_object);
    Tridex_Object bare;
    Draw_Geometry(device, bare);
    EXPECT_TRUE(m_recorder.Calls().empty()) << m_recorder.Calls().front();
    End_Pass();
    End_Effect(device);
}

TEST_F(Effect_Passes_Test, Direction_Sorted_Geometry_Draws_The_Index_Set_Facing_The_Camera)
{
    Device_Holder& device = Get_Device_Holder();
    Geometry_Data_DX9& geometry = m_mesh.geometry;
    geometry.m_direction_sorted = true;
    // The 6 indices form two sets of 3, so set 1 starts at index 3. That is the fifth number of
    // the draw call.
    geometry.m_indices_per_direction = 3;
    // The object at (5, 0, 0) unrotated; a camera at a smaller x (the x offset dominates) sees set 1,
    // one at a larger x set 0.
    m_world = JQZ_ORVO::Mtx44_Translation({5, 0, 0});
    const struct {
        float camera_x;
        const char* draw;
    } cases[] = {{-20, "DrawIndexedPrimitive(4, 0, 0, 3, 3, 1)"}, {30, "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)"}};
    for (const auto& c : cases) {
        // At camera x -20 the offset from the object is (-25, 1, 2), at 30 it is (25, 1, 2). x is
        // the largest part both times, and its sign picks the set.
        const View_Setup view(JQZ_ORVO::Mtx44_Translation({c.camera_x, 1, 2}), Mtx44::Identity(), 1.0f, 1.0f, 10.0f,
                              1.0f);
        m_object.m_view = &view;
        m_recorder.Clear_Calls();
        Begin_Effect(m_mesh.shader);
        Begin_Pass(0);
        Draw_Geometry(device, m_object);
        End_Pass();
        End_Effect(device);
        EXPECT_EQ(std::vector<std::string>{c.draw}, Calls_Named("DrawIndexedPrimitive")) << c.camera_x;
        // The view ends with this round of the loop, so the object must not keep pointing to it.
        m_object.m_view = nullptr;
    }
}

TEST_F(Effect_Passes_Test, Instanced_Streams_Get_Their_Dividers_And_Lose_Them_After_The_Draw)
{
    Device_Holder& device = Get_Device_Holder();
    const float offsets[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    IDirect3DVertexBuffer9* instances = Make_Vertex_Buffer(m_device, offsets, sizeof(offsets));
    m_mesh.geometry.m_streams.Resize(2);
    // The mesh is drawn four times, and stream 1 moves on by one entry of two floats per instance.
    // The flag and the number share one value: 0x40000000 | 4 and 0x80000000 | 1.
    m_mesh.geometry.m_streams[0].frequency = D3DSTREAMSOURCE_INDEXEDDATA | 4;
    m_mesh.geometry.m_streams[1].buffer.Reset(instances);
    m_mesh.geometry.m_streams[1].stride = 8;
    m_mesh.geometry.m_streams[1].frequency = D3DSTREAMSOURCE_INSTANCEDATA | 1;
    instances->Release();

    Begin_Effect(m_mesh.shader);
    Begin_Pass(0);
    Draw_Geometry(device, m_object);
    EXPECT_EQ((std::vector<std::string>{"SetStreamSourceFreq(0, 0x40000004)", "SetStreamSourceFreq(1, 0x80000001)",
                                        "SetStreamSourceFreq(0, 0x1)", "SetStreamSourceFreq(1, 0x1)"}),
              Calls_Named("SetStreamSourceFreq"));
    // Dividers are device state and would stay on for later draws, which would then be instanced
    // too. Both streams must be back at 1.
    EXPECT_EQ(1u, m_recorder.Stream_Frequency(0));
    EXPECT_EQ(1u, m_recorder.Stream_Frequency(1));
    // Without dividers no frequency is touched.
    m_mesh.geometry.m_streams.Resize(1);
    // Zero marks a stream without a divider. This draw must not even write the default of 1, which
    // would be a wasted call for ordinary geometry.
    m_mesh.geometry.m_streams[0].frequency = 0;
    m_recorder.Clear_Calls();
    Draw_Geometry(device, m_object);
    EXPECT_TRUE(Calls_Named("SetStreamSourceFreq").empty());
    End_Pass();
    End_Effect(device);
}

TEST_F(Effect_Passes_Test, Plain_Geometry_Draws_From_Its_Start_Vertex)
{
    Device_Holder& device = Get_Device_Holder();
    // Having no index buffer is what selects the plain draw.
    m_mesh.geometry.m_indices.Release();
    m_mesh.geometry.m_primitive_type = D3DPT_POINTLIST;
    m_mesh.geometry.m_primitive_count = 2;
    m_mesh.geometry.m_base_vertex = 1;
    Begin_Effect(m_mesh.shader);
    Begin_Pass(0);
    m_recorder.Clear_Calls();
    Draw_Geometry(device, m_object);
    EXPECT_TRUE(Calls_Named("SetIndices").empty());
    // Type 1 is the point list. Starting at vertex 1, two points use vertices 1 and 2, the last of
    // the three in the buffer.
    EXPECT_EQ(std::vector<std::string>{"DrawPrimitive(1, 1, 2)"}, Calls_Named("DrawPrimitive"));
    End_Pass();
    End_Effect(device);
}

} // namespace
