// The generated-mesh font writer on the recording device, with its font packed as a 'FONT' block:
// the mesh it makes, writes, appends, capacity, visibility, measuring, and refused font blocks.
#include "Engine_Effect.h"
#include "Font_Test_Support.h"
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Core/Log_Capture.h"
#include "Engine/DG_System.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Render/Font_Object.h"
#include "Render/Genmesh_Font_Writer.h"
#include "Render/Text_Layout.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

using namespace Mesh_Test;
using Font_Test::Font_Block;
using Font_Test::Standard_Glyphs;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Vec2;

namespace {

/// The font "font" drawn by the text effect through the material "material".
std::string Font_Blocks()
{
    // The link names in the font must match the names of the blocks packed beside it, or the font
    // has no shader or material to resolve.
    return Font_Block("font", Standard_Glyphs(), "shader", "material") + Shader_Block("shader", 5, Engine_Effect("Text.fx")) +
           Material_Block(0);
}

// The alpha of 0.5 differs from the other channels, so a vertex check can tell a colour copied
// whole from one with a default alpha.
const float Red[4] = {1, 0, 0, 0.5f};

// Each test gets a fresh device, loader and world; SetUp stops at the loaded font, and a test
// calls Make_Writer itself, since capacity and render slot differ from test to test.
class Font_Writer_Test : public ::testing::Test {
protected:
    // Each step needs the one before it: the blocks are packed in the scratch directory, then
    // loaded, then the font is looked up. A failed ASSERT here keeps the test body from running on
    // a half-built fixture.
    void SetUp() override
    {
        ASSERT_EQ(D3D_OK, m_device.Create());
        ASSERT_TRUE(m_dir.Is_Made());
        m_world.Create();
        ASSERT_TRUE(m_dir.Pack(Font_Blocks(), m_packed));
        ASSERT_TRUE(m_loader.Load(m_packed));
        ASSERT_TRUE(m_loader.Ready("font"));
        JQZ_Streamer_Nov_2004::Get_Typed_Block(m_loader.Get_Streamer(), m_font, m_loader.Id("font"),
                                               JQZ_Streamer_Nov_2004::Make_Tag('F', 'O', 'N', 'T'));
        // Make_Writer casts this value straight to a Font_Record, so it must not be null.
        ASSERT_NE(nullptr, m_font.Value());
    }
    // The writer goes first, because it was made by the world's minidex from the font handle; the
    // handle goes next, and the world last.
    void TearDown() override
    {
        m_writer.Reset();
        m_font.Reset();
        m_world.Reset();
    }
    // The reference is borrowed from m_writer: it ends at TearDown or at the next call of
    // Make_Writer.
    Genmesh_Font_Writer& Make_Writer(u32 max_chars, u32 render_slot = 6)
    {
        m_world.Get_Minidex().Create_Font_Writer(m_writer, m_font, static_cast<const Font_Record*>(m_font.Value()),
                                                 max_chars, render_slot);
        return *dynamic_cast<Genmesh_Font_Writer*>(m_writer.Get());
    }
    static Tridex_Generated_Mesh_Impl_ST& Mesh(Genmesh_Font_Writer& writer)
    {
        return *dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(writer.Get_Mesh());
    }
    // Copies one vertex out by value, as the locked data must not be used after the lock ends. The
    // index counts from the start of the whole buffer, six vertices to a quad, so quad q starts at
    // 6 * q.
    static Generated_Vertex Vertex(Genmesh_Font_Writer& writer, u32 i)
    {
        Generated_Mesh_Lock lock(writer.Get_Mesh());
        const Generated_Mesh_Lock_Data data = lock.Get_Data();
        Generated_Vertex v = data.begin[i];
        // Hands back the range that was found, so that looking at a vertex leaves the drawn part
        // of the mesh as it was.
        lock.Set_Vertex_Range(data.first, data.count);
        return v;
    }

    // Members are destroyed from the last to the first, so the device, the scratch directory and
    // the loader outlive the world, the font handle and the writer.
    Test_Device::Recording_Device m_device;
    Scratch_Dir m_dir;
    JQZ_Packer::Pack_Result m_packed;
    Stream_Loader m_loader;
    Scene_World m_world;
    Resource_Handle m_font;
    Owner_Ptr<Font_Object> m_writer;
};

} // namespace

