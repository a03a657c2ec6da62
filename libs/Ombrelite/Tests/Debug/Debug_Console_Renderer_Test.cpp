// The console's renderer: glyph quads from the atlas, lines and rectangles, the vertex limit, and the
// vertices its mesh receives.
#include "Overlay_Test_Support.h"

#include "Engine/Level.h"
#include "Render/Tridex_View_Impl.h"

#include <gtest/gtest.h>

using namespace Overlay_Test;
using JQZ_ORVO::s32;

namespace {

constexpr Debug_Colour Green = {0.0f, 1.0f, 0.0f, 0.5f};

class Debug_Console_Renderer_Test : public ::testing::Test {
protected:
    Debug_Console_Renderer_Test() : m_renderer(new Debug_Console_Renderer_Impl(nullptr, 0)) {}
    ~Debug_Console_Renderer_Test() override { delete m_renderer; }

    // Corner i of the quad or band that starts at vertex q.
    const Debug_Console_Vertex& V(s32 q, s32 i) const { return m_renderer->Get_Vertices()[q + i]; }
    // The band's extent: lowest and highest x and y of its six vertices.
    void Extent(s32 q, float& x0, float& y0, float& x1, float& y1) const
    {
        x0 = y0 = 1e9f;
        x1 = y1 = -1e9f;
        for (s32 i = 0; i < 6; ++i) {
            x0 = std::min(x0, V(q, i).x);
            x1 = std::max(x1, V(q, i).x);
            y0 = std::min(y0, V(q, i).y);
            y1 = std::max(y1, V(q, i).y);
        }
    }

    Device_World m_world;
    Debug_Console_Renderer_Impl* m_renderer;
};

} // namespace

TEST_F(Debug_Console_Renderer_Test, Text_Is_One_Atlas_Quad_Per_Printable_Byte)
{
    m_renderer->Draw_Text(0.0f, 0.0f, "A B", 1.0f, Green);
    ASSERT_EQ(12, m_renderer->Get_Vertex_Count());
    // 'A' is glyph 33: column 1, row 2 of the 16 x 8 atlas, inset on every side.
    const float u0 = 1.0f / 16 + 1.0f / 256, u1 = 2.0f / 16 - 1.0f / 256;
    const float v0 = 2.0f / 8 + 1.0f / 128, v1 = 3.0f / 8 - 1.0f / 128;
    const float expected[6][4] = {{0, 0, u0, v0},  {0, 16, u0, v1},  {16, 0, u1, v0},
                                  {16, 0, u1, v0}, {0, 16, u0, v1}, {16, 16, u1, v1}};
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(expected[i][0], V(0, i).x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], V(0, i).y) << i;
        EXPECT_FLOAT_EQ(expected[i][2], V(0, i).u) << i;
        EXPECT_FLOAT_EQ(expected[i][3], V(0, i).v) << i;
        EXPECT_EQ(Green.g, V(0, i).g);
        EXPECT_EQ(Green.a, V(0, i).a);
    }
    // The space advances without a quad: 'B' starts two advances on.
    EXPECT_FLOAT_EQ(19.2f, V(6, 0).x);

    // Scale, bytes outside the printable range, and empty or missing text.
    m_renderer->Clear_Vertices();
    m_renderer->Draw_Text(10.0f, 20.0f, "\x7f" "a\x01~", 2.0f, Green);
    m_renderer->Draw_Text(0.0f, 0.0f, "", 1.0f, Green);
    m_renderer->Draw_Text(0.0f, 0.0f, nullptr, 1.0f, Green);
    ASSERT_EQ(12, m_renderer->Get_Vertex_Count());
    EXPECT_FLOAT_EQ(10.0f + 19.2f, V(0, 0).x);
    EXPECT_FLOAT_EQ(20.0f + 32.0f, V(0, 1).y);
    EXPECT_FLOAT_EQ(10.0f + 3 * 19.2f, V(6, 0).x);
    EXPECT_EQ("a~", Read_Text(m_renderer->Get_Vertices(), 12)[0].text);
}

TEST_F(Debug_Console_Renderer_Test, Lines_And_Rectangles_Cover_Their_Bands)
{
    struct Case {
        const char* what;
        float x0, y0, x1, y1; // the band drawn
    };
    m_renderer->Draw_Line(Green, 0, 10, 100, 10, 4);    // horizontal, centred
    m_renderer->Draw_Line(Green, 5, 0, 5, 50, -2);      // vertical, negative width
    m_renderer->Fill_Rect(Green, 10, 20, 30, 60);       // one band as high as the rectangle
    m_renderer->Draw_Rect(Green, 0, 0, 100, 50, 4);     // four bands inside
    m_renderer->Draw_Rect(Green, 100, 50, 0, 0, 4);     // corners swapped: still inside
    const Case cases[] = {
        {"line", 0, 8, 100, 12},         {"vertical", 4, 0, 6, 50},     {"fill", 10, 20, 30, 60},
        {"rect left", 0, 0, 4, 50},      {"rect right", 96, 0, 100, 50}, {"rect top", 0, 0, 100, 4},
        {"rect bottom", 0, 46, 100, 50}, {"swapped left", 96, 0, 100, 50}, {"swapped right", 0, 0, 4, 50},
        {"swapped top", 0, 46, 100, 50}, {"swapped bottom", 0, 0, 100, 4},
    };
    ASSERT_EQ(static_cast<s32>(std::size(cases)) * 6, m_renderer->Get_Vertex_Count());
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        float x0, y0, x1, y1;
        Extent(static_cast<s32>(k) * 6, x0, y0, x1, y1);
        EXPECT_NEAR(c.x0, x0, 1e-4f) << c.what;
        EXPECT_NEAR(c.y0, y0, 1e-4f) << c.what;
        EXPECT_NEAR(c.x1, x1, 1e-4f) << c.what;
        EXPECT_NEAR(c.y1, y1, 1e-4f) << c.what;
        for (s32 i = 0; i < 6; ++i) {
            EXPECT_EQ(0.01f, V(static_cast<s32>(k) * 6, i).u) << c.what;
            EXPECT_EQ(0.01f, V(static_cast<s32>(k) * 6, i).v) << c.what;
        }
    }
    // The two triangles of the horizontal line: (p0 + n, p0 - n, p1 + n), (p1 + n, p0 - n, p1 - n).
    const float corners[6][2] = {{0, 8}, {0, 12}, {100, 8}, {100, 8}, {0, 12}, {100, 12}};
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(corners[i][0], V(0, i).x) << i;
        EXPECT_FLOAT_EQ(corners[i][1], V(0, i).y) << i;
    }

    // A line of no length collapses to its point instead of producing NaNs.
    m_renderer->Clear_Vertices();
    m_renderer->Draw_Line(Green, 7, 7, 7, 7, 3);
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ(7.0f, V(0, i).x);
}

