// The bullet graphics: draw entries over the two object pools, the beam pool, beam lives and
// flashes, and sparks.
#include "Gfx_Test_Support.h"

#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"

#include <cstdio>
#include <memory>
#include <set>

using namespace Gfx_Test;

namespace {

// Checks the bullet manager frame by frame: tests queue bullets or update beams, call Render once
// per frame and then read the draw entries, pool objects, beam meshes, log or sparks. Queued
// bullets become draw entries sorted by mesh row, each bound to a pool object of its own, and an
// entry with object -1 ends a list that is not full. Beams live in a pool of 32 and need an update
// before each frame that should show them. A beam that is ended goes at the next frame, or first
// flashes out if it was flagged.
constexpr float Bullet_Gfx_Step = 1.0f / 60.0f;
// Wide enough to hold every bullet and beam the tests place.
const View_Box Everywhere{-1000.0f, -1000.0f, 1000.0f, 1000.0f};

// The expected result of Beam_Vertices when a look's two meshes hold the same number of vertices.
std::pair<size_t, size_t> Both(size_t n) { return {n, n}; }

class Spark_Recorder : public Beam_Spark_Spawner {
public:
    void Spawn_Spark(u32 resource, const Mtx44& transform) override { sparks.push_back({resource, transform}); }
    std::vector<std::pair<u32, Mtx44>> sparks;
};

class Bullet_Gfx_Test : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_gfx = std::make_unique<Bullet_Gfx_Manager>(0);
    }
    void TearDown() override
    {
        // The manager goes before the world in which a test may have created its beam meshes.
        m_gfx.reset();
        Fixture::TearDown();
    }
    /// Vertices of the beam meshes of look type (additive, alpha).
    std::pair<size_t, size_t> Beam_Vertices(u32 type)
    {
        // Look 2 uses mesh 4 for additive and mesh 5 for alpha.
        return {Vertices(m_gfx->Get_Beam_Mesh(2 * type)).size(), Vertices(m_gfx->Get_Beam_Mesh(2 * type + 1)).size()};
    }
    std::unique_ptr<Bullet_Gfx_Manager> m_gfx;
};

} // namespace

TEST_F(Bullet_Gfx_Test, The_Logged_Pool_Is_The_One_A_Full_Frame_Draws_From)
{
    // The log names the pool's size: a full queue of the biggest bullets (a glow and a core each)
    // reaches the pool's last object, and no two draws share one.
    int pooled = 0;
    // The size is read from the log rather than from a constant, so the test fails if the logged
    // figure and the objects really drawn drift apart.
    for (const std::string& line : m_log->Texts())
        if (std::sscanf(line.c_str(), "Bullet_Manager has pooled %d Tridex_Objects, each made when a bullet first needs it.",
                        &pooled) == 1)
            break;
    ASSERT_GT(pooled, 0) << "the pool's size is logged";
    for (u32 i = 0; i < Bullet_Gfx_Manager::max_entries; ++i)
        ASSERT_TRUE(m_gfx->Queue({15, 0.0f, 0.0f, 0.0f, 1.0f}));
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    const Bullet_Draw_Entry* e = m_gfx->Get_Draw_Entries();
    std::set<s32> used;
    // A full queue fills every entry and leaves no closing -1, so the loop also needs the bound.
    for (u32 i = 0; i < Bullet_Gfx_Manager::max_draw_entries && e[i].m_object >= 0; ++i)
        EXPECT_TRUE(used.insert(e[i].m_object).second) << "one object per draw";
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(*used.rbegin() + 1, pooled) << "the highest pool object drawn is the pool's last";
    // The pools' records, a mesh row and a matrix pointer each, are what the kilobytes count.
    const size_t record = sizeof(Bullet_Pool_Object);
    EXPECT_GE(record, sizeof(u32) + sizeof(void*));
    // The product is divided last, so the kilobytes are rounded down once, for the whole pool.
    EXPECT_TRUE(Logged("Bullet_Manager Tridex_Object arrays takes " + std::to_string(size_t(pooled) * record / 1024) +
                       " kb of memory."));
}

TEST_F(Bullet_Gfx_Test, An_Empty_Frame_Ends_Its_Draw_List_At_Once)
{
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(m_gfx->Get_Draw_Entries()[0].m_object, -1);
}