TEST_F(Font_Writer_Test, Writer_Owns_A_Prepared_Mesh_Under_Its_Transform)
{
    Genmesh_Font_Writer& writer = Make_Writer(3, 6);
    ASSERT_NE(nullptr, writer.Get_Mesh());
    EXPECT_EQ(&writer, writer.Get_Mesh()->Get_Parent());
    EXPECT_EQ(3u, writer.Get_Max_Chars());
    Tridex_Generated_Mesh_Impl_ST& mesh = Mesh(writer);
    ASSERT_NE(nullptr, mesh.Get_Object()) << "the font's material and shader were not taken";
    EXPECT_EQ(6, mesh.Get_Object()->m_render_slot);
    EXPECT_EQ(m_loader.Object<Shader_Record>("shader"), mesh.Get_Object()->m_draw_data->shader);
    // Nothing is drawn before the first write, although the buffer already has its full size.
    EXPECT_EQ(0u, mesh.Get_Geometry().m_vertex_count);
    Generated_Mesh_Lock lock(writer.Get_Mesh());
    const Generated_Mesh_Lock_Data data = lock.Get_Data();
    // Room for 3 characters of 6 vertices each.
    ASSERT_EQ(18, data.end - data.begin);
    // Depth and normal are already in place in every vertex before any text is written.
    for (const Generated_Vertex* v = data.begin; v != data.end; ++v) {
        EXPECT_EQ(0.0f, v->position.z);
        EXPECT_EQ(-1.0f, v->normal.z);
    }
    lock.Set_Vertex_Range(0, 0);
    // Lets go of the mesh here rather than at the end of the test, before the update below.
    lock.Assign(nullptr);

    // Moving the writer moves its text.
    writer.Set_Local_Matrix(JQZ_ORVO::Mtx44_Translation({5, 7, 0}));
    // The world matrix is read only after this update, which carries the writer's new local matrix
    // down to its mesh.
    Find_DG_System(m_world.Get_Minidex().Get_Id())->Update(0);
    EXPECT_EQ(5.0f, writer.Get_Mesh()->Get_World_Matrix().m[12]);
    EXPECT_EQ(7.0f, writer.Get_Mesh()->Get_World_Matrix().m[13]);
}

TEST_F(Font_Writer_Test, Writes_Append_Quads_Until_Cleared)
{
    Genmesh_Font_Writer& writer = Make_Writer(8);
    {
        Font_Text_Lock text = writer.Begin_Text();
        text.Clear();
        text.Write_Text("A", {100, 50}, {1, 1}, Red, 0, 0, 999999, 1, 0, nullptr);
        text.Write_Text("B V", {0, 0}, {2, 2}, Red, 0, 0, 999999, 1, 0, nullptr);
        text.Unlock();
    }
    // "A", "B" and "V" make a quad each; the space only moves the pen. That gives 3 * 6 = 18
    // vertices and 6 triangles.
    EXPECT_EQ(3u, writer.Get_Quad_Count());
    Tridex_Generated_Mesh_Impl_ST& mesh = Mesh(writer);
    EXPECT_EQ(18u, mesh.Get_Geometry().m_vertex_count);
    EXPECT_EQ(6u, mesh.Get_Geometry().m_primitive_count);
    EXPECT_FALSE(mesh.Is_Hidden());

    // "A" at (100, 50): x 101 to 109, y 49 to 61, texture (0, 0) to (0.5, 0.5); the six vertices
    // are (x0, y1) (x0, y0) (x1, y1) (x1, y1) (x0, y0) (x1, y0).
    const float expected[6][4] = {{101, 61, 0, 0},   {101, 49, 0, 0.5f}, {109, 61, 0.5f, 0},
                                  {109, 61, 0.5f, 0}, {101, 49, 0, 0.5f}, {109, 49, 0.5f, 0.5f}};
    // The first quad is still "A", so the second write went behind it. The greater y carries the
    // smaller v.
    for (u32 i = 0; i < 6; ++i) {
        const Generated_Vertex v = Vertex(writer, i);
        EXPECT_EQ(expected[i][0], v.position.x) << i;
        EXPECT_EQ(expected[i][1], v.position.y) << i;
        EXPECT_EQ(expected[i][2], v.uv[0]) << i;
        EXPECT_EQ(expected[i][3], v.uv[1]) << i;
        EXPECT_EQ(0.0f, v.position.z) << i;
        EXPECT_EQ(1.0f, v.color[0]) << i;
        EXPECT_EQ(0.5f, v.color[3]) << i;
    }
    // The second text at scale 2: "V" after "B " (16 + 8), offset 1, y offset -2.
    EXPECT_EQ(25.0f, Vertex(writer, 12).position.x);
    // Vertex 12 opens the third quad at its (x0, y1) corner. Its y0 is -4: the scaled offset of -2
    // and a further -2, one unit at scale 2, just as "A" written at y 50 starts at 49. The 24 is
    // the height of 12 doubled.
    EXPECT_EQ(-4.0f + 24, Vertex(writer, 12).position.y);

    {
        Font_Text_Lock text = writer.Begin_Text();
        // Clearing without writing is enough to empty and hide the mesh.
        text.Clear();
        text.Unlock();
    }
    EXPECT_EQ(0u, writer.Get_Quad_Count());
    EXPECT_EQ(0u, mesh.Get_Geometry().m_vertex_count);
    EXPECT_TRUE(mesh.Is_Hidden());
}

