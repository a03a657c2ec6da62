// Screen quads on the OpenGL device: made through a ready stream's generated-mesh table, their
// alpha and fill read back from the target.
#include "Core/Poll_Until.h"
#include "GL_Fixture.h"
#include "Mesh_Test_Support.h"

#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Render/Effect_Passes.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Scenery/Screen_Quad.h"
#include "Scenery/View_Setup.h"
#include "Streaming/Stream.h"
#include "Visibility/Dummy_Space_Partition.h"

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;

namespace {

// Draws a streamed, alpha-blended quad into a real target and judges it by the red of single
// pixels. The fixture installs the device, opens the packed stream and pumps it until every block
// has a value; only then can a Screen_Quad find its material through the table. Each Draw()
// submits the quad's mesh and renders whatever objects come back, so a hidden quad simply leaves
// the cleared black.
const std::string k_screen_quad_effect =
    Vertex_Colour_Effect("state AlphaBlendEnable true\nstate SrcBlend SrcAlpha\nstate DestBlend InvSrcAlpha\n");

// The table's key 3 is the key the tests pass to the quad. The manifest entry is how the stream
// leads to that table, since no block id is given.
const std::string k_world = "manifest\n  entry 6 \"genmesh\" table\n" + Generated_Mesh_Table(3) + R"(block mesh MESH
  u32 0 0 0
  link material
  u32 0 1
)" + Material_Block(0);

class GL_Screen_Quad_Test : public JQZ_D3D9_Test::GL_Test {
protected:
    void SetUp() override
    {
        GL_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
        // Clears mappings that may be left from earlier in the process, so each test starts with a
        // fresh set.
        Shutdown_Parameter_Mappings();
        Initialize_Parameter_Mappings();
        m_world.Create();
    }
    void TearDown() override
    {
        // Users go before what they use: the world, then the block handles, then the stream that
        // served them, and the device last.
        m_world.Reset();
        m_handles.clear();
        m_stream.Reset();
        Shutdown_Parameter_Mappings();
        Set_Global_D3D9_Device(nullptr);
        GL_Test::TearDown();
    }
    /// Opens stream.dat and loads every block.
    bool Open(const JQZ_Packer::Pack_Result& packed)
    {
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        // Nothing advances by waiting alone; each poll has to call Update(). A timeout returns
        // false.
        if (!Testing::Poll_Until([&] {
                m_stream->Update();
                return m_stream->Get_When_Ready();
            }))
            return false;
        // Sized before the first request, so no handle moves while its block is still loading.
        m_handles.resize(packed.m_blocks.size());
        for (size_t i = 0; i < packed.m_blocks.size(); ++i)
            JQZ_Streamer_Nov_2004::Get_Typed_Block(*m_stream->Get_Streamer(), m_handles[i], packed.m_blocks[i].m_id, 0);
        // Stops at the first handle without a value, pumps the stream once and starts over on the
        // next poll.
        return Testing::Poll_Until([&] {
            for (const auto& h : m_handles)
                if (!h.Value()) {
                    m_stream->Update();
                    return false;
                }
            return true;
        });
    }
    /// Submits the quad and draws what it hands over; the red channel at (x, 32) for each x.
    std::vector<u32> Draw(Screen_Quad& quad, std::initializer_list<UINT> xs) { return Draw(quad, xs, m_view); }
    std::vector<u32> Draw(Screen_Quad& quad, std::initializer_list<UINT> xs, const View_Setup& view)
    {
        Collect collect;
        static_cast<Tridex_Generated_Mesh_Impl_ST*>(quad.Get_Mesh())->Submit(view, collect);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (Tridex_Object* object : collect.objects) {
            EXPECT_EQ(1u, Begin_Effect(*object->m_draw_data->shader));
            Begin_Pass(0);
            Draw_Geometry(Get_Device_Holder(), *object);
            End_Pass();
            End_Effect(Get_Device_Holder());
        }
        std::vector<u32> red;
        // Pixels are 0xAARRGGBB, so red is bits 16 to 23.
        for (UINT x : xs)
            red.push_back((Pixel(x, 32) >> 16) & 0xFF);
        return red;
    }

    const View_Setup m_view{JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f};
    Scene_World m_world;
    Ref_Ptr<Stream> m_stream;
    std::vector<Resource_Handle> m_handles;
};