TEST_F(Bullet_Gfx_Test, Draw_Entries_Are_Grouped_By_Mesh_And_Each_Object_Draws_Its_Mesh)
{
    // Types 4 (small dark), 0 (very small dark), 4 again, 15 (very big light, no tail).
    const s32 types[] = {4, 0, 4, 15};
    // Each bullet's x is its place in the queue, which lets a sorted entry be traced back to its
    // bullet.
    for (u32 i = 0; i < 4; ++i)
        ASSERT_TRUE(m_gfx->Queue({types[i], static_cast<float>(i), 1.0f, 0.0f, 1.0f}));
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    // Rows: 0 (q1), 2 (q1), 3 (q0, q2), 5 (q0, q2), 22 (q3), 23 (q3).
    struct Want {
        u32 row;
        float x;
    };
    // Four bullets of two draws each give eight entries. Within a row the queue order stays:
    // bullet 0 comes before bullet 2 in rows 3 and 5.
    const Want want[] = {{0, 1}, {2, 1}, {3, 0}, {3, 2}, {5, 0}, {5, 2}, {22, 3}, {23, 3}};
    const Bullet_Draw_Entry* e = m_gfx->Get_Draw_Entries();
    std::set<s32> used;
    for (u32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e[i].m_sort_key, want[i].row);
        EXPECT_FLOAT_EQ(e[i].m_world.m[12], want[i].x);
        const Bullet_Pool_Object& object = m_gfx->Get_Pool_Object(static_cast<u32>(e[i].m_object));
        EXPECT_EQ(object.m_mesh_row, want[i].row) << "the pool object is bound to the record's mesh";
        // The pool object points at the matrix inside the entry itself, so entries must stay where
        // they are once objects are bound to them.
        EXPECT_EQ(object.m_world, &e[i].m_world);
        EXPECT_TRUE(used.insert(e[i].m_object).second) << "one object per draw";
    }
    EXPECT_EQ(e[8].m_object, -1);
}

TEST_F(Bullet_Gfx_Test, A_Bullet_Is_Turned_So_That_Angle_Zero_Points_Along_Y)
{
    const float half_pi = 1.5707964f;
    ASSERT_TRUE(m_gfx->Queue({0, 3.0f, 4.0f, half_pi, 2.0f}));
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    const Mtx44& m = m_gfx->Get_Draw_Entries()[0].m_world;
    // At a quarter turn the rotation cancels out, leaving scale 2 in x and y, z unscaled and the
    // position in elements 12 and 13.
    const float want[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    for (u32 i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], want[i], 1e-6f) << i;
}