TEST_F(Font_Writer_Test, Text_Past_The_Capacity_Is_Dropped)
{
    Genmesh_Font_Writer& writer = Make_Writer(4);
    Font_Text_Lock text = writer.Begin_Text();
    text.Clear();
    text.Write_Text("AB", {0, 0}, {1, 1}, Red, 0, 0, 999999, 1, 0, nullptr);
    // Two of the four places are taken by "AB", so "V" and "B" still fit and the closing "AB" is
    // dropped.
    text.Write_Text("VBAB", {0, -20}, {1, 1}, Red, 0, 0, 999999, 1, 0, nullptr);
    text.Unlock();
    EXPECT_EQ(4u, writer.Get_Quad_Count());
    EXPECT_EQ(24u, Mesh(writer).Get_Geometry().m_vertex_count);
    // The last quad written is the second text's "B" (after V at 0.5: pen 10).
    EXPECT_EQ(10.0f, Vertex(writer, 19).position.x);
}

TEST_F(Font_Writer_Test, Visibility_Needs_The_Flag_And_Some_Quad)
{
    Genmesh_Font_Writer& writer = Make_Writer(4);
    Tridex_Generated_Mesh_Impl_ST& mesh = Mesh(writer);
    writer.Set_Visible(true);
    EXPECT_TRUE(mesh.Is_Hidden()) << "no quad yet";

    // The flag is cleared before the write, so the quad made next must stay unseen until the flag
    // is set again.
    writer.Set_Visible(false);
    {
        Font_Text_Lock text = writer.Begin_Text();
        text.Clear();
        text.Write_Text("A", {0, 0}, {1, 1}, Red, 0, 0, 999999, 1, 0, nullptr);
        text.Unlock();
    }
    EXPECT_TRUE(mesh.Is_Hidden()) << "a hidden writer's write shows nothing";
    writer.Set_Visible(true);
    EXPECT_FALSE(mesh.Is_Hidden());

    // A write whose characters are all transparent or whitespace leaves the mesh hidden.
    const float clear[4] = {1, 1, 1, 0};
    {
        Font_Text_Lock text = writer.Begin_Text();
        text.Clear();
        text.Write_Text("AB", {0, 0}, {1, 1}, clear, 0, 0, 999999, 1, 0, nullptr);
        text.Write_Text("  ", {0, 0}, {1, 1}, Red, 0, 0, 999999, 1, 0, nullptr);
        text.Unlock();
    }
    // The flag is still set here, so the mesh is hidden for want of quads alone; zero also shows
    // that the earlier "A" was cleared.
    EXPECT_EQ(0u, writer.Get_Quad_Count());
    EXPECT_TRUE(mesh.Is_Hidden());
}

