// Full-screen effects on the recording device: the bloom's chain sizes and registration, and the
// light-shaft tweakables with their initial values.
#include "Render_Test_Support.h"
#include "Recording_Fixture.h"
#include "Test_Display.h"

#include "Display/Display_Control.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/FSX_Utility.h"
#include "Render/Full_Screen_Effect.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Shader_Param.h"

namespace {

using namespace Render_Test;
using View_Test::Test_Display;
using JQZ_ORVO::Owner_Ptr;

// Creates full-screen effects on a device that records its calls, and checks sizes, registration,
// starting values and recorded draw calls rather than pixels. The fixture installs its device as
// the global one and creates the resource collector around each test. The effects get an empty
// shader handle, so no compiled effect is needed. Where calls are compared, the recorder is
// cleared after the set-up, leaving only what the tested call sends.
class Full_Screen_Effect_Test : public JQZ_D3D9_Test::Recording_Test {
protected:
    void SetUp() override
    {
        Recording_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
        Create_Collector(m_device);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the collector goes while the device is still
        // installed.
        Destroy_Collector();
        Set_Global_D3D9_Device(nullptr);
        Recording_Test::TearDown();
    }
};

TEST_F(Full_Screen_Effect_Test, Bloom_Chains_Halve_The_System_Target_Level_By_Level)
{
    Surface_Target system(nullptr, 1280, 720);
    Test_Display display(&system, {1280, 720, 16.0f / 9.0f});
    Owner_Ptr<FSX_Bloom> bloom;
    Create_Bloom(bloom, Resource_Handle());
    EXPECT_EQ(bloom.Get(), Find_Component<Full_Screen_Effect>(Get_Component_Id_Registry().Get_Id("bloom")));
    // The system target's size shifted right by the level: 1280 >> 4 is 80 and 720 >> 4 is 45.
    // Every division is exact, so rounding is not exercised.
    const Render_Size sizes[5] = {{1280, 720}, {640, 360}, {320, 180}, {160, 90}, {80, 45}};
    for (u32 level = 0; level < 5; ++level)
        for (u32 chain = 0; chain < 2; ++chain) {
            Render_Target* target = bloom->Get_Chain_Target(chain, level);
            ASSERT_NE(nullptr, target);
            EXPECT_EQ(sizes[level].width, target->Get_Size().width) << chain << " " << level;
            EXPECT_EQ(sizes[level].height, target->Get_Size().height) << chain << " " << level;
            EXPECT_EQ(D3DFMT_A8R8G8B8, target->Get_Format());
            EXPECT_NE(nullptr, target->Get_Texture_Cell()->p_hw_texture);
        }
    // Chains run from 0 to 1 and levels from 0 to 4; the first index past either end gives null.
    EXPECT_EQ(nullptr, bloom->Get_Chain_Target(2, 0));
    EXPECT_EQ(nullptr, bloom->Get_Chain_Target(0, 5));
    // Taken while the bloom exists, because the lookup after Reset needs it to show that the
    // registration went too.
    const u32 id = bloom->Get_Id();
    bloom.Reset();
    EXPECT_EQ(nullptr, Find_Component<Full_Screen_Effect>(id));
}

TEST_F(Full_Screen_Effect_Test, Effects_Without_An_Output_Draw_Nothing)
{
    Surface_Target system(nullptr, 64, 64);
    Test_Display display(&system, {1280, 720, 16.0f / 9.0f});
    Owner_Ptr<Render_Target_Manager> manager;
    Create_Render_Target_Manager(manager);
    Owner_Ptr<FSX_Bloom> bloom;
    Create_Bloom(bloom, Resource_Handle());
    Owner_Ptr<FSX_Generic> generic;
    Create_Generic_Effect(generic, Resource_Handle());
    Owner_Ptr<Full_Screen_Effect> bright;
    Create_Downscale_With_Treshold(bright, Resource_Handle());
    // Drops whatever creating the manager and the effects recorded, so that only Render can fill
    // the list.
    m_recorder.Clear_Calls();
    for (Full_Screen_Effect* effect : {static_cast<Full_Screen_Effect*>(bloom.Get()),
                                      static_cast<Full_Screen_Effect*>(generic.Get()), bright.Get()})
        effect->Render();
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(m_recorder.Calls().empty()) << m_recorder.Calls().front();
}

TEST_F(Full_Screen_Effect_Test, Light_Shaft_Tweakables_Start_At_Their_Values)
{
    Owner_Ptr<Full_Screen_Effect> bright;
    Create_Downscale_With_Treshold(bright, Resource_Handle());
    // All these values are exact in binary, so the comparison below needs no tolerance.
    const std::pair<const char*, float> table[] = {
        {"fx__lightshaft__brightness_treshold", 0.0f}, {"fx__lightshaft__final_intensity", 0.0f},
        {"fx__lightshaft__radius", 5.0f},              {"fx__lightshaft__radius_clamp", 0.5f},
        {"fx__lightshaft__source_x", 0.0f},            {"fx__lightshaft__source_y", 0.0f},
        {"fx__lightshaft__weight_begin", 20.0f},       {"fx__lightshaft__weight_end", 5.0f},
    };
    for (const auto& [name, value] : table) {
        Shader_Param* param = Find_Shader_Param(JQZ_ORVO::String(name));
        ASSERT_NE(nullptr, param) << name;
        EXPECT_EQ(value, *param->Get_Variable()) << name;
    }
}

TEST_F(Full_Screen_Effect_Test, Utility_Quad_Is_A_Managed_Strip_Over_The_Target)
{
    FSX_Utility utility;
    ASSERT_NE(nullptr, utility.Get_Quad());
    D3DVERTEXBUFFER_DESC desc{};
    utility.Get_Quad()->GetDesc(&desc);
    // Four vertices of 20 bytes each: three floats of position and two of texture coordinates.
    EXPECT_EQ(80u, desc.Size);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, utility.Get_Quad()->Lock(0, 0, &data, D3DLOCK_READONLY));
    // Vertices as x, y, z, u, v in strip order: bottom left, bottom right, top left, top right. V
    // runs against y, so (-1, 1) takes texture corner (0, 0).
    const float expected[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0};
    EXPECT_EQ(0, std::memcmp(expected, data, sizeof expected));
    utility.Get_Quad()->Unlock();
    m_recorder.Clear_Calls();
    utility.Draw_Quad();
    const std::vector<std::string> calls = m_recorder.Calls();
    ASSERT_EQ(3u, calls.size());
    // Position (0x002) and one set of texture coordinates (0x100), matching the five floats of a
    // vertex.
    EXPECT_EQ("SetFVF(0x102)", calls[0]);
    // The buffer's address differs from run to run, so only the text before and after it is
    // compared: stream 0, then offset 0 and stride 20.
    EXPECT_EQ(0u, calls[1].rfind("SetStreamSource(0, ", 0)) << calls[1];
    EXPECT_NE(std::string::npos, calls[1].find(", 0, 20)")) << calls[1];
    // Type 5 is a triangle strip: two triangles from vertex 0 use all four vertices.
    EXPECT_EQ("DrawPrimitive(5, 0, 2)", calls[2]);
}

} // namespace
