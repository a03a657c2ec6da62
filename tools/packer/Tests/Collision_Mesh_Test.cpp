// Tests of collision mesh blocks: the payload the packer writes from polygons, and what it refuses.
#include "Packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using JQZ_Packer::Pack_Description;
using JQZ_Packer::Pack_Result;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

/// Reads a packed block's payload as the game would after relocation (references as offsets).
struct Mesh_Reader {
    // Held by reference, so the Pack_Result whose payload is read must outlive the reader.
    const std::vector<u8>& p;

    // Copies the bytes out because an offset into a byte vector promises no alignment for a u32.
    // There is no bounds check: at + 4 must not pass the payload's end, so the tests assert counts
    // or sizes before reading further.
    u32 Word(u32 at) const
    {
        u32 v;
        std::memcpy(&v, p.data() + at, 4);
        return v;
    }
    float Float(u32 at) const
    {
        float f;
        std::memcpy(&f, p.data() + at, 4);
        return f;
    }
    // Word 4 holds the offset of the triangle array, where each triangle is three u16 vertex
    // indices, 6 bytes in all. Triangle 2, corner 1 is thus read 14 bytes into the array.
    u16 Index(u32 triangle, u32 corner) const
    {
        u16 v;
        std::memcpy(&v, p.data() + Word(4) + 6 * triangle + 2 * corner, 2);
        return v;
    }
    // Word 12 holds the offset of the vertices, each three floats in 12 bytes. Only x and y are
    // returned; z has to be read separately.
    std::pair<float, float> Vertex(u32 i) const { return {Float(Word(12) + 12 * i), Float(Word(12) + 12 * i + 4)}; }
    std::pair<float, float> Corner(u32 triangle, u32 corner) const { return Vertex(Index(triangle, corner)); }
};

// Reads from the whole file, since the count sits in the block's header and not in its payload.
// The id counts 64-byte units, so id * 64 is where the block starts; the low 16 bits of the word
// at 28 are the count, and the upper half is masked off.
u32 Relocation_Count(const Pack_Result& r, size_t block)
{
    u32 v;
    std::memcpy(&v, r.m_file.data() + r.m_blocks[block].m_id * 64 + 28, 4);
    return v & 0xFFFF;
}

} // namespace

TEST(Collision_Mesh_Test, Polygons_Become_Fans_Over_Welded_Vertices_With_A_Box_Tree)
{
    Pack_Result r;
    ASSERT_TRUE(Pack_Description("block ground OBBT\n"
                                 "  collision_mesh surface=7\n"
                                 "  collision_box -4 -2 4 0\n"
                                 "  collision_polygon 0 0  4 0  2 3\n",
                                 ".", r))
        << r.m_error;
    ASSERT_EQ(1u, r.m_blocks.size());
    EXPECT_EQ(0x4F424254u, r.m_blocks[0].m_tag);
    const Mesh_Reader m{r.m_blocks[0].m_payload};
    ASSERT_EQ(3u, m.Word(0)); // two for the box, one for the triangle
    EXPECT_EQ(6u, m.Word(8)); // (4, 0) is shared
    EXPECT_EQ(7u, m.Word(16));
    EXPECT_EQ(3u, Relocation_Count(r, 0)); // triangles, vertices, tree

    using C = std::pair<float, float>;
    // The box becomes a fan around its minimum corner: corners 0, 1, 2 and then 0, 2, 3, both
    // counter-clockwise.
    const C box[2][3] = {{{-4, -2}, {4, -2}, {4, 0}}, {{-4, -2}, {4, 0}, {-4, 0}}};
    for (u32 t = 0; t < 2; ++t)
        for (u32 c = 0; c < 3; ++c)
            EXPECT_EQ(box[t][c], m.Corner(t, c)) << t << " " << c;
    // Compares indices rather than positions: two separate vertices at (4, 0) would have equal
    // coordinates but fail here.
    EXPECT_EQ(m.Index(1, 1), m.Index(2, 1)); // (4, 0)
    EXPECT_EQ(C(2, 3), m.Corner(2, 2));
    EXPECT_EQ(0.0f, m.Float(m.Word(12) + 8)); // z

    // The tree is a node count followed by 24-byte nodes: min x, min y, max x, max y, then the
    // first triangle and the number of triangles.
    const u32 tree = m.Word(20);
    ASSERT_EQ(3u, m.Word(tree)); // the whole mesh, then each polygon
    const struct {
        float box[4];
        u32 first, count;
    } nodes[] = {{{-4, -2, 4, 3}, 0, 3}, {{-4, -2, 4, 0}, 0, 2}, {{0, 0, 4, 3}, 2, 1}};
    // The root's box is the union of the two polygons' boxes, so its y runs from the box's -2 to
    // the triangle's 3. The polygon nodes split the root's triangles 0 to 2 into 0 to 1 and 2.
    for (u32 n = 0; n < 3; ++n) {
        const u32 at = tree + 4 + 24 * n;
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(nodes[n].box[k], m.Float(at + 4 * k)) << n << " " << k;
        EXPECT_EQ(nodes[n].first, m.Word(at + 16)) << n;
        EXPECT_EQ(nodes[n].count, m.Word(at + 20)) << n;
    }
    // The tree comes last in the payload, with no padding counted after its third node.
    EXPECT_EQ(tree + 4 + 3 * 24, r.m_blocks[0].m_payload.size());
}

