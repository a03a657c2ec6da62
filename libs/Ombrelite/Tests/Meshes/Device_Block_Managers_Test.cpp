// Geometry, texture, shader and material blocks loaded through the streamer onto the recording
// device: what each record holds, and damaged blocks of each kind refused.
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "D3D9/Backend.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "Render/Effect_Passes.h"
#include "Render/Parameter_Block.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Scenery/Draw_Sorted_Objects.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/View_Setup.h"
#include "Test_DDS.h"

#include "Mem/Stream_Arena.h"

#include <algorithm>
#include <cstring>

using namespace Mesh_Test;
using JQZ_D3D9_Test::Make_DDS;

namespace {

// Runs text descriptions of blocks through the packer and a fresh Stream_Loader, then inspects the
// resulting objects, the captured log and the calls kept by the recorder. Shared strings supply a
// mesh and two effects, and small builders append meshes and materials that link to them by name.
// The earlier tests look at single records; later ones build scene objects over those records and
// send them through Draw_Sorted_Objects to see which textures and values arrive. The fixture owns
// the device and the current loader: the device must exist before a load, and the loader must go
// before the device does.
class Device_Block_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so no block is loaded without a
    // device.
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        ASSERT_EQ(D3D_OK, m_device.Create());
    }
    void TearDown() override
    {
        // Loaded buffers, textures and declarations were made on the device, so the loader drops
        // them before the device is released. The order mirrors SetUp.
        m_loader.reset();
        m_device.Release();
        Scratch_Dir_Test::TearDown();
    }
    // Packs the description, replaces the current loader and returns the new one. A second call
    // destroys the first loader, so references to it end there. A failed load is only an EXPECT,
    // because gtest's fatal assertions need a function returning void; callers check Ready()
    // before they read an object.
    Stream_Loader& Load(const std::string& description)
    {
        const JQZ_Packer::Pack_Result packed = Pack(description);
        m_loader = std::make_unique<Stream_Loader>();
        EXPECT_TRUE(m_loader->Load(packed));
        return *m_loader;
    }
    // Matches text as a substring of a captured line, so a test can name just the fixed part of a
    // message.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_log->Texts())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Test_Device::Recording_Device m_device;
    std::unique_ptr<Stream_Loader> m_loader;
};

// VIEW takes 64 bytes and CAM 16, which gives the 80-byte view group the tests expect. TINT is the
// material's parameter.
const char k_effect[] = R"(effect 1
param float4x4 VIEW : WORLD_TO_SCREEN
param float4 CAM : CAMERA_POS_WORLD
param float4 PLAIN
param float4 TINT : MATERIAL_TINT
pass 0
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; }
end
fragment
void main() { COLOR0 = TINT; }
end
)";

// A triangle list of two triangles over four vertices of 12 bytes, with two items of each kind.
const char k_mesh[] = R"(block mesh MGEO
  u32 4 2 12 4
  pointer elements
  pointer elements_end
  pointer items
  pointer items_end
  pointer words
  pointer words_end
  link vertices
  link indices
  u32 6 0
  zero 16
  u32 11 12 13 14
  label elements
  u32 0 0 2 0 0 0
  u32 255 0 17 0 0 0
  label elements_end
  label items
  fill 64 1
  fill 64 2
  label items_end
  label words
  u32 21 22
  label words_end
block vertices VDAT key=5
  f32 0 0 0  1 0 0  0 1 0  1 1 0
block indices IDAT key=6
  u16 0 1 2 2 1 3
  u8 9
)";

} // namespace