TEST_F(Debug_Console_Renderer_Test, Measures_Text_By_Its_Bytes)
{
    float w = -1, h = -1;
    m_renderer->Measure_Text(&w, &h, "abcde", 2.0f);
    EXPECT_FLOAT_EQ(96.0f, w);
    EXPECT_FLOAT_EQ(32.0f, h);
    m_renderer->Measure_Text(&w, &h, "", 2.0f);
    EXPECT_EQ(0.0f, w);
    EXPECT_EQ(0.0f, h);
    m_renderer->Measure_Text(&w, &h, nullptr, 1.0f);
    EXPECT_EQ(0.0f, w);
}

TEST_F(Debug_Console_Renderer_Test, A_Frame_Holds_At_Most_12288_Vertices)
{
    const std::string text(2049, 'x'); // 12,294 vertices asked for
    m_renderer->Draw_Text(0, 0, text.c_str(), 0.01f, Green);
    EXPECT_EQ(12288, m_renderer->Get_Vertex_Count());
    m_renderer->Draw_Line(Green, 0, 0, 1, 1, 1);
    EXPECT_EQ(12288, m_renderer->Get_Vertex_Count());
    m_renderer->Commit_Vertices();
    EXPECT_EQ(12288u, Drawn_Vertices(m_renderer->Get_Mesh()).size());
    m_renderer->Clear_Vertices();
    EXPECT_EQ(0, m_renderer->Get_Vertex_Count());
}

TEST_F(Debug_Console_Renderer_Test, Commit_Hands_The_Mesh_Scaled_Vertices_On_The_Console_Screen)
{
    Tridex_Generated_Mesh* mesh = m_renderer->Get_Mesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(Drawn_Vertices(mesh).empty());
    m_renderer->Draw_Line(Debug_Colour{0.25f, 0.5f, 0.0f, 0.75f}, 0, 300, 800, 300, 600);
    m_renderer->Commit_Vertices();
    const std::vector<Generated_Vertex> v = Drawn_Vertices(mesh);
    ASSERT_EQ(6u, v.size());
    const JQZ_ORVO::Mtx44& m = mesh->Get_Local_Matrix();
    for (size_t k = 0; k < v.size(); ++k) {
        const Debug_Console_Vertex& c = m_renderer->Get_Vertices()[k];
        EXPECT_FLOAT_EQ(c.x / 512, v[k].position.x);
        EXPECT_FLOAT_EQ(c.y / 512, v[k].position.y);
        EXPECT_FLOAT_EQ((50.0f - 0.01f * static_cast<float>(k)) / 512, v[k].position.z);
        EXPECT_EQ(1.0f, v[k].normal.z);
        EXPECT_EQ(0.5f, v[k].color[0]);
        EXPECT_EQ(1.0f, v[k].color[1]);
        EXPECT_EQ(0.75f, v[k].color[3]);
        // The node's transform puts the 800 x 600 screen at x -4/3 to 4/3 and y 1 (top) to -1.
        const float sx = v[k].position.x * m.At(0, 0) + v[k].position.y * m.At(1, 0) + m.At(3, 0);
        const float sy = v[k].position.x * m.At(0, 1) + v[k].position.y * m.At(1, 1) + m.At(3, 1);
        EXPECT_NEAR((c.x - 400) / 300, sx, 1e-5f);
        EXPECT_NEAR((300 - c.y) / 300, sy, 1e-5f);
    }
    EXPECT_NEAR(-4.0f / 3, (0.0f / 512) * m.At(0, 0) + m.At(3, 0), 1e-5f);
    EXPECT_NEAR(-1.0f, (600.0f / 512) * m.At(1, 1) + m.At(3, 1), 1e-5f);
}

TEST_F(Debug_Console_Renderer_Test, Its_View_Sees_Its_Level_Through_Its_Camera)
{
    auto* view = dynamic_cast<Tridex_View_Impl*>(m_renderer->Get_View());
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(m_renderer->Get_Level()->m_minidex.Get(), view->Get_Scene());
    view->Update_From_Camera();
    const View_Camera_Copy& camera = view->Get_Camera_Copy();
    EXPECT_NE(0, camera.projection_kind); // orthographic
    EXPECT_EQ(-10.0f, camera.transform.At(3, 2));
    EXPECT_EQ(0.01f, camera.near_plane);
    EXPECT_EQ(100.0f, camera.far_plane);
}