TEST_F(Bullet_Gfx_Test, A_Full_Queue_Uses_Both_Pools_To_Their_Ends_And_Fills_Every_Entry)
{
    for (u32 i = 0; i < Bullet_Gfx_Manager::max_entries; ++i)
        ASSERT_TRUE(m_gfx->Queue({15, 0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(m_gfx->Queue({15, 0.0f, 0.0f, 0.0f, 1.0f})) << "the 4097th is refused";
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    s32 highest_additive = -1, highest_alpha = -1;
    const Bullet_Draw_Entry* e = m_gfx->Get_Draw_Entries();
    for (u32 i = 0; i < Bullet_Gfx_Manager::max_draw_entries; ++i) {
        ASSERT_GE(e[i].m_object, 0) << i;
        // Both pools share one index range with the additive objects first, so the additive count
        // is taken off to get an index within the alpha pool.
        if (e[i].m_object < static_cast<s32>(Bullet_Gfx_Manager::additive_objects))
            highest_additive = std::max(highest_additive, e[i].m_object);
        else
            highest_alpha = std::max(highest_alpha, e[i].m_object - static_cast<s32>(Bullet_Gfx_Manager::additive_objects));
    }
    EXPECT_EQ(highest_additive, 65535); // group 15 + 16 x 4095
    EXPECT_EQ(highest_alpha, 32767);    // group 7 + 8 x 4095
}

TEST_F(Bullet_Gfx_Test, The_Beam_Pool_Refuses_The_33rd_And_Reuses_Freed_Entries)
{
    for (u32 i = 0; i < Bullet_Gfx_Manager::max_beams; ++i)
        ASSERT_EQ(m_gfx->Add_Beam(0), static_cast<s32>(i));
    EXPECT_EQ(m_gfx->Add_Beam(0), -1);
    EXPECT_TRUE(Logged("Too many beams active, ignoring latest."));
    // Calls with the refused handle -1 must change nothing, which the count and mask below
    // confirm.
    m_gfx->Update_Beam(-1, {0, 0}, {1, 0}, 1.0f, 0.0f);
    m_gfx->Set_Beam_Flash(-1);
    // Beam 7 was never flagged, so it ends without a flash. The next frame leaves 31 beams with
    // bit 7 clear, and the next Add_Beam gets that entry.
    m_gfx->Set_Beam_Flash(7);
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(m_gfx->Get_Beam_Count(), 31u);
    EXPECT_EQ(m_gfx->Get_Beam_Mask(), 0xFFFFFFFFu & ~(1u << 7));
    EXPECT_EQ(m_gfx->Add_Beam(3), 7);
}

TEST_F(Bullet_Gfx_Test, Beams_Draw_When_Updated_And_Flash_Out_Only_When_Flagged)
{
    m_gfx->Create_Beam_Meshes(World(), Generated_Mesh_Desc{});
    const s32 flagged = m_gfx->Add_Beam(2);
    const s32 plain = m_gfx->Add_Beam(5);
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(Beam_Vertices(2), Both(0)) << "not drawn before its first update";

    // A beam of length 10: four quads in each of its two meshes.
    m_gfx->Update_Beam(flagged, {0, 0}, {10, 0}, 1.0f, 0.0f);
    // Length 10 is cut at 1.3, 5.3, 8.9 and 10, and four quads of six vertices make 24.
    m_gfx->Update_Beam(plain, {0, 5}, {10, 5}, 1.0f, 0.0f);
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(Beam_Vertices(2), Both(24));
    EXPECT_EQ(Beam_Vertices(5), Both(24));
    // The geometry of an earlier update is not drawn again for a living beam, so a beam must be
    // updated every frame to stay visible.
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(Beam_Vertices(2).first, 0u) << "a frame without an update draws nothing";

    // Flagging alone does not end a beam. It decides whether Set_Beam_Flash lets the beam flash
    // out or drops it.
    m_gfx->Flag_Beam_Flash(flagged);
    m_gfx->Set_Beam_Flash(flagged);
    m_gfx->Set_Beam_Flash(plain);
    m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(Beam_Vertices(5).first, 0u) << "gone at the next frame";
    EXPECT_EQ(m_gfx->Get_Beam_Count(), 1u);
    // The flash shows the last geometry while its alpha falls from 1 over 0.35 s.
    float last_alpha = 2.0f;
    // The Render above already showed the first flash frame, so counting starts at 1. The limit of
    // 100 keeps a flash that never ends from hanging the test.
    u32 frames = 1;
    while (m_gfx->Get_Beam_Count() == 1 && frames < 100) {
        const std::vector<Generated_Vertex> v = Vertices(m_gfx->Get_Beam_Mesh(4));
        ASSERT_EQ(v.size(), 24u);
        const float alpha = v[6].color[3]; // a middle quad: full by its fades
        EXPECT_LT(alpha, last_alpha);
        last_alpha = alpha;
        m_gfx->Render(Bullet_Gfx_Step, Everywhere);
        ++frames;
    }
    // 0.35 * 60 = 21, with one frame of slack for rounding in the summed time steps.
    EXPECT_NEAR(frames, 21u, 1u) << "0.35 s at 60 frames a second";
    EXPECT_EQ(m_gfx->Get_Beam_Count(), 0u);
}

TEST_F(Bullet_Gfx_Test, Living_Beams_Throw_Sparks_Along_Themselves_And_Flashing_Ones_Do_Not)
{
    Spark_Recorder sparks;
    m_gfx->Set_Spark_Spawner(&sparks);
    const s32 beam = m_gfx->Add_Beam(4);
    // 400 frames are nearly 7 s, long enough for sparks to be thrown. No beam meshes are created
    // here, so sparks do not depend on them.
    for (int i = 0; i < 400; ++i) {
        m_gfx->Update_Beam(beam, {1, 2}, {1, 22}, 1.0f, 1.0f); // along y, 20 long: reach 16.5, 4 sparks
        m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    }
    ASSERT_FALSE(sparks.sparks.empty());
    // Sparks come in whole groups of four, so a remainder would mean a group was cut short.
    EXPECT_EQ(sparks.sparks.size() % 4, 0u);
    for (const auto& [resource, m] : sparks.sparks) {
        EXPECT_EQ(resource, 244u);
        EXPECT_FLOAT_EQ(m.m[12], 1.0f);
        // The beam starts at y = 2 and its sparks reach 16.5 along it, so y lies between 2 and
        // 18.5 while x stays 1.
        EXPECT_GE(m.m[13], 2.0f);
        EXPECT_LE(m.m[13], 2.0f + 16.5f);
    }
    const size_t before = sparks.sparks.size();
    m_gfx->Flag_Beam_Flash(beam);
    m_gfx->Set_Beam_Flash(beam);
    // 30 frames outlast the flash of about 21, so both the flash and the time after it must stay
    // free of sparks.
    for (int i = 0; i < 30; ++i)
        m_gfx->Render(Bullet_Gfx_Step, Everywhere);
    EXPECT_EQ(sparks.sparks.size(), before);
}