TEST_F(Font_Writer_Test, Measure_Gives_Widest_Line_And_Line_Count_Height)
{
    Genmesh_Font_Writer& writer = Make_Writer(4);
    struct Case {
        const char* text;
        Vec2 scale;
        float max_width;
        Vec2 size;
    };
    // Height is the line count times scale y, and an empty text counts as one line. "AV B" is 10 -
    // 2 + 10 + 4 + 8 = 30, doubled to 60. With a limit of 50 it breaks at the space: "AV" gives
    // 36, on two lines of 2. The last text has no space, yet breaks as well: three characters of
    // 12 would pass 30, so two stay on the first line, 24 wide.
    for (const Case& c : {Case{"", {1, 3}, 999999, {0, 3}}, Case{"   ", {1, 3}, 999999, {0, 3}},
                          Case{"B\n", {1, 3}, 999999, {8, 6}}, Case{"AV B", {2, 2}, 999999, {60, 2}},
                          Case{"AV B", {2, 2}, 50, {36, 4}},
                          Case{"\xE3\x81\x82\xE3\x80\x81\xE3\x81\x82", {1, 1}, 30, {24, 2}}}) {
        const Vec2 size = writer.Measure_Text(c.text, c.scale, c.max_width);
        EXPECT_FLOAT_EQ(c.size.x, size.x) << c.text;
        EXPECT_FLOAT_EQ(c.size.y, size.y) << c.text;
    }
}

TEST(Font_Block, Blocks_With_Tables_Outside_Or_Wrong_Links_Are_Refused)
{
    Test_Device::Recording_Device device;
    ASSERT_EQ(D3D_OK, device.Create());
    Scratch_Dir dir;
    ASSERT_TRUE(dir.Is_Made());
    const std::string shader = Shader_Block("shader", 5, Engine_Effect("Text.fx"));
    const std::string material = Material_Block(0);
    // Page tables at an absolute address; a glyph's kerning past the payload; links swapped.
    const std::string text =
        shader + material + "block pages_outside FONT\n  u32 0 0 16 24\n" +
        "block kerning_outside FONT\n  u32 0 0\n  pointer pages\n  pointer pages_end\n  label pages\n"
        "  pointer page\n  pointer page_end\n  label pages_end\n  label page\n  f32 0 0 0 0 0 0 0 0 1\n"
        "  pointer page_end\n  u32 0xFFFFFFF0\n  label page_end\n  zero 8\n" +
        Font_Block("links_swapped", Standard_Glyphs(), "material", "shader") +
        Font_Block("good", Standard_Glyphs(), "shader", "material") + Font_Block("bare", Standard_Glyphs(), "", "");
    JQZ_Packer::Pack_Result packed;
    // Packing accepts the bad blocks too; they are refused only on loading, one by one, while Load
    // itself still succeeds.
    ASSERT_TRUE(dir.Pack(text, packed));
    // Must be in place before the load, whose messages are searched at the end.
    JQZ_Core_Dec_2005::Scoped_Log_Capture capture(3);
    Stream_Loader loader;
    ASSERT_TRUE(loader.Load(packed));
    EXPECT_FALSE(loader.Ready("pages_outside"));
    EXPECT_FALSE(loader.Ready("kerning_outside"));
    // Both linked blocks exist here, so only their kinds can give the swap away.
    EXPECT_FALSE(loader.Ready("links_swapped"));
    EXPECT_TRUE(loader.Ready("good"));
    // Null references to shader and material are allowed, unlike links of the wrong kind.
    EXPECT_TRUE(loader.Ready("bare"));
    const Font_Record* good = loader.Object<Font_Record>("good");
    ASSERT_NE(nullptr, good);
    EXPECT_EQ(loader.Object<void>("shader"), static_cast<const void*>(good->shader.Get()));
    const Font_Glyph* a = Find_Glyph(*good, 'A');
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(10.0f, a->advance);
    // The list holds two pairs for 'V', -2 and then -5: the first one counts.
    EXPECT_EQ(-2.0f, Find_Kerning(a, 'V'));
    // The page table reaches up to page 0xFF because of the glyph 0xFF01, so page 0x4E has an
    // entry, but an empty one; 6 is the advance of "?".
    EXPECT_EQ(6.0f, Find_Glyph(*good, 0x4E00)->advance) << "a code of no page is drawn as \"?\"";
    // One matching line is enough; it does not tell which of the refused blocks was logged.
    bool logged = false;
    for (const std::string& line : capture->Texts())
        logged = logged || line.find("Font block") != std::string::npos;
    EXPECT_TRUE(logged);
}