// The expected numbers follow the order of k_mesh's header: type, primitive count, stride and
// vertex count, three pointer pairs, two links, the index words and, from byte 72, the four
// values. The header is 88 bytes long, and the labelled data comes after it.
TEST_F(Device_Block_Test, Mesh_Record_Holds_Its_Buffers_Declaration_And_Values)
{
    Stream_Loader& loader = Load(k_mesh);
    ASSERT_TRUE(loader.Ready("mesh"));
    const Geometry_Data_DX9* mesh = loader.Object<Geometry_Data_DX9>("mesh");
    EXPECT_EQ(D3DPT_TRIANGLELIST, mesh->m_primitive_type);
    EXPECT_EQ(2u, mesh->m_primitive_count);
    EXPECT_EQ(4u, mesh->m_vertex_count);
    EXPECT_EQ(6u, mesh->m_indices_per_direction);
    EXPECT_FALSE(mesh->m_direction_sorted);
    EXPECT_EQ(11u, mesh->m_values[0]);
    EXPECT_EQ(14u, mesh->m_values[3]);
    ASSERT_EQ(2u, mesh->m_items.size());
    // Items are 64 bytes each, so byte 63 of item 1 is the last byte of the second fill. A wrong
    // item size or start would show here.
    EXPECT_EQ(2, mesh->m_items[1].bytes[63]);
    EXPECT_EQ((std::vector<u32>{21, 22}), mesh->m_item_words);
    // The record must hold the very buffer objects the linked blocks created, not copies with
    // equal content.
    EXPECT_EQ(loader.Object<IDirect3DVertexBuffer9>("vertices"), mesh->m_streams[0].buffer.Get());
    EXPECT_EQ(loader.Object<IDirect3DIndexBuffer9>("indices"), mesh->m_indices.Get());
    // The layout id is the minimd5 of the stored elements, end marker included.
    const u32 elements[12] = {0, 0, 2, 0, 0, 0, 255, 0, 17, 0, 0, 0};
    // The hash covers the stored form, two elements of six u32 or 48 bytes, and not the packed
    // D3DVERTEXELEMENT9 array made from it.
    EXPECT_EQ(JQZ_Core_Dec_2005::Generate_MiniMD5_Buffer(elements, sizeof(elements)), mesh->m_declaration_id);
    ASSERT_NE(nullptr, mesh->m_declaration);
    D3DVERTEXELEMENT9 converted[4];
    UINT count = 4;
    ASSERT_EQ(D3D_OK, mesh->m_declaration->GetDeclaration(converted, &count));
    // The count includes the end marker: one FLOAT3 position and the closing element on stream
    // 0xFF.
    ASSERT_EQ(2u, count);
    EXPECT_EQ(D3DDECLTYPE_FLOAT3, converted[0].Type);
    EXPECT_EQ(0xFF, converted[1].Stream);
    // The odd last byte of the index data is left out.
    D3DINDEXBUFFER_DESC desc{};
    mesh->m_indices.Get()->GetDesc(&desc);
    // IDAT holds six u16 and one u8, 13 bytes in all; 12 remain, which is the six indices of two
    // triangles.
    EXPECT_EQ(12u, desc.Size);
}

// A stored element is six u32: stream, offset, type, method, usage and usage index. Conversion
// narrows them into the Direct3D 9 struct.
TEST_F(Device_Block_Test, Stored_Vertex_Elements_Convert_And_End)
{
    // Either stream 255 or a type beyond D3DDECLTYPE_UNUSED (17), here 18, ends the list. The
    // remaining words hold leftovers such as offset 4, which must not survive: a converted end
    // marker has offset 0 and the unused type.
    const u32 end_by_stream[6] = {255, 4, 2, 1, 1, 1};
    const u32 end_by_type[6] = {0, 4, 18, 1, 1, 1};
    const u32 colour[6] = {1, 12, 4, 0, 10, 2};
    EXPECT_EQ(0xFF, Convert_Vertex_Element(end_by_stream).Stream);
    EXPECT_EQ(0u, Convert_Vertex_Element(end_by_stream).Offset);
    EXPECT_EQ(D3DDECLTYPE_UNUSED, Convert_Vertex_Element(end_by_type).Type);
    const D3DVERTEXELEMENT9 e = Convert_Vertex_Element(colour);
    EXPECT_EQ(1, e.Stream);
    EXPECT_EQ(12, e.Offset);
    EXPECT_EQ(4, e.Type);
    EXPECT_EQ(10, e.Usage);
    EXPECT_EQ(2, e.UsageIndex);
}

// The shader's parameters are grouped by kind, and a linking material gets a parameter block sized
// from the shader's material group. This is why the shader has to be ready before the material can
// be finished.
TEST_F(Device_Block_Test, Shaders_File_Their_Parameters_And_Materials_Get_A_Block)
{
    const std::string text = Shader_Block("shader", 77, k_effect) + R"(block material "MAT "
  zero 36
  link shader
  u32 8 9
  zero 16
block bare "MAT "
  zero 36
  u32 0 3 4
)";
    Stream_Loader& loader = Load(text);
    ASSERT_TRUE(loader.Ready("shader"));
    const Shader_Data* shader = static_cast<Shader_Data*>(loader.Object<Shader_Record>("shader"));
    EXPECT_EQ(77u, shader->shader_id);
    // VIEW, CAM and TINT are counted; only a parameter with a semantic is filed.
    EXPECT_EQ(3u, shader->parameters.Size()); // PLAIN has no semantic
    EXPECT_EQ(80u, shader->groups[Parameter_Kind_View].block_bytes);
    ASSERT_NE(nullptr, shader->view_block);
    EXPECT_EQ(80u, shader->view_block->m_size);

    ASSERT_TRUE(loader.Ready("material"));
    const Material_Data* material = loader.Object<Material_Data>("material");
    ASSERT_NE(nullptr, material->parameters);
    // The size is asked of the shader instead of written as a number, so the check follows the
    // effect text if it changes.
    EXPECT_EQ(Get_Parameter_Group_Size(*shader, 1), material->parameters->m_size);
    EXPECT_EQ(8u, material->value_a);
    EXPECT_EQ(9u, material->value_b);
    EXPECT_NE(nullptr, material->payload);

    // A material without a shader is kept, without parameters, and says why.
    ASSERT_TRUE(loader.Ready("bare"));
    // A zero shader reference is accepted, unlike a link to a block of the wrong kind, which the
    // damaged-block test expects to fail. Code that uses a material must therefore allow for null
    // parameters.
    EXPECT_EQ(nullptr, loader.Object<Material_Data>("bare")->parameters);
    EXPECT_TRUE(Logged("WTF! Null shader found in material! Material invalid, cannot use!"));
}

