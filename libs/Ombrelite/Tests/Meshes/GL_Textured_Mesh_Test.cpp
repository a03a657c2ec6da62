// A textured mesh made of packed blocks (vertices, indices, mesh, effect, texture, material),
// loaded through the streamer onto the OpenGL device, drawn and read back.
#include "GL_Fixture.h"
#include "Mesh_Test_Support.h"
#include "Test_DDS.h"

#include "Render/Effect_Passes.h"
#include "Render/Mesh_Draw_Data.h"
#include "Scenery/Tridex_Object.h"

using namespace Mesh_Test;

namespace {

// Publishes the base fixture's device as the process-wide one, because the stream loader and the
// device holder take no device argument and reach it through that global.
class GL_Mesh_Test : public JQZ_D3D9_Test::GL_Test {
protected:
    void SetUp() override
    {
        // Base set-up comes first: m_device belongs to the base fixture and has to exist before it
        // is published.
        GL_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
    }
    void TearDown() override
    {
        // The global pointer is withdrawn while the base fixture still has its device, so nothing
        // can reach a released one through it.
        Set_Global_D3D9_Device(nullptr);
        GL_Test::TearDown();
    }
};

// Positions go straight to clip space without any matrix, and point sampling with clamping keeps
// neighbouring texels from blending, so a pixel can be compared with one exact colour.
const char k_textured_mesh_effect[] = R"(effect 1
param texture DIFFUSE : DIFFUSE_MAP
pass 0
state ZEnable false
state CullMode None
sampler s_diffuse DIFFUSE MinFilter=Point MagFilter=Point AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = vec4(POSITION0.xy, 0.5, 1.0); v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main() { COLOR0 = texture(s_diffuse, v_uv); }
end
)";

// A quad over the whole target, positions and texture coordinates interleaved (16 bytes).
const char k_quad[] = R"(block mesh MGEO
  u32 4 2 16 4
  pointer elements
  pointer elements_end
  zero 16
  link vertices
  link indices
  zero 40
  label elements
  u32 0 0 1 0 0 0
  u32 0 8 1 0 5 0
  u32 255 0 17 0 0 0
  label elements_end
block vertices VDAT
  f32 -1 1 0 0   1 1 1 0   -1 -1 0 1   1 -1 1 1
block indices IDAT
  u16 0 1 2 2 1 3
block material "MAT "
  zero 36
  link shader
  u32 1 2
)";

} // namespace

TEST_F(GL_Mesh_Test, Streamed_Textured_Quad_Shows_Its_Four_Texels)
{
    // Declared before the loader so that the working directory holding stream.dat outlasts it.
    const Scratch_Dir scratch;
    ASSERT_TRUE(scratch.Is_Made());

    // Texels red, green (top row), blue, white (bottom row); A8R8G8B8 is stored B, G, R, A.
    const std::vector<unsigned char> texels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    // The material in k_quad links to a block called "shader", which only this appended text
    // defines, so the two names must agree.
    const std::string text = std::string(k_quad) + Shader_Block("shader", 3, k_textured_mesh_effect) + "block texture \"TEX \"\n" +
                             Hex_Directive(JQZ_D3D9_Test::Make_DDS(2, 2, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, texels));
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(JQZ_Packer::Pack_Description(text, ".", packed)) << packed.m_error;
    {
        // The scope closes the stream, which flushes the bytes before the loader opens the file.
        std::ofstream file("stream.dat", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(packed.m_file.data()), std::streamsize(packed.m_file.size()));
    }
    {
        // The loader's scope ends inside the test body, so its blocks go while the global device
        // is still set.
        Stream_Loader loader;
        ASSERT_TRUE(loader.Load(packed));
        // Load also returns true when a block was refused, so each one is checked before its
        // object is used.
        for (const char* name : {"mesh", "vertices", "indices", "material", "shader", "texture"})
            ASSERT_TRUE(loader.Ready(name)) << name;
        Shader_Record* shader = loader.Object<Shader_Record>("shader");
        // The block's object is a place holding the interface pointer, hence the extra
        // dereference.
        IDirect3DBaseTexture9* texture = *loader.Object<IDirect3DBaseTexture9*>("texture");
        ASSERT_NE(nullptr, loader.Object<Material_Data>("material")->parameters);
        D3DXHANDLE diffuse = shader->effect->GetParameterBySemantic(nullptr, "DIFFUSE_MAP");
        ASSERT_NE(nullptr, diffuse);
        shader->effect->SetValue(diffuse, &texture, sizeof(texture));

        Mesh_Draw_Data draw;
        draw.shader = shader;
        draw.geometry = loader.Object<Geometry_Data_DX9>("mesh");
        Tridex_Object object;
        object.m_draw_data = &draw;
        ASSERT_EQ(1u, Begin_Effect(*shader));
        Begin_Pass(0);
        Draw_Geometry(Get_Device_Holder(), object);
        End_Pass();
        End_Effect(Get_Device_Holder());
        shader->effect->SetValue(diffuse, nullptr, 0);

        EXPECT_EQ(0xFFFF0000u, Pixel(10, 10)) << std::hex << Pixel(10, 10);
        EXPECT_EQ(0xFF00FF00u, Pixel(50, 10)) << std::hex << Pixel(50, 10);
        // The vertices at y = -1 carry v = 1, so the lower left shows the third texel: bytes 255,
        // 0, 0, 255 read as 0xFF0000FF.
        EXPECT_EQ(0xFF0000FFu, Pixel(10, 50)) << std::hex << Pixel(10, 50);
        EXPECT_EQ(0xFFFFFFFFu, Pixel(50, 50)) << std::hex << Pixel(50, 50);
    }
}
