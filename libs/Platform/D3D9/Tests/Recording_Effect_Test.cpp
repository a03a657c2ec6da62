// Tests of effects on the recording backend: descriptions, values, state saving and pass defaults.
#include "D3D9/Backend.h"
#include "Recording_Fixture.h"
#include "Test_Effects.h"

#include <cstring>

using namespace JQZ_D3D9;
using namespace JQZ_D3D9_Test;

namespace {

// Checks how effects on the recording device look up parameters, store values, apply passes and
// report errors. The fixture builds one effect from k_test_effect on the device that
// Recording_Test set up, and the tests share it through m_effect. Values set on the effect reach
// the device when a pass begins, and the tests read the outcome from the recorder. Begin,
// BeginPass, EndPass and End have to be called in that order, since the saved device state comes
// back at End.
class Recording_Effect : public Recording_Test {
protected:
    void SetUp() override
    {
        // The base class has to run first, as it provides the m_device that the effect is created
        // on.
        Recording_Test::SetUp();
        ASSERT_EQ(D3D_OK, D3DXCreateEffect(m_device, k_test_effect, sizeof(k_test_effect), nullptr, nullptr, 0,
                                           nullptr, &m_effect, nullptr));
    }
    void TearDown() override
    {
        // Stays null if creating the effect failed: googletest runs TearDown even after a fatal
        // failure in SetUp. The release comes before the base TearDown, in the reverse order of
        // SetUp.
        if (m_effect) {
            m_effect->Release();
        }
        Recording_Test::TearDown();
    }

    ID3DXEffect* m_effect = nullptr;
};

TEST_F(Recording_Effect, Finds_Parameters_By_Index_And_Semantic)
{
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(D3D_OK, m_effect->GetDesc(&desc));
    ASSERT_EQ(7u, desc.Parameters);
    // With 7 parameters the valid indices are 0 to 6, so 7 is the first one out of range and gives
    // a null handle.
    EXPECT_EQ(nullptr, m_effect->GetParameter(nullptr, 7));
    D3DXHANDLE handle = m_effect->GetParameter(nullptr, 2);
    D3DXPARAMETER_DESC p{};
    ASSERT_EQ(D3D_OK, m_effect->GetParameterDesc(handle, &p));
    EXPECT_STREQ("BLUR", p.Name);
    EXPECT_EQ(156u, p.Bytes);
    EXPECT_EQ(handle, m_effect->GetParameterBySemantic(nullptr, "blur_offset_x")) << "semantics ignore case";
    EXPECT_EQ(m_effect->GetParameter(nullptr, 0), m_effect->GetParameterBySemantic(nullptr, "TRANSFORMATION"));
    EXPECT_EQ(nullptr, m_effect->GetParameterBySemantic(nullptr, "NORMALS")) << "NORMALS has no semantic";
    ASSERT_EQ(D3D_OK, m_effect->GetParameterDesc(m_effect->GetParameter(nullptr, 3), &p));
    // A parameter without a semantic has a null pointer here, not an empty string, so callers must
    // check before they compare.
    EXPECT_EQ(nullptr, p.Semantic);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_effect->GetParameterDesc("NO_SUCH", &p));
}

TEST_F(Recording_Effect, SetValue_Keeps_Packed_Bytes_And_Holds_Textures)
{
    D3DXHANDLE tint = m_effect->GetParameterBySemantic(nullptr, "CUSTOM_COLOR");
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(D3D_OK, m_effect->SetValue(tint, color, 16));
    const float half[2] = {9.0f, 8.0f};
    // Writes the first two floats of four; the third must still be 0.75 from the call before.
    ASSERT_EQ(D3D_OK, m_effect->SetValue(tint, half, 8)) << "fewer bytes set the leading part";
    std::vector<unsigned char> bytes = Effect_Value_Bytes(m_effect, "TINT");
    float back[4];
    std::memcpy(back, bytes.data(), 16);
    EXPECT_EQ(9.0f, back[0]);
    EXPECT_EQ(8.0f, back[1]);
    EXPECT_EQ(0.75f, back[2]);
    const float too_many[8] = {};
    EXPECT_EQ(D3D_OK, m_effect->SetValue("TINT", too_many, 32)) << "a name works as a handle; extra bytes are cut";
    EXPECT_EQ(16u, Effect_Value_Bytes(m_effect, "TINT").size());
    EXPECT_EQ(D3DERR_INVALIDCALL, m_effect->SetValue(nullptr, color, 16));

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK,
              m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    D3DXHANDLE diffuse = m_effect->GetParameterBySemantic(nullptr, "DIFFUSE_MAP");
    // The description gives the size a caller must pass: the texture pointer's.
    D3DXPARAMETER_DESC desc{};
    ASSERT_EQ(D3D_OK, m_effect->GetParameterDesc(diffuse, &desc));
    EXPECT_EQ(D3DXPC_OBJECT, desc.Class);
    EXPECT_EQ(sizeof texture, desc.Bytes);
    // The value is the pointer itself, so the address of the variable is passed. The effect takes
    // its own reference, which is the 1 left when the test releases its own below.
    ASSERT_EQ(D3D_OK, m_effect->SetValue(diffuse, &texture, desc.Bytes));
    EXPECT_EQ(1u, texture->Release()) << "the effect holds what it binds";
    m_effect->OnLostDevice();
    // The effect's reference was the last one, so dropping it destroys the texture and leaves the
    // effect as the one live object.
    EXPECT_EQ(std::vector<std::string>{m_recorder.Name_Of(m_effect) + " effect refs=1"}, m_recorder.Live_Objects())
        << "a lost device drops the effect's textures";
    m_effect->OnResetDevice();
}