TEST_F(Device_Block_Test, Textures_Of_Each_Kind_And_The_Placeholder)
{
    const std::vector<unsigned char> plain =
        Make_DDS(4, 4, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, std::vector<unsigned char>(64, 0x80));
    // Six faces of 2 x 2 texels at 4 bytes each make the 6 * 16 bytes of data.
    const std::vector<unsigned char> cube = Make_DDS(2, 2, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8,
                                                     std::vector<unsigned char>(6 * 16, 0x40), JQZ_D3D9_Test::k_caps2_cube);
    // The cube block is also packed compressed, so its header and faces have to come through
    // unpacking before the kind can be recognised.
    const std::string text = "block plain \"TEX \"\n" + Hex_Directive(plain) + "block cube \"TEX \" compress=yes\n" +
                             Hex_Directive(cube);
    Stream_Loader& loader = Load(text);
    ASSERT_TRUE(loader.Ready("plain"));
    ASSERT_TRUE(loader.Ready("cube"));
    // A texture block's object is a slot holding the texture pointer, not the texture itself,
    // hence the extra dereference here and in the drawing tests.
    IDirect3DBaseTexture9* texture = *loader.Object<IDirect3DBaseTexture9*>("plain");
    IDirect3DBaseTexture9* cube_texture = *loader.Object<IDirect3DBaseTexture9*>("cube");
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, cube_texture);
    EXPECT_EQ(D3DRTYPE_TEXTURE, texture->GetType());
    EXPECT_EQ(D3DRTYPE_CUBETEXTURE, cube_texture->GetType());
    IDirect3DTexture9* placeholder = Get_Placeholder_Texture();
    ASSERT_NE(nullptr, placeholder);
    D3DSURFACE_DESC desc{};
    placeholder->GetLevelDesc(0, &desc);
    EXPECT_EQ(16u, desc.Width);
    // A full mip chain from 16 texels down: 16, 8, 4, 2 and 1.
    EXPECT_EQ(5u, placeholder->GetLevelCount());
    EXPECT_EQ(D3DFMT_R5G6B5, desc.Format);
}

