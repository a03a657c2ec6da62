// The attracted texture: its squares' pull towards home, their fade, the scattered mode, and the
// square grid's vertices.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Attracted_Texture.h"

#include <cmath>
#include <memory>

using namespace Gfx_Test;

namespace {

const JQZ_ORVO::AA_Box_2D Box{0.0f, 0.0f, 4.0f, 2.0f};
constexpr float Step = 1.0f / 60.0f;

class Attracted_Texture_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_texture = std::make_unique<Attracted_Texture>(&World(), Generated_Mesh_Desc{}, 0);
    }
    void TearDown() override
    {
        m_texture.reset();
        Fixture::TearDown();
    }
    void Run(int updates, const std::vector<Vec2>& attractors)
    {
        for (int i = 0; i < updates; ++i)
            m_texture->Update(Step, Box, attractors.data(), static_cast<u32>(attractors.size()));
    }
    std::unique_ptr<Attracted_Texture> m_texture;
};

} // namespace

TEST_F(Attracted_Texture_Test, Alone_The_Squares_Wander_Apart_And_Fade_Near_One_They_Come_Home)
{
    Run(200, {});
    EXPECT_FLOAT_EQ(m_texture->Get_Square(0).alpha, 0.4f);
    const Attracted_Texture::Square_Motion& m = m_texture->Get_Motion(0);
    EXPECT_GT(std::hypot(m.current.x, m.current.y), 0.2f) << "drifted away from home";
    // An attractor at the centre: every offset decays by 5 % of what is left each update.
    const float before = m_texture->Get_Square(3).offset_x;
    Run(1, {{2.0f, 1.0f}});
    EXPECT_NEAR(m_texture->Get_Square(3).offset_x, before * 0.95f, 1e-6f);
    EXPECT_FLOAT_EQ(m_texture->Get_Square(3).alpha, 1.0f);
}

TEST_F(Attracted_Texture_Test, The_Scattered_Mode_Ignores_The_Attractors_And_A_Hidden_One_Keeps_Still)
{
    m_texture->Set_Mode(Attracted_Texture::mode_scattered);
    Run(100, {{2.0f, 1.0f}});
    EXPECT_FLOAT_EQ(m_texture->Get_Square(0).alpha, 0.4f);
    m_texture->Set_Visible(false);
    const Square_State kept = m_texture->Get_Square(5);
    Run(10, {});
    EXPECT_EQ(m_texture->Get_Square(5).offset_x, kept.offset_x);
}

TEST_F(Attracted_Texture_Test, The_Grid_Covers_The_Box_With_The_Picture_Upright)
{
    Run(1, {{2.0f, 1.0f}}); // at home: offsets 0, alpha 1
    const std::vector<Generated_Vertex> v = Vertices(m_texture->Get_Mesh());
    ASSERT_EQ(v.size(), 48u);
    // Square 0 is the bottom-left cell [0, 1] x [0, 1]; its texture is the picture's bottom left.
    struct Corner {
        float x, y, u, v;
    };
    const Corner want[6] = {{0, 0, 0, 1}, {1, 0, 0.25f, 1}, {0, 1, 0, 0.5f}, {0, 1, 0, 0.5f}, {1, 0, 0.25f, 1}, {1, 1, 0.25f, 0.5f}};
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].position.x, want[i].x);
        EXPECT_FLOAT_EQ(v[i].position.y, want[i].y);
        EXPECT_FLOAT_EQ(v[i].uv[0], want[i].u);
        EXPECT_FLOAT_EQ(v[i].uv[1], want[i].v);
        EXPECT_FLOAT_EQ(v[i].color[3], 1.0f);
    }
    // The last square is the top-right cell.
    EXPECT_FLOAT_EQ(v[47].position.x, 4.0f);
    EXPECT_FLOAT_EQ(v[47].position.y, 2.0f);
    EXPECT_FLOAT_EQ(v[47].uv[1], 0.0f);
}
