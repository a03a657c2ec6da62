// A text drawn on the OpenGL device: a packed font, its texture and the text effect, written
// through a font writer, drawn and read back.
#include "Engine_Effect.h"
#include "Font_Test_Support.h"
#include "GL_Scene_Test.h"
#include "Test_DDS.h"

#include "Render/Effect_Passes.h"
#include "Render/Font_Object.h"
#include "Render/Genmesh_Font_Writer.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/View_Setup.h"

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;

namespace {

/// A 4 x 4 texture of four 2 x 2 quarters: red, green (top), blue, white (bottom); stored B, G, R, A.
std::string Texture_Block()
{
    const unsigned char quarters[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
    std::vector<unsigned char> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.insert(texels.end(), quarters[(y / 2) * 2 + x / 2], quarters[(y / 2) * 2 + x / 2] + 4);
    return "block texture \"TEX \"\n" + Hex_Directive(JQZ_D3D9_Test::Make_DDS(4, 4, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, texels));
}

class GL_Font_Test : public GL_Scene_Test {
protected:

    const View_Setup m_view{JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f};
};

bool Near(u32 expected, u32 actual) { return actual + 3 >= expected && actual <= expected + 3; }

} // namespace

TEST_F(GL_Font_Test, Text_Is_Drawn_From_Its_Glyphs_In_Its_Colour)
{
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    const std::string text = Font_Test::Font_Block("font", Font_Test::Standard_Glyphs(), "shader", "material") +
                             Shader_Block("shader", 2, Engine_Effect("Text.fx")) +
                             Material_Block(0) +
                             Texture_Block();
    ASSERT_TRUE(dir.Pack(text, packed));
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    for (const char* name : {"font", "shader", "material", "texture"})
        ASSERT_TRUE(loader.Ready(name)) << name;
    Resource_Handle font;
    JQZ_Streamer_Nov_2004::Get_Typed_Block(loader.Get_Streamer(), font, loader.Id("font"), 0);

    Owner_Ptr<Font_Object> writer;
    m_world.Get_Minidex().Create_Font_Writer(writer, font, loader.Object<Font_Record>("font"), 16, 3);
    ASSERT_NE(nullptr, writer.Get());
    // Font units at scale 0.05 in clip space (32 pixels a unit, y up): "AB" from x -0.9 on the
    // line at y -0.05 puts "A" (red quarter) over pixels x 5 to 20, y 14 to 33 and "B" (green
    // quarter) over x 19 to 32, y 18 to 36; a half transparent "A" lower down blends over black.
    const float white[4] = {1, 1, 1, 1}, half[4] = {1, 1, 1, 0.5f};
    {
        Font_Text_Lock lock = writer->Begin_Text();
        lock.Clear();
        lock.Write_Text("AB", {-0.9f, 0}, {0.05f, 0.05f}, white, 0, 0, 999999, 1, 0, nullptr);
        lock.Write_Text("A", {0.3f, -0.3f}, {0.05f, 0.05f}, half, 0, 0, 999999, 1, 0, nullptr);
        lock.Unlock();
    }

    auto* mesh = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(static_cast<Genmesh_Font_Writer*>(writer.Get())->Get_Mesh());
    ASSERT_NE(nullptr, mesh);
    Collect collect;
    mesh->Submit(m_view, collect);
    ASSERT_EQ(1u, collect.objects.size());
    Tridex_Object& object = *collect.objects[0];
    Shader_Record* shader = object.m_draw_data->shader;
    ASSERT_NE(nullptr, shader);
    D3DXHANDLE transform = shader->effect->GetParameterBySemantic(nullptr, "TRANSFORMATION");
    D3DXHANDLE diffuse = shader->effect->GetParameterBySemantic(nullptr, "DIFFUSE_MAP");
    ASSERT_NE(nullptr, transform);
    ASSERT_NE(nullptr, diffuse);
    IDirect3DBaseTexture9* texture = *loader.Object<IDirect3DBaseTexture9*>("texture");
    shader->effect->SetValue(diffuse, &texture, sizeof(texture));
    const JQZ_ORVO::Mtx44 identity = JQZ_ORVO::Mtx44::Identity();
    shader->effect->SetValue(transform, &identity, sizeof(identity));

    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(1u, Begin_Effect(*shader));
    Begin_Pass(0);
    Draw_Geometry(Get_Device_Holder(), object);
    End_Pass();
    End_Effect(Get_Device_Holder());
    shader->effect->SetValue(diffuse, nullptr, 0);

    EXPECT_EQ(0xFFFF0000u, Pixel(12, 24)) << std::hex << Pixel(12, 24);
    EXPECT_EQ(0xFF00FF00u, Pixel(27, 30)) << std::hex << Pixel(27, 30);
    EXPECT_EQ(0xFF000000u, Pixel(12, 40)) << std::hex << Pixel(12, 40);
    EXPECT_EQ(0xFF000000u, Pixel(40, 8)) << std::hex << Pixel(40, 8);
    // The half transparent "A": x 0.35 to 0.75, y -0.35 to 0.25 (pixels 43 to 56, 24 to 43).
    const u32 blended = Pixel(50, 34);
    EXPECT_TRUE(Near(128, (blended >> 16) & 0xFF)) << std::hex << blended;
    EXPECT_EQ(0u, blended & 0xFFFF) << std::hex << blended;

    // Cleared: the mesh is hidden and hands nothing over.
    {
        Font_Text_Lock lock = writer->Begin_Text();
        lock.Clear();
        lock.Unlock();
    }
    collect.objects.clear();
    mesh->Submit(m_view, collect);
    EXPECT_TRUE(collect.objects.empty());
}
