// Beam strips: where a beam is cut, how its alpha fades, a quad's corners, and the refusals.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Beam_Geom_Helper.h"

using namespace Gfx_Test;

namespace {

class Beam_Geom_Test : public Fixture {
protected:
    Tridex_Generated_Mesh* Make(u32 vertices)
    {
        Generated_Mesh_Desc desc;
        desc.vertex_count = vertices;
        World().Create_Generated_Mesh(m_node, desc);
        return dynamic_cast<Tridex_Generated_Mesh*>(m_node.Get());
    }
    /// Builds a beam along x from the origin and returns its vertices.
    std::vector<Generated_Vertex> Beam(float length, float time = 0.0f, float speed = 0.0f, u32 room = 4608)
    {
        Tridex_Generated_Mesh* mesh = Make(room);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        {
            Generated_Mesh_Lock lock(mesh);
            const u32 n = Beam_Geom_Helper::Build_Beam(lock, 0, {0.0f, 0.0f}, {1.0f, 0.0f}, length, time, 0.5f, speed,
                                                       white);
            lock.Set_Vertex_Range(0, n);
        }
        return Vertices(mesh);
    }
    JQZ_ORVO::Owner_Ptr<DG_Node> m_node;
};

} // namespace

TEST_F(Beam_Geom_Test, Beams_Are_Cut_At_The_Fades_And_Every_Four_Units)
{
    struct Case {
        float length;
        std::vector<float> cuts;   // segment ends along the beam
        std::vector<float> alphas; // alpha at each segment's start and end
    };
    const float f13 = 1.0f - (1.3f - 0.9f) / 1.1f;
    const Case cases[] = {
        {10.0f, {1.3f, 5.3f, 8.9f, 10.0f}, {0, 1, 1, 1, 1, 1, 1, 0}},
        {2.0f, {1.3f, 2.0f}, {0, f13, f13, 0}},
        {0.5f, {0.5f}, {0, 0}}, // wholly in both fades: 0.5 / 1.3 in, then past the end's fade
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<Generated_Vertex> v = Beam(c.length);
        ASSERT_EQ(v.size(), 6 * c.cuts.size());
        float start = 0.0f;
        for (size_t s = 0; s < c.cuts.size(); ++s) {
            const Generated_Vertex* q = &v[6 * s];
            EXPECT_NEAR(q[0].position.x, start, 1e-5f);
            EXPECT_NEAR(q[1].position.x, c.cuts[s], 1e-5f);
            if (c.length > 0.5f) {
                EXPECT_NEAR(q[0].color[3], c.alphas[2 * s], 1e-5f);
                EXPECT_NEAR(q[1].color[3], c.alphas[2 * s + 1], 1e-5f);
            }
            EXPECT_FLOAT_EQ(q[0].color[0], 0.5f) << "half the colour";
            start = c.cuts[s];
        }
    }
}

TEST_F(Beam_Geom_Test, A_Quad_Spans_The_Width_Across_And_Scrolls_Along)
{
    const std::vector<Generated_Vertex> v = Beam(1.0f, 0.5f, -2.7f); // offset frac(-1.35) = -0.35
    ASSERT_EQ(v.size(), 6u);
    struct Corner {
        float x, y, u, v;
    };
    const Corner want[6] = {{0, -0.25f, 0, -0.35f}, {1, -0.25f, 0, -0.1f}, {0, 0.25f, 1, -0.35f},
                            {0, 0.25f, 1, -0.35f},  {1, -0.25f, 0, -0.1f}, {1, 0.25f, 1, -0.1f}};
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].position.x, want[i].x, 1e-5f);
        EXPECT_NEAR(v[i].position.y, want[i].y, 1e-5f);
        EXPECT_FLOAT_EQ(v[i].position.z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].uv[0], want[i].u);
        EXPECT_NEAR(v[i].uv[1], want[i].v, 1e-5f);
    }
}

TEST_F(Beam_Geom_Test, Refusals_Write_Nothing_And_Say_So)
{
    // Longer than 18 segments of 4: the rest is cut with its line.
    EXPECT_EQ(Beam(80.0f).size(), 6u * Beam_Geom_Helper::max_segments);
    EXPECT_TRUE(Logged("Too long beam to render, reduce beam length or complain to a programmer near you"));
    // A degenerate beam writes nothing, quietly.
    EXPECT_TRUE(Beam(1e-9f).size() == 0);
    // A mesh without room for the next quad keeps what it has.
    EXPECT_EQ(Beam(10.0f, 0.0f, 0.0f, 15).size(), 12u);
    EXPECT_TRUE(Logged("Beam mesh full (15 vertices), quad not drawn."));
}