TEST(Collision_Mesh_Test, Straight_Corners_Are_Dropped_And_An_Empty_Mesh_Names_Nothing)
{
    Pack_Result r;
    // Corner (1, 0) lies on the straight edge from (0, 0) to (2, 0). Without it four corners
    // remain, which fan into two triangles.
    ASSERT_TRUE(Pack_Description("block a OBBT\n  collision_mesh\n  collision_polygon 0 0  1 0  2 0  2 1  0 1\n"
                                 "block b OBBT\n  collision_mesh surface=3\n",
                                 ".", r))
        << r.m_error;
    const Mesh_Reader a{r.m_blocks[0].m_payload};
    EXPECT_EQ(2u, a.Word(0));
    EXPECT_EQ(4u, a.Word(8));
    // Only the dropped corner has x = 1, so finding that value would mean it was still stored.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NE(1.0f, a.Vertex(i).first) << i;

    // A relocated 0 would name the payload itself: an empty mesh's references stay 0.
    const Mesh_Reader b{r.m_blocks[1].m_payload};
    // An empty mesh is just its six header words, without even a node count for a tree. The
    // assertion also keeps the read at offset 20 inside the payload.
    ASSERT_EQ(24u, r.m_blocks[1].m_payload.size());
    // Offset 16 is left out because the surface is kept even when there are no triangles.
    for (u32 at : {0u, 4u, 8u, 12u, 20u})
        EXPECT_EQ(0u, b.Word(at)) << at;
    EXPECT_EQ(3u, b.Word(16));
    EXPECT_EQ(0u, Relocation_Count(r, 1));
}

TEST(Collision_Mesh_Test, Bad_Polygons_And_Misplaced_Lines_Are_Refused_By_Line)
{
    // Each error is a fragment to be found within the message, so a case can leave out the line
    // number or the end of the text. Lines count from 1, with the block line first.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  0 1  1 0\n", "line 3: collision_polygon: the polygon runs clockwise"},
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  2 0  1 1  2 2  0 2\n",
         "line 3: collision_polygon: the polygon is not convex"},
        // Wound twice: every turn is a left turn, yet it is no convex polygon.
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  2 0  2 2  0 2  1 -1  3 1  1 3  -1 1\n",
         "line 3: collision_polygon: the polygon is not convex"},
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  1 1  2 2\n", "line 3: collision_polygon: the polygon has no area"},
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  1 0  0 0  0 1\n", "corner 3 repeats corner 1"},
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  1 0\n", "line 3: collision_polygon <x y>"},
        {"block a OBBT\n  collision_mesh\n  collision_polygon 0 0  1 0  1\n", "line 3: collision_polygon <x y>"},
        {"block a OBBT\n  collision_mesh\n  collision_box 0 0 0 1\n", "line 3: collision_box needs min x < max x"},
        {"block a OBBT\n  collision_mesh\n  collision_box 0 0 x 1\n", "line 3: bad number 'x'"},
        {"block a OBBT\n  collision_mesh\n  collision_box 0 0 nan 1\n", "line 3: bad number 'nan'"},
        {"block a OBBT\n  collision_box 0 0 1 1\n", "line 2: 'collision_box' outside a collision mesh"},
        {"block a OBBT\n  u32 1\n  collision_mesh\n", "line 3: collision_mesh starts a block's payload"},
        {"block a OBBT\n  collision_mesh\n  collision_mesh\n", "line 3: collision_mesh starts a block's payload"},
        {"block a OBBT\n  collision_mesh\n  u32 1\n", "line 3: a collision mesh block holds only"},
        {"block a OBBT\n  collision_mesh colour=3\n", "line 2: collision_mesh [surface=N]"},
    };
    for (const auto& c : cases) {
        // A fresh result for each case keeps an earlier case's message from satisfying this one.
        Pack_Result r;
        EXPECT_FALSE(Pack_Description(c.text, ".", r)) << c.text;
        EXPECT_NE(std::string::npos, r.m_error.find(c.error)) << c.text << "\n" << r.m_error;
    }
}

TEST(Collision_Mesh_Test, A_Mesh_Holds_At_Most_1056_Triangles)
{
    // 528 boxes make 1056 triangles; the 529th box is one too many.
    std::string text = "block a OBBT\n  collision_mesh\n";
    // Unit boxes side by side, each adding two triangles, fill the mesh exactly to its limit,
    // which must still pack.
    for (int i = 0; i < 528; ++i)
        text += "  collision_box " + std::to_string(i) + " 0 " + std::to_string(i + 1) + " 1\n";
    Pack_Result r;
    ASSERT_TRUE(Pack_Description(text, ".", r)) << r.m_error;
    EXPECT_EQ(1056u, Mesh_Reader{r.m_blocks[0].m_payload}.Word(0));
    text += "  collision_box 600 0 601 1\n";
    EXPECT_FALSE(Pack_Description(text, ".", r));
    EXPECT_NE(std::string::npos, r.m_error.find("line 531: collision_box: a collision mesh holds at most 1056 triangles"))
        << r.m_error;
}