// Each damaged block is refused (and so is a mesh linking to one); the good blocks beside them load.
TEST_F(Device_Block_Test, Damaged_Blocks_Of_Each_Kind_Are_Refused)
{
    // The header promises 64 x 64 x 4 = 16384 bytes of texels but only 100 follow.
    const std::vector<unsigned char> truncated =
        Make_DDS(64, 64, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, std::vector<unsigned char>(100, 1));
    // Each damaged mesh keeps the rest of its header plausible, so that one rule decides. In
    // element_past_stride a 12-byte FLOAT3 at offset 4 ends at 16, past the stride of 8. In
    // odd_elements the range 88 to 100 is half a 24-byte element. Five vertices of 12 bytes need
    // 60 of the 48 there are, and three triangles need nine of the six indices. In
    // sorted_sets_past_indices three indices would fit unsorted; the sorted flag asks for a set
    // per direction. When the header layout changes, the zero runs here must change with it.
    const std::string text = std::string(k_mesh) + Shader_Block("shader", 1, k_effect) +
                             Shader_Block("broken_effect", 2, "effect 1\npass 0\nvertex\nnot glsl at all {\n") + R"(
block short_mesh MGEO
  u32 4 0 12 0
block bad_primitive MGEO
  u32 9 0 12 0
  zero 72
block elements_outside MGEO
  u32 4 0 12 0
  pointer 0
  pointer 4000
  zero 64
block element_past_stride MGEO
  u32 4 0 8 0
  pointer elements
  pointer elements_end
  zero 16
  link vertices
  zero 44
  label elements
  u32 0 4 2 0 0 0
  label elements_end
block odd_elements MGEO
  u32 4 0 12 0
  pointer 88
  pointer 100
  zero 64
  zero 12
block unknown_usage MGEO
  u32 4 0 12 0
  pointer elements
  pointer elements_end
  zero 64
  label elements
  u32 0 0 2 0 40 0
  label elements_end
block too_many_vertices MGEO
  u32 4 0 12 5
  zero 24
  link vertices
  zero 44
block too_many_primitives MGEO
  u32 4 3 12 4
  zero 24
  link vertices
  link indices
  zero 40
block sorted_sets_past_indices MGEO
  u32 4 1 12 4
  zero 24
  link vertices
  link indices
  u32 3 1
  zero 32
block vertex_link_to_indices MGEO
  u32 4 0 12 0
  zero 24
  link indices
  zero 44
block empty_vertices VDAT
block one_byte_indices IDAT
  u8 1
block empty_texture "TEX "
block truncated_texture "TEX "
)" + Hex_Directive(truncated) + R"(block not_an_image "TEX "
  text "PNG not a dds file at all, long enough to read a header from........................................................................................................."
block effect_outside SHDR
  u32 1 5000 0 0
  pointer 0
  u32 0
block short_shader SHDR
  u32 1 2
block short_material "MAT "
  zero 20
block material_on_vertices "MAT "
  zero 36
  link vertices
  u32 0 0
block textures_outside "MAT "
  zero 36
  link shader
  zero 20
  pointer 0
  pointer 4000
block textures_ragged "MAT "
  zero 36
  link shader
  zero 20
  pointer 68
  pointer 76
  zero 8
block values_outside "MAT "
  zero 36
  link shader
  u32 0 0
  pointer 0
  pointer 4000
block value_outside "MAT "
  zero 36
  link shader
  u32 0 0
  pointer 72
  pointer 88
  zero 16
  minimd5 "MATERIAL_TINT"
  u32 16 0
  pointer 80
block value_of_no_bytes "MAT "
  zero 36
  link shader
  u32 0 0
  pointer 72
  pointer 88
  zero 16
  minimd5 "MATERIAL_TINT"
  u32 0 0
  pointer 0
)";
    // The load as a whole still succeeds: a refused block is marked failed by itself and does not
    // stop its neighbours.
    Stream_Loader& loader = Load(text);
    for (const char* good : {"mesh", "vertices", "indices", "shader"})
        EXPECT_TRUE(loader.Ready(good)) << good;
    // Among the materials, textures_ragged lists 8 bytes where an entry takes 16. In value_outside
    // the 16 bytes at offset 80 would end at 96, but the block ends at 88. The lone index byte
    // leaves nothing once the odd byte is dropped. The text in not_an_image is longer than a DDS
    // header, so its content must be the reason for refusal and not its length.
    for (const char* bad :
         {"broken_effect", "short_mesh", "bad_primitive", "elements_outside", "element_past_stride", "odd_elements",
          "unknown_usage", "too_many_vertices", "too_many_primitives", "sorted_sets_past_indices",
          "vertex_link_to_indices", "empty_vertices", "one_byte_indices", "empty_texture", "truncated_texture",
          "not_an_image", "effect_outside", "short_shader", "short_material", "material_on_vertices",
          "textures_outside", "textures_ragged", "values_outside", "value_outside", "value_of_no_bytes"})
        EXPECT_EQ(JQZ_Streamer_Nov_2004::Block_State_Failed, loader.State(loader.Index(bad))) << bad;
    EXPECT_TRUE(Logged("Zero sized texture data block???"));
}

// Both rounds use the same block ids. The second one fails if anything filed under a key outlives
// the loader that made it.
TEST_F(Device_Block_Test, A_Key_Loads_Afresh_After_Its_Release)
{
    for (int round = 0; round < 2; ++round) {
        Stream_Loader& loader = Load(k_mesh);
        ASSERT_TRUE(loader.Ready("mesh")) << round;
        EXPECT_EQ(4u, loader.Object<Geometry_Data_DX9>("mesh")->m_vertex_count);
        // Dropping the loader inside the loop makes the release complete before the next load;
        // Load() by itself would build the new loader while the old one still lived.
        m_loader.reset();
    }
    // Every buffer, declaration and the placeholder went with the stream.
    const std::vector<std::string> live = m_device.Get_Recorder().Live_Objects();
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(live.empty()) << live.front();
}