// Allows a difference of 2 for rounding. Adding on either side avoids the unsigned wrap that 0 - 2
// would cause.
bool Near(u32 expected, u32 actual) { return actual + 2 >= expected && actual <= expected + 2; }

} // namespace

TEST_F(GL_Screen_Quad_Test, Alpha_Hides_Shows_And_Fills)
{
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(k_world + Shader_Block("shader", 1, k_screen_quad_effect), packed));
    ASSERT_TRUE(Open(packed));

    Screen_Quad_Full_Screen quad(*m_stream, m_world.Get_Minidex(), 3, 0.0f, 0);
    auto* mesh = static_cast<Tridex_Generated_Mesh_Impl_ST*>(quad.Get_Mesh());
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, mesh->Get_Object());
    EXPECT_TRUE(mesh->Is_Hidden()); // alpha 0
    EXPECT_EQ((std::vector<u32>{0, 0}), Draw(quad, {2, 61}));

    // Colour (0.5, 0.5, 0.5, 0.5) blended over black: a quarter of full red, edge to edge.
    quad.Set_Alpha(0.5f);
    EXPECT_FALSE(mesh->Is_Hidden());
    std::vector<u32> red = Draw(quad, {0, 63});
    EXPECT_TRUE(Near(64, red[0]) && Near(64, red[1])) << red[0] << " " << red[1];

    // Half filled: the left half only.
    quad.Set_Fill(0.5f);
    // The target is 64 pixels wide, so the fill ends at 32; the probes at 30 and 34 stand on
    // either side of that edge.
    red = Draw(quad, {10, 30, 34, 54});
    EXPECT_TRUE(Near(64, red[0]) && Near(64, red[1])) << red[0] << " " << red[1];
    EXPECT_EQ(0u, red[2]);
    EXPECT_EQ(0u, red[3]);

    // Alpha is clamped to 0 to 1. The quad hides at 0.01 and shows again at 0.0101, so the limit
    // itself still counts as hidden.
    quad.Set_Alpha(1.5f);
    EXPECT_EQ(1.0f, quad.Get_Alpha());
    quad.Set_Alpha(0.01f);
    EXPECT_TRUE(mesh->Is_Hidden());
    quad.Set_Alpha(0.0101f);
    EXPECT_FALSE(mesh->Is_Hidden());
    quad.Set_Alpha(-0.2f);
    EXPECT_EQ(0.0f, quad.Get_Alpha());
    EXPECT_TRUE(mesh->Is_Hidden());
}

// The game draws one 16:9 picture whatever the window's shape: a full-screen quad spans that
// picture edge to edge under the menus' projection (x from -16/9 to 16/9), and no more.
TEST_F(GL_Screen_Quad_Test, A_Full_Screen_Quad_Spans_The_16_By_9_Picture)
{
    Scratch_Dir dir;
    JQZ_Packer::Pack_Result packed;
    ASSERT_TRUE(dir.Pack(k_world + Shader_Block("shader", 1, k_screen_quad_effect), packed));
    ASSERT_TRUE(Open(packed));

    JQZ_ORVO::Mtx44 picture = JQZ_ORVO::Mtx44::Identity();
    // Scales x by 9/16, which brings 16/9 to the clip edge at 1. Under the identity view of the
    // other test the quad's ends lie outside the target, so its true width could not be seen
    // there.
    picture.m[0] = 1.0f / Target_Aspect;
    const View_Setup view{JQZ_ORVO::Mtx44::Identity(), picture, 1.5707964f, 1.0f, 10.0f, 1.0f};
    Screen_Quad_Full_Screen quad(*m_stream, m_world.Get_Minidex(), 3, 1.0f, 0);
    const std::vector<u32> red = Draw(quad, {0, 2, 32, 61, 63}, view);
    // At full alpha the 0.5 colour replaces the black: 0.5 x 255 is about 128.
    for (size_t i = 0; i < red.size(); ++i)
        EXPECT_TRUE(Near(128, red[i])) << i << ": " << red[i];
    // Half filled it ends at the picture's middle.
    quad.Set_Fill(0.5f);
    const std::vector<u32> half = Draw(quad, {2, 29, 35, 61}, view);
    EXPECT_TRUE(Near(128, half[0]) && Near(128, half[1])) << half[0] << " " << half[1];
    EXPECT_EQ(0u, half[2]);
    EXPECT_EQ(0u, half[3]);
}
