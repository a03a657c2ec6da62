// An instanced draw through the scene draw routine on the OpenGL device, read back pixel by pixel.
#include "GL_Fixture.h"
#include "Render_Test_Support.h"

#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Draw_Sorted_Objects.h"

namespace {

using namespace Render_Test;
using namespace JQZ_D3D9_Test;

class GL_Draw_Test : public GL_Test {
protected:
    void SetUp() override
    {
        GL_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
    }
    void TearDown() override
    {
        Set_Global_D3D9_Device(nullptr);
        GL_Test::TearDown();
    }
    Mapping_Scope m_mapping;
};

// The object's colour comes from its own parameter block (CUSTOM_COLOR, per object).
const char g_effect[] = R"(effect 1
param float4 TINT : CUSTOM_COLOR
pass 0
state ZEnable false
state CullMode None
vertex
in vec4 POSITION0;
in vec4 TEXCOORD1;
void main() { gl_Position = vec4(POSITION0.xy + TEXCOORD1.xy, 0.5, 1.0); }
end
fragment
void main() { COLOR0 = TINT; }
end
)";

TEST_F(GL_Draw_Test, Four_Instances_Of_A_Quad_Then_A_Plain_Quad_In_One_Effect_Run)
{
    Test_Mesh instanced;
    instanced.Set_Effect(Make_Effect(g_effect));
    instanced.shader.effect->AddRef(); // the fixture releases the reference Make_Effect kept
    // An 8 x 8 pixel quad at the top-left corner, moved per instance by 16 pixels right and down.
    const float corners[] = {-1, 1, -0.75f, 1, -1, 0.75f, -0.75f, 0.75f};
    const float offsets[] = {0, 0, 0.5f, 0, 0, -0.5f, 0.5f, -0.5f};
    IDirect3DVertexDeclaration9* declaration =
        Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                          {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                          D3DDECL_END()});
    Geometry_Data_DX9& geometry = instanced.geometry;
    geometry.Set_Declaration(declaration, 1);
    geometry.m_indices.Reset(Make_Indices({0, 1, 2, 2, 1, 3}));
    geometry.m_streams.Resize(2);
    geometry.m_streams[0] = {{}, 8, 0, D3DSTREAMSOURCE_INDEXEDDATA | 4};
    geometry.m_streams[0].buffer.Reset(Make_Vertices(corners, sizeof(corners)));
    geometry.m_streams[1] = {{}, 8, 0, D3DSTREAMSOURCE_INSTANCEDATA | 1};
    geometry.m_streams[1].buffer.Reset(Make_Vertices(offsets, sizeof(offsets)));
    geometry.m_vertex_count = 4;
    geometry.m_primitive_count = 2;

    // A quad without instancing whose corners come from stream 1 alone: drawn once only when the
    // instanced draw's dividers are gone (as instance data every vertex would share one corner).
    Geometry_Data_DX9 plain;
    Mesh_Draw_Data plain_draw = {&instanced.shader, &plain, nullptr, 0};
    const float origin[8] = {};
    const float moved[] = {0.25f, -0.25f, 0.5f, -0.25f, 0.25f, -0.5f, 0.5f, -0.5f};
    plain.Set_Declaration(declaration, 1);
    plain.m_indices = geometry.m_indices;
    plain.m_streams.Resize(2);
    plain.m_streams[0] = {{}, 8, 0, 0};
    plain.m_streams[0].buffer.Reset(Make_Vertices(origin, sizeof(origin)));
    plain.m_streams[1] = {{}, 8, 0, 0};
    plain.m_streams[1].buffer.Reset(Make_Vertices(moved, sizeof(moved)));
    plain.m_vertex_count = 4;
    plain.m_primitive_count = 2;

    const Mtx44 world = Mtx44::Identity();
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    Tridex_Object squares, single;
    instanced.Bind(squares, &world);
    squares.m_first_color = red;
    instanced.Bind(single, &world);
    single.m_draw_data = &plain_draw;
    single.m_first_color = green;

    Sort_Entry entries[2] = {{0.0f, &squares}, {0.0f, &single}};
    Sort_Entry* list[2] = {&entries[0], &entries[1]};
    const View_Setup view(Mtx44::Identity(), Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f);
    Draw_Sorted_Objects(view, list, list + 2, false, 15);

    const std::vector<D3DCOLOR> pixels = Read(m_target);
    auto at = [&](UINT x, UINT y) { return pixels[y * k_size + x]; };
    for (UINT y : {4u, 20u})
        for (UINT x : {4u, 20u})
            EXPECT_TRUE(Near(0xFFFF0000, at(x, y))) << x << ", " << y << ": " << std::hex << at(x, y);
    EXPECT_TRUE(Near(0xFF00FF00, at(44, 44))) << std::hex << at(44, 44);
    for (auto [x, y] : {std::pair<UINT, UINT>{12, 4}, {4, 12}, {28, 28}, {60, 4}, {36, 36}})
        EXPECT_EQ(0xFF000000u, at(x, y)) << x << ", " << y;
    // Square edges: the first instance covers pixels 0 to 7.
    EXPECT_TRUE(Near(0xFFFF0000, at(7, 7)));
    EXPECT_EQ(0xFF000000u, at(8, 8));
    Unbind();
}

} // namespace