namespace {

/// A stream face that knows one 'MESH' payload only.
class One_Mesh_Stream : public Scene_Stream {
public:
    // Keeps a reference, so the vector must outlive the stream. Bytes changed in it later are seen
    // by the next read, which the test below uses to swap the material.
    explicit One_Mesh_Stream(const std::vector<u8>& mesh) : m_mesh(mesh) {}
    void Get_Typed_Block(Resource_Handle& handle, u32, u32) override { handle.Reset(); }
    bool Find_Payload(const void* object, Block_Payload& out) const override
    {
        // Only the exact start address is known. A material is not found here, so its payload has
        // to come from the material object itself.
        if (object != m_mesh.data())
            return false;
        out = {m_mesh.data(), m_mesh.data() + m_mesh.size(), Block_Tag("MESH")};
        return true;
    }
    const void* Get_Master_Manifest() const override { return nullptr; }

private:
    const std::vector<u8>& m_mesh;
};

} // namespace

// A mesh's material is a material block's object: the scene reads the block's payload through it,
// and the object's parameter block comes from the material's shader.
TEST_F(Device_Block_Test, Scene_Meshes_Read_Streamed_Materials)
{
    // The zero runs put the byte 6 at offset 56 of the payload: 36 + 4 for the link + 8 + 8. That
    // is the byte read back through the mesh below.
    const std::string text = Shader_Block("shader", 1, k_effect) + R"(block material "MAT "
  zero 36
  link shader
  u32 0 0
  zero 8
  u8 6
  zero 3
)";
    Stream_Loader& loader = Load(text);
    ASSERT_TRUE(loader.Ready("material"));
    const Material_Data* material = loader.Object<Material_Data>("material");
    std::vector<u8> mesh(24, 0);
    // The mesh names its material by a stream reference to the object, stored as a u32 at offset
    // 12 of the 24-byte record.
    const u32 slot = 0xDEAF, material_ref = JQZ_ORVO::Stream_Ref_Of(material);
    std::memcpy(&mesh[8], &slot, 4);
    std::memcpy(&mesh[12], &material_ref, 4);
    One_Mesh_Stream stream(mesh);
    Mesh_Fields fields{};
    ASSERT_TRUE(Read_Mesh_Fields(stream, mesh.data(), fields));
    EXPECT_EQ(material->payload, fields.m_material);
    EXPECT_EQ(6, static_cast<const u8*>(fields.m_material)[56]);
    // Another stream's shader manager (the newest is the process-wide one) does not hide this
    // stream's shaders.
    const JQZ_ORVO::Ref_Ptr<Shader_Block_Manager> other_stream(new Shader_Block_Manager);
    Parameter_Block* block = Create_Material_Parameter_Block(fields.m_material, 0);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(80u, block->m_size);
    // The caller owns the block that was created and gives it back with Free().
    block->Free();

    // Anything else the mesh names is no material.
    const u32 stray = material_ref + 4;
    // Four bytes past a real object matches no material. The mesh still reads successfully, with a
    // null material, so callers have to test the field.
    std::memcpy(&mesh[12], &stray, 4);
    ASSERT_TRUE(Read_Mesh_Fields(stream, mesh.data(), fields));
    EXPECT_EQ(nullptr, fields.m_material);
}

namespace {

// Samplers are numbered in the order they are declared: DIFFUSE is on 0 and NORMALS on 1, as in
// the "0:" and "1:" of the expected draws.
const char k_two_texture_effect[] = R"(effect 1
param texture DIFFUSE : DIFFUSE_MAP
param texture NORMALS : NORMAL_MAP
param float4 TINT : MATERIAL_TINT
pass 0
sampler s_diffuse DIFFUSE
sampler s_normals NORMALS
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; }
end
fragment
void main() { COLOR0 = texture(s_diffuse, vec2(0.0)) + texture(s_normals, vec2(0.0)) + TINT; }
end
)";

/// A static mesh over k_mesh's geometry drawn with material.
std::string Static_Mesh(const std::string& name, const std::string& material)
{
    // Three words come first, so the material link lies at offset 12 and the geometry link at 16.
    // The text needs k_mesh beside it, because the second link names its block.
    return "block " + name + " MESH\n  u32 0 0 0\n  link " + material + "\n  link mesh\n  u32 0\n";
}

/// A material of the shader whose texture list is the given entries.
std::string Textured_Material(const std::string& name, const std::string& entries)
{
    // The header takes 68 bytes, with the list's start and end pointers at 60 and 64. Each entry
    // given must be 16 bytes: a semantic hash, two words and a texture reference. The label names
    // repeat from one material to the next, as labels belong to their block.
    return "block " + name + " \"MAT \"\n  zero 36\n  link shader\n  zero 20\n  pointer list\n  pointer list_end\n"
           "  label list\n" + entries + "  label list_end\n";
}

} // namespace

