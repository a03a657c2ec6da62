// Texts laid out inside menu layout boxes: the box scaled about its aligned sides, the anchor,
// the line height by box type, the line factor, wrapping, and the quads written.
#include "Font_Test_Support.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_System.h"
#include "Render/Genmesh_Font_Writer.h"
#include "Render/Text_Layout.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Scripting/Support/Menu_Layout.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <gtest/gtest.h>

using namespace Font_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Vec2;

namespace {

/// A scene with one font writer over the in-memory standard font (no device: vertices only).
class Text_Box_Layout_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const u32 id = Get_Component_Id_Registry().New_Id();
        m_system = Create_DG_System(id);
        m_minidex = Create_Minidex(id, {{-100, -100, -100}, {100, 100, 100}}, m_factory);
        m_minidex->Create_Font_Writer(m_writer, Resource_Handle(), &m_font.Record(), 16, 0);
    }
    void TearDown() override
    {
        m_writer.Reset();
        m_minidex.Reset();
        m_system.Reset();
    }
    /// The bottom-left and top-right corners of quad i.
    std::pair<Vec2, Vec2> Quad(u32 i) const
    {
        Generated_Mesh_Lock lock(static_cast<Genmesh_Font_Writer&>(*m_writer).Get_Mesh());
        const Generated_Mesh_Lock_Data data = lock.Get_Data();
        const Generated_Vertex a = data.begin[i * 6 + 1], b = data.begin[i * 6 + 2];
        lock.Set_Vertex_Range(data.first, data.count);
        return {{a.position.x, a.position.y}, {b.position.x, b.position.y}};
    }
    u32 Quads() const { return static_cast<Genmesh_Font_Writer&>(*m_writer).Get_Quad_Count(); }

    const Memory_Font m_font{Standard_Glyphs()};
    Dummy_Space_Partition_Factory m_factory;
    Owner_Ptr<DG_System> m_system;
    Owner_Ptr<Minidex> m_minidex;
    Owner_Ptr<Font_Object> m_writer;
};

Menu_Layout_Box Box(float left, float right, float top, float bottom, int horz, int vert, int type = 0,
                    float line_height = 0, float spacing = 0)
{
    Menu_Layout_Box box;
    box.left = left;
    box.right = right;
    box.top = top;
    box.bottom = bottom;
    box.align_horz = horz;
    box.align_vert = vert;
    box.type = type;
    box.line_height = line_height;
    box.line_spacing_factor = spacing;
    return box;
}

const float White[4] = {1, 1, 1, 1};

} // namespace

TEST_F(Text_Box_Layout_Test, Scaled_Right_Aligned_Single_Line_Box)
{
    // Scale 2 on a box from 0 to 100 aligned right: it spans -100 to 100 and anchors at 100. The
    // single line is the box's own height (20), times 2.
    Text_Layout layout;
    Vec2 anchor{-1, -1};
    Layout_Text_In_Box(*m_writer, Box(0, 100, 50, 30, 2, 0), "B", White, nullptr, 0, true, 2, &layout, &anchor);
    EXPECT_EQ(100.0f, anchor.x);
    EXPECT_EQ(50.0f, anchor.y);
    EXPECT_EQ(40.0f, layout.scale_x);
    EXPECT_EQ(40.0f, layout.scale_y);
    EXPECT_EQ(320.0f, layout.widest_width);
    ASSERT_EQ(1u, Quads());
    // Right edge on the anchor; the line 40 below the top, B standing 2 x 40 below its line.
    const auto [low, high] = Quad(0);
    EXPECT_FLOAT_EQ(-220, low.x);
    EXPECT_FLOAT_EQ(100, high.x);
    EXPECT_FLOAT_EQ(10 - 80, low.y);
    EXPECT_FLOAT_EQ(10 - 80 + 480, high.y);
}

TEST_F(Text_Box_Layout_Test, Several_Lines_Wrap_At_The_Box_And_Follow_The_Line_Factor)
{
    struct Case {
        bool wrap;
        std::vector<float> x0, y0;
    };
    // Box 10 to 40 centred, top 100; lines 2 high; factor 2 x spacing 1.5 lifts the anchor by 6.
    // "B B" is 16 + 8 + 16 = 40 wide: wrapped at 30 it takes two centred lines.
    for (const Case& c : {Case{true, {17, 17}, {100, 98}}, Case{false, {5, 29}, {100, 100}}}) {
        Vec2 anchor;
        Layout_Text_In_Box(*m_writer, Box(10, 40, 100, 0, 1, 0, 1, 2, 1.5f), "B B", White, nullptr, 2, c.wrap, 1,
                           nullptr, &anchor);
        EXPECT_EQ(25.0f, anchor.x);
        EXPECT_EQ(106.0f, anchor.y);
        ASSERT_EQ(2u, Quads());
        for (u32 i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(c.x0[i], Quad(i).first.x) << c.wrap << " quad " << i;
            EXPECT_FLOAT_EQ(c.y0[i], Quad(i).first.y) << c.wrap << " quad " << i;
        }
    }
}

TEST_F(Text_Box_Layout_Test, Unknown_Alignments_Anchor_At_Zero_And_Align_Left)
{
    Vec2 anchor{-1, -1};
    Layout_Text_In_Box(*m_writer, Box(10, 40, 100, 90, 5, -1), "B", White, nullptr, 0, false, 1, nullptr, &anchor);
    EXPECT_EQ(0.0f, anchor.x);
    EXPECT_EQ(0.0f, anchor.y);
    ASSERT_EQ(1u, Quads());
    EXPECT_FLOAT_EQ(0, Quad(0).first.x);
    EXPECT_FLOAT_EQ(-10 - 20, Quad(0).first.y);
}
