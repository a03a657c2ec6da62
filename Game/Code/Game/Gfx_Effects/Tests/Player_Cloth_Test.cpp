// The player's cloth: its layout and constraints, Verlet steps, the drag of the player's moves,
// the pins and the texture quarter of each flow.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Player_Cloth.h"

#include <cmath>
#include <memory>

using namespace Gfx_Test;

namespace {

// Runs a Player_Cloth by hand and checks its points, constraints and vertices after chosen steps.
// The fixture builds a new cloth in the render world for each test, and its Step passes identity
// matrices, so only time, position and flow vary. Expected positions can therefore be written down
// without any bone transform. The drag test makes its own cloths without a world, and the tint
// test swaps the fixture's cloth for one with another mesh description.
class Player_Cloth_Test : public Fixture {
protected:
    void SetUp() override
    {
        // The base comes first because World() hands out the render world that it creates.
        Fixture::SetUp();
        m_cloth = std::make_unique<Player_Cloth>(&World(), Generated_Mesh_Desc{});
    }
    void TearDown() override
    {
        // The cloth goes before the world that its mesh was made in.
        m_cloth.reset();
        Fixture::TearDown();
    }
    void Step(float dt, const Vec2& position, s32 flow = 0)
    {
        m_cloth->Step(dt, flow, Mtx44::Identity(), Mtx44::Identity(), position);
    }
    std::unique_ptr<Player_Cloth> m_cloth;
};

} // namespace

TEST_F(Player_Cloth_Test, The_Layout_Tapers_Upwards_And_Is_Held_By_Its_Rows_And_Columns)
{
    // Seven rows of seven points, numbered row * 7 + column: row 0 is points 0 to 6, row 6 is
    // points 42 to 48.
    ASSERT_EQ(m_cloth->Get_Point_Count(), 49u);
    EXPECT_FLOAT_EQ(m_cloth->Get_Point(0).current.x, -0.375f);
    EXPECT_FLOAT_EQ(m_cloth->Get_Point(6).current.x, 0.375f);
    // Row 0 is 0.75 wide (-0.375 to 0.375); row 6 starts at -0.1 and is 0.2 wide.
    EXPECT_FLOAT_EQ(m_cloth->Get_Point(42).current.x, -0.1f);
    EXPECT_FLOAT_EQ(m_cloth->Get_Point(48).current.y, 0.45f);
    // 7 rows x 6 sideways links + 6 row gaps x 7 columns = 42 + 42 = 84.
    ASSERT_EQ(m_cloth->Get_Constraint_Count(), 84u);
    // Row 6 first (right-hand neighbours only), then each point's right-hand and next-row ones.
    const Player_Cloth::Constraint& first = m_cloth->Get_Constraint(0);
    EXPECT_EQ(first.a, 42u);
    EXPECT_EQ(first.b, 43u);
    EXPECT_NEAR(first.rest, 0.2f / 6.0f, 1e-6f);
    // Row 6 has taken constraints 0 to 5, so row 5 starts at 6: point 35 is tied to 36 on its
    // right, then to 35 + 7 = 42.
    EXPECT_EQ(m_cloth->Get_Constraint(6).a, 35u);
    EXPECT_EQ(m_cloth->Get_Constraint(6).b, 36u);
    EXPECT_EQ(m_cloth->Get_Constraint(7).b, 42u);
    // Point 6 ends row 0 and has no right-hand neighbour, so its only link, to 6 + 7 = 13, closes
    // the list.
    EXPECT_EQ(m_cloth->Get_Constraint(83).a, 6u);
    EXPECT_EQ(m_cloth->Get_Constraint(83).b, 13u);
}

TEST_F(Player_Cloth_Test, Pinned_Points_Sit_On_The_Bone_And_The_Rest_Hang_Below)
{
    Step(1.0f / 60.0f, {0.0f, 0.0f});
    // The pins are every second point of row 6: 42, 44, 46 and 48.
    for (u32 i = 0; i < 4; ++i) {
        const Vec3 want = Player_Cloth::Attachment(i);
        const Vec3& got = m_cloth->Get_Point(42 + 2 * i).current;
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.z, want.z);
    }
    // Ten seconds of steps let the cloth settle before its shape is judged.
    for (int i = 0; i < 600; ++i)
        Step(1.0f / 60.0f, {0.0f, 0.0f});
    // Points 3 and 45 are the middles of the first and last rows.
    EXPECT_LT(m_cloth->Get_Point(3).current.y, m_cloth->Get_Point(45).current.y - 0.2f) << "the free edge hangs";
    for (u32 i = 0; i < 49; ++i)
        ASSERT_TRUE(std::isfinite(m_cloth->Get_Point(i).current.y)) << i;
}