// A material's texture list puts each texture on the sampler of the effect parameter with its
// semantic when the material is drawn; a texture whose block is gone draws the placeholder, and
// entries the effect cannot take (unknown semantic, not a texture) change nothing.
TEST_F(Device_Block_Test, Materials_Bind_Their_Textures_To_The_Samplers_Of_Their_Semantics)
{
    const std::vector<unsigned char> texels(64, 0x80);
    std::string text = std::string(k_mesh) + Shader_Block("shader", 1, k_two_texture_effect);
    for (const char* name : {"tex_a", "tex_b"})
        text += "block " + std::string(name) + " \"TEX \"\n" +
                Hex_Directive(Make_DDS(4, 4, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, texels));
    // The lower-case "diffuse_map" has to match the effect's DIFFUSE_MAP, since the draws of
    // "both" expect tex_b on sampler 0. In "missing" the first two entries cannot be applied, and
    // the references 0 and 64 name no texture block, so both samplers fall back to the
    // placeholder.
    text += Textured_Material("normals_only", "  minimd5 \"NORMAL_MAP\"\n  u32 4 7\n  link tex_a\n") +
            Textured_Material("both", "  minimd5 \"diffuse_map\"\n  u32 4 7\n  link tex_b\n"
                                      "  minimd5 \"NORMAL_MAP\"\n  u32 4 7\n  link tex_a\n") +
            Textured_Material("missing", "  minimd5 \"SPECULAR_MAP\"\n  u32 4 7\n  link tex_b\n"
                                         "  minimd5 \"MATERIAL_TINT\"\n  u32 4 7\n  link tex_b\n"
                                         "  minimd5 \"DIFFUSE_MAP\"\n  u32 4 7\n  u32 0\n"
                                         "  minimd5 \"NORMAL_MAP\"\n  u32 4 7\n  u32 64\n") +
            Static_Mesh("mesh_1", "normals_only") + Static_Mesh("mesh_2", "both") + Static_Mesh("mesh_3", "missing");
    // Packed here and not through Load(), because Loader_Scene_Stream needs the pack result as
    // well as the loader.
    const JQZ_Packer::Pack_Result packed = Pack(text);
    m_loader = std::make_unique<Stream_Loader>();
    ASSERT_TRUE(m_loader->Load(packed));
    Stream_Loader& loader = *m_loader;
    for (const char* name : {"normals_only", "both", "missing", "mesh_1", "mesh_2", "mesh_3"})
        ASSERT_TRUE(loader.Ready(name)) << name;
    const JQZ_D3D9::Recorder& recorder = m_device.Get_Recorder();
    const std::string a = recorder.Name_Of(*loader.Object<IDirect3DBaseTexture9*>("tex_a"));
    const std::string b = recorder.Name_Of(*loader.Object<IDirect3DBaseTexture9*>("tex_b"));
    const std::string placeholder = recorder.Name_Of(Get_Placeholder_Texture());

    Loader_Scene_Stream stream(loader, packed);
    std::vector<std::unique_ptr<Tridex_Object>> objects;
    std::vector<Sort_Entry> entries;
    const JQZ_ORVO::Mtx44 world = JQZ_ORVO::Mtx44::Identity();
    // mesh_2 appears twice in a row, which gives the draw loop a repeated material to recognise.
    for (const char* name : {"mesh_1", "mesh_2", "mesh_2", "mesh_3"}) {
        Resource_Handle mesh;
        stream.Get_Typed_Block(mesh, loader.Id(name), 0);
        objects.push_back(std::make_unique<Tridex_Object>(stream, mesh));
        ASSERT_NE(nullptr, objects.back()->m_draw_data) << name;
        objects.back()->m_world_matrix = &world;
    }
    // All entries are stored before an address is taken. Growing the vector could move them and
    // leave the pointers in list dangling.
    for (const auto& object : objects)
        entries.push_back({0.0f, object.get()});
    std::vector<Sort_Entry*> list;
    for (Sort_Entry& entry : entries)
        list.push_back(&entry);
    // Forgets the calls made while loading, so the counts below concern the draws alone.
    m_device.Get_Recorder().Clear_Calls();
    const View_Setup view(world, world, 1.5707964f, 1.0f, 10.0f, 1.0f);
    Draw_Sorted_Objects(view, list.data(), list.data() + list.size(), false, 15);

    // One string for each draw, in list order. The first has no "0:" part because normals_only
    // binds nothing to DIFFUSE.
    const std::vector<std::string> expected = {"1:" + a, "0:" + b + " 1:" + a, "0:" + b + " 1:" + a,
                                               "0:" + placeholder + " 1:" + placeholder};
    EXPECT_EQ(expected, recorder.Draw_Textures());
    // The material changes three times in the four draws: the texture values are set only then.
    const std::vector<std::string> sets = recorder.Calls_Named("SetValue");
    // One for normals_only, two for both and two for missing make five. Setting them again for the
    // second mesh_2 would make seven.
    EXPECT_EQ(5, std::count_if(sets.begin(), sets.end(), [](const std::string& call) {
                  return call.find("DIFFUSE") != std::string::npos || call.find("NORMALS") != std::string::npos;
              }));
}