TEST_F(Recording_Effect, Passes_Start_From_Default_States_And_End_Restores)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    m_effect->SetValue("DIFFUSE", &texture, sizeof texture);
    const float fog_start = 500000.0f;
    DWORD fog_bits;
    // Render states are DWORDs, and FOGSTART expects the bits of the float. A plain conversion
    // would store the integer 500000 instead.
    std::memcpy(&fog_bits, &fog_start, 4);
    m_device->SetRenderState(D3DRS_FOGSTART, fog_bits);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);

    UINT passes = 0;
    ASSERT_EQ(D3D_OK, m_effect->Begin(&passes, 0));
    EXPECT_EQ(2u, passes);
    // Two passes mean indices 0 and 1. The refused call opens no pass, so BeginPass(0) can follow
    // directly.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_effect->BeginPass(2));
    ASSERT_EQ(D3D_OK, m_effect->BeginPass(0));
    EXPECT_EQ(D3DZB_FALSE, m_recorder.Render_State(D3DRS_ZENABLE));
    EXPECT_EQ(D3DCULL_NONE, m_recorder.Render_State(D3DRS_CULLMODE));
    // The test set ZFUNC to ALWAYS before Begin, so LESSEQUAL shows that the caller's states do
    // not leak into a pass.
    EXPECT_EQ(D3DCMP_LESSEQUAL, m_recorder.Render_State(D3DRS_ZFUNC)) << "a pass starts from the default states";
    m_effect->EndPass();
    ASSERT_EQ(D3D_OK, m_effect->BeginPass(1));
    EXPECT_EQ(D3DCULL_CCW, m_recorder.Render_State(D3DRS_CULLMODE));
    EXPECT_EQ(D3DBLEND_SRCALPHA, m_recorder.Render_State(D3DRS_SRCBLEND));
    EXPECT_EQ(D3DTEXF_LINEAR, m_recorder.Sampler_State(0, D3DSAMP_MINFILTER));
    EXPECT_EQ(D3DTADDRESS_CLAMP, m_recorder.Sampler_State(0, D3DSAMP_ADDRESSU));
    EXPECT_EQ(m_recorder.Name_Of(texture), m_recorder.Texture_Name(0));
    // Set on the device directly, not by the effect, and still undone by End: the check below
    // finds the default 0xFFFFFFFF that was there before Begin.
    m_device->SetRenderState(D3DRS_BLENDFACTOR, 0xFFFF7F00);
    EXPECT_EQ(D3D_OK, m_effect->CommitChanges());
    m_effect->EndPass();
    EXPECT_EQ(D3DERR_INVALIDCALL, m_effect->CommitChanges()) << "outside a pass";
    ASSERT_EQ(D3D_OK, m_effect->End());
    EXPECT_EQ(fog_bits, m_recorder.Render_State(D3DRS_FOGSTART));
    EXPECT_EQ(D3DCMP_ALWAYS, m_recorder.Render_State(D3DRS_ZFUNC));
    EXPECT_EQ(0xFFFFFFFFu, m_recorder.Render_State(D3DRS_BLENDFACTOR));
    EXPECT_EQ(D3DTEXF_POINT, m_recorder.Sampler_State(0, D3DSAMP_MINFILTER));
    // Empties the stage so that the device keeps no reference to the texture; the effect has its
    // own until TearDown.
    m_device->SetTexture(0, nullptr);
    texture->Release();
    const std::vector<std::string> calls = m_recorder.Calls_Named("BeginPass");
    // The refused BeginPass(2) is logged first, followed by those for passes 0 and 1.
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(m_recorder.Name_Of(m_effect) + ".BeginPass(2) -> D3DERR_INVALIDCALL", calls[0]);
}

TEST_F(Recording_Effect, A_Malformed_Effect_Reports_Its_Error_Text)
{
    // The bad value stands on the third line, and the message counts lines from 1. The length
    // passed below leaves out the terminating null.
    const char text[] = "effect 1\npass 0\nstate ZEnable maybe\n";
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA,
              D3DXCreateEffect(m_device, text, sizeof(text) - 1, nullptr, nullptr, 0, nullptr, &effect, &errors));
    EXPECT_EQ(nullptr, effect);
    ASSERT_NE(nullptr, errors);
    EXPECT_STREQ("line 3: bad value \"maybe\" for ZEnable", static_cast<const char*>(errors->GetBufferPointer()));
    errors->Release();
    // The source is valid this time, so the error can come from nowhere but the injected failure.
    // D3DX functions can be made to fail by name just like device methods.
    m_recorder.Fail_Next("D3DXCreateEffect", E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, D3DXCreateEffect(m_device, k_test_effect, sizeof(k_test_effect), nullptr, nullptr, 0,
                                              nullptr, &effect, &errors));
    ASSERT_NE(nullptr, errors);
    errors->Release();
}

} // namespace