TEST_F(Player_Cloth_Test, Moves_Up_To_Three_Units_Drag_The_Cloth_Longer_Ones_Are_Teleports)
{
    struct Case {
        float move;
        float shift; // of every point's previous x
    };
    // The shift is 0.03 of the move: 3.0 gives 0.09 and -1.0 gives -0.03, while 3.01 is past the
    // limit and gives none.
    for (const Case& c : {Case{3.0f, 0.09f}, Case{3.01f, 0.0f}, Case{-1.0f, -0.03f}}) {
        SCOPED_TRACE(c.move);
        // Two cloths alike but for the last move: the drag is all that tells them apart. With no
        // time passing a point keeps its velocity, 1.94 c - 0.94 p, so a drag of p shows as -0.94 of it.
        Player_Cloth moved(nullptr, Generated_Mesh_Desc{});
        Player_Cloth still(nullptr, Generated_Mesh_Desc{});
        for (Player_Cloth* cloth : {&moved, &still}) {
            cloth->Step(0.0f, 0, Mtx44::Identity(), Mtx44::Identity(), {0.0f, 0.0f}); // records nothing
            cloth->Step(0.0f, 0, Mtx44::Identity(), Mtx44::Identity(), {0.0f, 0.0f});
        }
        moved.Step(0.0f, 0, Mtx44::Identity(), Mtx44::Identity(), {c.move, 0.0f});
        still.Step(0.0f, 0, Mtx44::Identity(), Mtx44::Identity(), {0.0f, 0.0f});
        // For a move of 3.0 the difference is -0.94 * 0.09 = -0.0846.
        EXPECT_NEAR(moved.Get_Point(0).current.x - still.Get_Point(0).current.x, -0.94f * c.shift, 1e-5f);
    }
}

TEST_F(Player_Cloth_Test, Each_Flow_Shows_Its_Own_Quarter_Of_The_Texture)
{
    struct Case {
        s32 flow;
        float u, v;
    };
    for (const Case& c : {Case{-1, 0.5f, 0.5f}, Case{0, 0.0f, 0.0f}, Case{1, 0.5f, 0.0f}}) {
        SCOPED_TRACE(c.flow);
        Step(1.0f / 60.0f, {2.0f, 1.0f}, c.flow);
        const std::vector<Generated_Vertex> v = Vertices(m_cloth->Get_Mesh());
        ASSERT_EQ(v.size(), Player_Cloth::drawn_vertices);
        // Vertices 0 and 215 are opposite corners of the quarter. For flow -1 they read (0.5, 1.0)
        // and (1.0, 0.5).
        EXPECT_FLOAT_EQ(v[0].uv[0], c.u);
        EXPECT_FLOAT_EQ(v[0].uv[1], 0.5f + c.v);
        EXPECT_FLOAT_EQ(v[215].uv[0], c.u + 0.5f);
        EXPECT_NEAR(v[215].uv[1], c.v, 1e-6f);
        EXPECT_FLOAT_EQ(v[0].color[3], 1.0f);
    }
}

TEST_F(Player_Cloth_Test, The_Tint_Reaches_The_Colours_The_Drawn_Object_Reads)
{
    // A mesh given its material record directly gets a render object to look at.
    Generated_Mesh_Desc base;
    base.tweak_record = &base;
    m_cloth = std::make_unique<Player_Cloth>(&World(), base);
    auto* mesh = dynamic_cast<Tridex_Generated_Mesh_Impl_ST*>(m_cloth->Get_Mesh());
    ASSERT_NE(mesh, nullptr);
    // Fetched once and read again after Set_Tint, so the tint has to reach this same object.
    const Tridex_Object* object = mesh->Get_Object();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->m_first_color, nullptr);
    ASSERT_NE(object->m_second_color, nullptr);
    // Multiplying by one and adding zero leaves the colours as they are until a tint is set.
    EXPECT_EQ((std::vector<float>(object->m_first_color, object->m_first_color + 4)), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ((std::vector<float>(object->m_second_color, object->m_second_color + 4)), (std::vector<float>{0, 0, 0, 0}));

    const float multiply[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    const float add[4] = {0.5f, 0.0f, 0.0f, 1.0f};
    m_cloth->Set_Tint(multiply, add);
    EXPECT_EQ((std::vector<float>(object->m_first_color, object->m_first_color + 4)),
              (std::vector<float>(multiply, multiply + 4)));
    EXPECT_EQ((std::vector<float>(object->m_second_color, object->m_second_color + 4)), (std::vector<float>(add, add + 4)));

    m_cloth->Set_Visible(false);
    EXPECT_TRUE(mesh->Is_Hidden());
    m_cloth->Set_Visible(true);
    EXPECT_FALSE(mesh->Is_Hidden());
}