// A material's values reach the effect constants of their semantics when it is drawn, and a
// "BLEND_COLOR" also becomes the device's blend factor.
TEST_F(Device_Block_Test, Material_Values_Reach_Their_Effect_Constants)
{
    const std::vector<unsigned char> texels(64, 0x80);
    std::string text = std::string(k_mesh) + Shader_Block("shader", 1, k_two_texture_effect) + "block tex_a \"TEX \"\n" +
                       Hex_Directive(Make_DDS(4, 4, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, texels)) + R"(block tinted "MAT "
  material shader slot=3
  material_texture "DIFFUSE_MAP" tex_a
  material_value "MATERIAL_TINT" 0.25 0.5 0.75 1.0
  material_value "BLEND_COLOR" 1.0 0.5 0.0 1.0
)" + Static_Mesh("mesh_1", "tinted");
    Stream_Loader& loader = Load(text);
    ASSERT_TRUE(loader.Ready("mesh_1"));
    const Material_Data* material = loader.Object<Material_Data>("tinted");
    // material_texture goes to the texture list, so only the two material_value lines are counted
    // here.
    ASSERT_EQ(2, material->end_value - material->first_value);
    EXPECT_EQ(3u, material->payload[56]); // the render slot

    // Load() keeps its pack result to itself, so the same text is packed again. Both must describe
    // the same blocks, or the ids and the loader would disagree.
    const JQZ_Packer::Pack_Result packed = Pack(text);
    Loader_Scene_Stream stream(loader, packed);
    Resource_Handle mesh;
    stream.Get_Typed_Block(mesh, loader.Id("mesh_1"), 0);
    Tridex_Object object(stream, mesh);
    ASSERT_NE(nullptr, object.m_draw_data);
    const JQZ_ORVO::Mtx44 world = JQZ_ORVO::Mtx44::Identity();
    object.m_world_matrix = &world;
    Sort_Entry entry{0.0f, &object};
    Sort_Entry* list[1] = {&entry};
    const View_Setup view(world, world, 1.5707964f, 1.0f, 10.0f, 1.0f);
    Draw_Sorted_Objects(view, list, list + 1, false, 15);

    const JQZ_D3D9::Recorder& recorder = m_device.Get_Recorder();
    // (The effect puts the device's states back when it ends: the call is what counts.)
    const std::vector<std::string> states = recorder.Calls_Named("SetRenderState");
    // State 193 is D3DRS_BLENDFACTOR. Alpha and red are 1.0, or FF, green is 0.5 x 255 = 127.5 cut
    // to 7F, and blue is 00. The effect has no BLEND_COLOR parameter, so this state is the value's
    // only visible result.
    EXPECT_NE(states.end(), std::find(states.begin(), states.end(), "SetRenderState(193, 0xFFFF7F00)"));
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The material names the semantic MATERIAL_TINT, while the effect is asked by the parameter's
    // own name, TINT.
    const std::vector<unsigned char> bytes = JQZ_D3D9::Effect_Value_Bytes(object.m_draw_data->shader->effect, "TINT");
    ASSERT_EQ(sizeof tint, bytes.size());
    EXPECT_EQ(0, std::memcmp(tint, bytes.data(), sizeof tint));
    const std::string a = recorder.Name_Of(*loader.Object<IDirect3DBaseTexture9*>("tex_a"));
    ASSERT_EQ(1u, recorder.Draw_Textures().size());
    // Only sampler 0 is checked; the material gives no NORMAL_MAP, and what sampler 1 shows is
    // left open.
    EXPECT_NE(std::string::npos, recorder.Draw_Textures()[0].find("0:" + a));
}

