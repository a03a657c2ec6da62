// The in-game profiler: section times from the clock, bar heights in logic steps, the peak hold.
#include "Overlay_Test_Support.h"

#include "Debug/Ingame_Profiler.h"
#include "Engine/Game_Runner_Control.h"

#include <gtest/gtest.h>

using namespace Overlay_Test;

namespace {

constexpr float Step = 1.0f / 60.0f;

class Ingame_Profiler_Test : public ::testing::Test {
protected:
    Ingame_Profiler_Test() : m_display(1600, 900), m_profiler(&m_clock)
    {
        m_control.Set_Update_Rate(60.0f);
        m_profiler.Set_Mesh_Node(m_world.Make_Mesh(256));
        m_profiler.Set_Enabled(true);
    }

    // One frame whose update and render take the given numbers of logic steps.
    void Frame(float update_steps, float render_steps)
    {
        m_profiler.Begin_Frame();
        m_profiler.Start_Update();
        m_clock.Advance(update_steps * Step);
        m_profiler.Start_Render();
        m_clock.Advance(render_steps * Step);
        m_profiler.End_Render();
        m_profiler.Draw();
    }
    std::vector<Generated_Vertex> Drawn() { return Drawn_Vertices(m_profiler.Get_Mesh_Node()); }
    // Height of bar b (0 the first bar drawn) above the bottom edge.
    static float Bar_Height(const std::vector<Generated_Vertex>& v, size_t b) { return v[b * 6 + 2].position.y + 1.0f; }

    Device_World m_world;
    Manual_Clock m_clock;
    Game_Runner_Control_Impl m_control;
    Sized_Display m_display;
    Ingame_Profiler m_profiler;
};

} // namespace

TEST_F(Ingame_Profiler_Test, Bars_Measure_Each_Section_In_Logic_Steps)
{
    Frame(1.5f, 0.5f);
    const std::vector<Generated_Vertex> v = Drawn();
    // The reference pair, then update, render and the untimed third section.
    ASSERT_EQ(48u, v.size());
    ASSERT_EQ(48, m_profiler.Get_Vertex_Count());
    struct Row {
        size_t bar;
        float height;
        float width;
        float r, g, b, a;
    };
    const Row rows[] = {
        {0, 1.0f, 0.035f, 2.0f, 2.0f, 2.0f, 0.5f}, {1, 1.0f, 0.015f, 2.0f, 2.0f, 2.0f, 0.7f},
        {2, 1.5f, 0.035f, 2.0f, 1.2f, 1.2f, 0.5f}, {3, 1.5f, 0.015f, 2.0f, 1.2f, 1.2f, 0.7f},
        {4, 0.5f, 0.035f, 1.2f, 1.2f, 2.0f, 0.5f}, {5, 0.5f, 0.015f, 1.2f, 1.2f, 2.0f, 0.7f},
        {6, 0.0f, 0.035f, 0.0f, 0.0f, 0.0f, 0.5f}, {7, 0.0f, 0.015f, 0.0f, 0.0f, 0.0f, 0.7f},
    };
    float x = -16.0f / 9.0f; // the left edge of the 16:9 view
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bar);
        const Generated_Vertex* q = &v[row.bar * 6];
        EXPECT_NEAR(row.height, Bar_Height(v, row.bar), 1e-3f);
        // Two triangles standing on the bottom edge, from the cursor to the cursor plus the width.
        const float xs[6] = {x, x + row.width, x, x, x + row.width, x + row.width};
        const float ys[6] = {-1.0f, -1.0f, row.height - 1.0f, row.height - 1.0f, -1.0f, row.height - 1.0f};
        const float us[6] = {0, 0, 1, 1, 0, 1};
        const float vs[6] = {0, 1, 0, 0, 1, 1};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(xs[i], q[i].position.x, 1e-5f) << i;
            EXPECT_NEAR(ys[i], q[i].position.y, 1e-3f) << i;
            EXPECT_EQ(0.0f, q[i].position.z);
            EXPECT_EQ(us[i], q[i].uv[0]) << i;
            EXPECT_EQ(vs[i], q[i].uv[1]) << i;
            EXPECT_FLOAT_EQ(row.r, q[i].color[0]);
            EXPECT_FLOAT_EQ(row.g, q[i].color[1]);
            EXPECT_FLOAT_EQ(row.b, q[i].color[2]);
            EXPECT_FLOAT_EQ(row.a, q[i].color[3]);
        }
        x += row.width;
    }
}

TEST_F(Ingame_Profiler_Test, A_Peak_Holds_For_120_Drawn_Frames_Unless_Beaten)
{
    Frame(2.0f, 0.25f);
    for (int frame = 1; frame <= 120; ++frame) {
        Frame(1.0f, 0.25f);
        const std::vector<Generated_Vertex> v = Drawn();
        ASSERT_NEAR(1.0f, Bar_Height(v, 2), 1e-3f) << frame;
        ASSERT_NEAR(2.0f, Bar_Height(v, 3), 1e-3f) << frame;
    }
    Frame(1.0f, 0.25f);
    EXPECT_NEAR(1.0f, Bar_Height(Drawn(), 3), 1e-3f);

    // A larger time replaces the peak at once, and a smaller one does not.
    Frame(3.0f, 0.25f);
    EXPECT_NEAR(3.0f, Bar_Height(Drawn(), 3), 1e-3f);
    Frame(2.5f, 0.25f);
    EXPECT_NEAR(3.0f, Bar_Height(Drawn(), 3), 1e-3f);
}

TEST_F(Ingame_Profiler_Test, Disabled_It_Times_But_Draws_Nothing)
{
    m_profiler.Set_Enabled(false);
    Frame(1.5f, 0.5f);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_NEAR(1.5f * Step, m_profiler.Get_Section(0).time, 1e-5f);
    EXPECT_NEAR(0.5f * Step, m_profiler.Get_Section(1).time, 1e-5f);
}

TEST_F(Ingame_Profiler_Test, A_Frame_Without_Rendering_Keeps_The_Last_Render_Time)
{
    Frame(1.0f, 0.75f);
    m_profiler.Begin_Frame();
    m_profiler.Start_Update();
    m_clock.Advance(2.0f * Step);
    EXPECT_NEAR(0.75f * Step, m_profiler.Get_Section(1).time, 1e-5f);
    // The update section is still open: its time is 0 until rendering starts.
    EXPECT_EQ(0.0f, m_profiler.Get_Section(0).time);
}

TEST_F(Ingame_Profiler_Test, A_Node_Too_Small_Keeps_What_Fits)
{
    m_profiler.Set_Mesh_Node(m_world.Make_Mesh(16));
    Frame(1.0f, 1.0f);
    // The range still names every bar; the mesh clamps it to its array.
    EXPECT_EQ(16u, Drawn().size());
    EXPECT_EQ(48, m_profiler.Get_Vertex_Count());
}