// The blend factor keeps the low 8 bits of trunc(c x 255) of each channel, as 0xAARRGGBB.
TEST(Material_Blend_Factor, Channels_Truncate_And_Wrap)
{
    struct Case {
        float rgba[4];
        JQZ_ORVO::u32 factor;
    };
    // The last case tells wrapping from clamping: clamped channels would give 0x00FF00FE. Alpha is
    // the fourth input but lands in the top byte.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
        {{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},
        {{2.0f, -1.0f, 0.999f, 0.0f}, 0x00FE01FEu}, // 510 wraps to 0xFE, -255 to 0x01
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.factor, Blend_Factor(c.rgba)) << c.rgba[0] << " " << c.rgba[1] << " " << c.rgba[2];
}

// A generated mesh draws through its own instance of the material: a texture assigned to one
// mesh shows on that mesh only, the other keeps the material's texture.
TEST_F(Device_Block_Test, A_Texture_Assigned_To_A_Generated_Mesh_Shows_On_That_Mesh_Only)
{
    const std::vector<unsigned char> texels(64, 0x80);
    std::string text = Shader_Block("shader", 1, k_two_texture_effect);
    for (const char* name : {"tex_a", "tex_b"})
        text += "block " + std::string(name) + " \"TEX \"\n" +
                Hex_Directive(Make_DDS(4, 4, 1, JQZ_D3D9_Test::k_pf_a8r8g8b8, texels));
    text += R"(block material "MAT "
  material shader
  material_texture "DIFFUSE_MAP" tex_a
  material_texture "NORMAL_MAP" tex_a
)";
    Stream_Loader& loader = Load(text);
    ASSERT_TRUE(loader.Ready("material"));
    Scene_World world;
    world.Create();
    Generated_Mesh_Desc desc;
    // The material is handed over directly, so no table, key or streamer is needed in the
    // description.
    desc.material = loader.Object<Material_Data>("material");
    desc.tweak_record = loader.Object<Shader_Record>("shader");
    desc.vertex_count = 3;
    JQZ_ORVO::Owner_Ptr<DG_Node> nodes[2];
    Tridex_Generated_Mesh_Impl_ST* meshes[2] = {};
    for (int i = 0; i < 2; ++i) {
        world.Get_Minidex().Create_Generated_Mesh(nodes[i], desc);
        meshes[i] = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(nodes[i].Get());
        ASSERT_NE(nullptr, meshes[i]);
        ASSERT_NE(nullptr, meshes[i]->Get_Material_Instance());
        // The lock ends with each pass of the loop, so the writing is closed before Upload() is
        // called below.
        Generated_Mesh_Lock lock(meshes[i]);
        lock.Set_Vertex_Range(0, 3);
    }
    // The address of the block's texture slot is passed on, not the texture pointer it holds.
    IDirect3DBaseTexture9* const* tex_b = loader.Object<IDirect3DBaseTexture9*>("tex_b");
    const JQZ_ORVO::u32 diffuse = JQZ_Core_Dec_2005::Generate_MiniMD5("DIFFUSE_MAP");
    meshes[0]->Get_Material_Instance()->Assign_Texture(diffuse, tex_b);
    // A semantic the material binds no texture to: said, and nothing changes.
    meshes[0]->Get_Material_Instance()->Assign_Texture(JQZ_Core_Dec_2005::Generate_MiniMD5("MATERIAL_TINT"), tex_b);
    EXPECT_TRUE(Logged("not found in material"));

    Sort_Entry entries[2];
    Sort_Entry* list[2];
    for (int i = 0; i < 2; ++i) {
        meshes[i]->Upload();
        entries[i] = {0.0f, meshes[i]->Get_Object()};
        list[i] = &entries[i];
    }
    const JQZ_ORVO::Mtx44 identity = JQZ_ORVO::Mtx44::Identity();
    const View_Setup view(identity, identity, 1.5707964f, 1.0f, 10.0f, 1.0f);
    const JQZ_D3D9::Recorder& recorder = m_device.Get_Recorder();
    m_device.Get_Recorder().Clear_Calls();
    Draw_Sorted_Objects(view, list, list + 2, false, 15);
    const std::string a = recorder.Name_Of(*loader.Object<IDirect3DBaseTexture9*>("tex_a"));
    const std::string b = recorder.Name_Of(*tex_b);
    // Only sampler 0 of the first mesh changes. Had the assignment reached the shared material,
    // both draws would show tex_b there.
    const std::vector<std::string> expected = {"0:" + b + " 1:" + a, "0:" + a + " 1:" + a};
    EXPECT_EQ(expected, recorder.Draw_Textures());
    // The meshes were created through this world's Minidex, so they are released before the world
    // is reset.
    for (auto& node : nodes)
        node.Reset();
    world.Reset();
}
