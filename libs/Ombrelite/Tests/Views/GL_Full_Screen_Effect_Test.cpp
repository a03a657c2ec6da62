// The full-screen effects with the engine's effects on the OpenGL device: the bloom's blur spreads a
// single bright pixel by its 13 weights, the bright-pass keeps what passes its threshold, the
// generic effect hands its named parameters to the shader, and an effect without a shader clears.
#include "View_GL_Support.h"

#include "Engine/Component_Id_Registry.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/FSX_Utility.h"
#include "Render/Full_Screen_Effect.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Render_Targets_DX9.h"
#include "Render/Shader_Param.h"
#include "Render_Test_Support.h"

#include <cmath>

namespace {

using namespace View_GL_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;

// Renders the full-screen effects on an OpenGL-backed device and checks the pixels read back. A
// test usually loads an engine effect into m_shader, paints m_input with Fill, creates the effect
// with that shader, gives it an input cell and a target handle, and calls Render. Results come
// from Output, or from Read_Target for the bloom's own chain textures. The device and collector
// must be in place before the manager, utility and targets are made, and are taken down after
// them.
class GL_Full_Screen_Effect_Test : public JQZ_D3D9_Test::GL_Test {
protected:
    void SetUp() override
    {
        GL_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
        Create_Collector(m_device);
        Create_Render_Target_Manager(m_manager);
        m_utility = std::make_unique<FSX_Utility>();
        Create_Render_Target(m_input, Get_Component_Id_Registry().New_Id(), {64, 64}, D3DFMT_A8R8G8B8, false);
        // The tests hand this target to the effects through m_output_handle, a weak handle;
        // TearDown releases the handle before the target it refers to.
        m_output = std::make_unique<Render_Test::Surface_Target>(m_device, 64, 64);
        m_output->Handle(m_output_handle);
    }
    void TearDown() override
    {
        // Bindings are dropped first, while the targets and textures they may refer to still
        // exist.
        Unbind();
        m_shader.Reset();
        m_loader.reset();
        m_output_handle.Release();
        m_output.reset();
        m_input.Reset();
        m_utility.reset();
        m_manager.Reset();
        Destroy_Collector();
        Set_Global_D3D9_Device(nullptr);
        GL_Test::TearDown();
    }

    /// Packs the engine effect file under block "shader" and loads it.
    void Load_Effect(const std::string& file)
    {
        // The block name given here is the one Ready and Id look up below. A failed ASSERT leaves
        // only this function; the calling test carries on with the failure recorded.
        ASSERT_TRUE(m_dir.Pack(Shader_Block("shader", 1, Engine_Effect(file)), m_packed));
        m_loader = std::make_unique<Stream_Loader>();
        ASSERT_TRUE(m_loader->Load(m_packed));
        ASSERT_TRUE(m_loader->Ready("shader"));
        JQZ_Streamer_Nov_2004::Get_Typed_Block(m_loader->Get_Streamer(), m_shader, m_loader->Id("shader"), 0);
        ASSERT_NE(nullptr, m_shader.Value());
    }
    /// Binds target alone and clears the viewport p0..p1 of it to color.
    void Fill(Render_Target& target, Render_Point p0, Render_Point p1, D3DCOLOR color)
    {
        Weak_Handle<Render_Target> handle;
        target.Attach(handle);
        // Clears earlier bindings so that the target in slot 0 is the only one when the set is
        // applied.
        m_manager->Reset_Targets();
        m_manager->Set_Render_Target(handle, 0);
        m_manager->Apply_Targets();
        // The clear is confined to the viewport, which is how a test paints a single pixel: {24,
        // 32} to {25, 33} covers one, as p1 is exclusive.
        m_manager->Set_Viewport(p0, p1);
        m_manager->Clear(true, false, color);
        // Unbinds the target, leaving it free to serve as an effect's input and ending its use
        // before the local handle goes away.
        m_manager->Reset_Targets();
    }
    /// The pixels of a texture target, copied into a lockable surface of its size.
    std::vector<D3DCOLOR> Read_Target(Render_Target& target)
    {
        const Render_Size size = target.Get_Size();
        IDirect3DSurface9* copy = Make_Target(UINT(size.width), UINT(size.height));
        // Equal sizes and point filtering copy each pixel unchanged. EXPECT is used because ASSERT
        // cannot return from a function that has a result.
        EXPECT_EQ(D3D_OK, m_device->StretchRect(target.Get_Bind_Surface(), nullptr, copy, nullptr, D3DTEXF_POINT));
        std::vector<D3DCOLOR> pixels = Read(copy);
        // The pixels are already in the vector, so the temporary surface can go.
        copy->Release();
        return pixels;
    }
    std::vector<D3DCOLOR> Output() { return Read(m_output->m_surface); }

    Scratch_Dir m_dir;
    JQZ_Packer::Pack_Result m_packed;
    std::unique_ptr<Stream_Loader> m_loader;
    Resource_Handle m_shader;
    Owner_Ptr<Render_Target_Manager> m_manager;
    std::unique_ptr<FSX_Utility> m_utility;
    Owner_Ptr<Render_Target> m_input;
    std::unique_ptr<Render_Test::Surface_Target> m_output;
    Weak_Handle<Render_Target> m_output_handle;
};

// A D3DCOLOR is laid out as 0xAARRGGBB: for 0xFF123456 these three give 0x12, 0x34 and 0x56.
int Red(D3DCOLOR c) { return int((c >> 16) & 0xFF); }
int Green(D3DCOLOR c) { return int((c >> 8) & 0xFF); }
int Blue(D3DCOLOR c) { return int(c & 0xFF); }

} // namespace

TEST_F(GL_Full_Screen_Effect_Test, Bloom_Blur_Spreads_One_Bright_Pixel_By_The_Normal_Kernel)
{
    Load_Effect("Bloom.fx");
    // One white pixel at (24, 32): at level 3 (8 x 8) it is pixel (3, 4).
    Fill(*m_input, {0, 0}, {64, 64}, 0xFF000000);
    // The black fill comes first, so this pixel is the only light in the input and every non-zero
    // value later comes from it.
    Fill(*m_input, {24, 32}, {25, 33}, 0xFFFFFFFF);
    Render_Test::Surface_Target system(nullptr, 64, 64);
    Test_Display display(&system);

    Owner_Ptr<FSX_Bloom> bloom;
    Create_Bloom(bloom, m_shader);
    EXPECT_EQ(Get_Component_Id_Registry().Get_Id("bloom"), bloom->Get_Id());
    // The chains follow the 64 x 64 system target: 64, 32, 16, 8 and 4 pixels a side.
    for (u32 level = 0; level < 5; ++level) {
        ASSERT_NE(nullptr, bloom->Get_Chain_Target(0, level));
        EXPECT_EQ(64 >> level, bloom->Get_Chain_Target(0, level)->Get_Size().width);
        EXPECT_EQ(64 >> level, bloom->Get_Chain_Target(1, level)->Get_Size().height);
        // No threshold and a scale of 4 carry the pixel's full value down every level.
        bloom->Set_Level_Params(level, 0.0f, 4.0f);
    }
    bloom->Set_Color_Scale_Y(1.0f);
    bloom->Set_Input(0, m_input->Get_Texture_Cell());
    bloom->Set_Target(m_output_handle);
    bloom->Render();

    // The normal density with standard deviation 2, computed here.
    double kernel[13];
    // Tap 6 is the centre, with the largest weight, about 0.199. The 8 is twice the variance of 4.
    for (int k = 0; k < 13; ++k)
        kernel[k] = std::exp(-double((k - 6) * (k - 6)) / 8.0) / std::sqrt(2.0 * 3.14159265358979 * 4.0);

    // B[3]: the horizontal blur of level 3 along row 4.
    const std::vector<D3DCOLOR> horizontal = Read_Target(*bloom->Get_Chain_Target(1, 3));
    // Tap k at pixel x samples x + k - 6, and that is 3 when k = 9 - x. So x = 3 takes the centre
    // tap, about 51 of 255, x = 0 takes tap 9, about 17, and x = 7 takes tap 2, about 7.
    for (int x = 0; x < 8; ++x) {
        const int k = 9 - x; // the tap that reaches pixel 3
        EXPECT_NEAR(255.0 * kernel[k], Red(horizontal[4 * 8 + x]), 1.0) << "row 4, x " << x;
        // The row above stays black, which shows that this pass spreads along x only.
        EXPECT_EQ(0, Red(horizontal[3 * 8 + x])) << "row 3, x " << x;
    }
    // A[3]: the vertical blur of that, the product of the weights.
    const std::vector<D3DCOLOR> both = Read_Target(*bloom->Get_Chain_Target(0, 3));
    // The lit pixel is in row 4, hence tap 10 - y. At (3, 4) both taps are the centre: 255 * 0.199
    // * 0.199 is about 10. The tolerance is wider than for one pass because the value has been
    // rounded to a byte twice.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(255.0 * kernel[9 - x] * kernel[10 - y], Green(both[y * 8 + x]), 1.5) << x << "," << y;

    // The composite keeps the image and lays the glow around the bright pixel.
    const std::vector<D3DCOLOR> out = Output();
    // This pixel was already full white, and adding the glow cannot take it past 255.
    EXPECT_EQ(255, Red(out[32 * 64 + 24]));
    EXPECT_GT(Red(out[32 * 64 + 28]), 0) << "glow four pixels away";
    // Compares distances of 4 and 20 pixels along the bright pixel's own row.
    EXPECT_GT(Red(out[32 * 64 + 28]), Red(out[32 * 64 + 44])) << "the glow fades with distance";
    bloom.Reset();
}

TEST_F(GL_Full_Screen_Effect_Test, Effects_Without_A_Shader_Clear_Their_Output_To_Transparent_Black)
{
    Render_Test::Surface_Target system(nullptr, 64, 64);
    Test_Display display(&system);
    // An empty handle together with a target is a different case from having no target: here the
    // output is cleared, while there no device call is made.
    const Resource_Handle no_shader;
    Owner_Ptr<FSX_Bloom> bloom;
    Create_Bloom(bloom, no_shader);
    Owner_Ptr<FSX_Generic> generic;
    Create_Generic_Effect(generic, no_shader);
    for (Full_Screen_Effect* effect : {static_cast<Full_Screen_Effect*>(bloom.Get()),
                                      static_cast<Full_Screen_Effect*>(generic.Get())}) {
        // Painted white again for each effect, so that the zero, alpha included, can only come
        // from that effect's own Render.
        Fill(*m_output, {0, 0}, {64, 64}, 0xFFFFFFFF);
        effect->Set_Target(m_output_handle);
        effect->Render();
        EXPECT_EQ(0x00000000u, Output()[10 * 64 + 50]);
    }
}

TEST_F(GL_Full_Screen_Effect_Test, Bright_Pass_Keeps_What_Passes_The_Threshold_And_Draws_Nothing_Without_One)
{
    Load_Effect("Downscale_With_Treshold.fx");
    Fill(*m_input, {0, 0}, {64, 64}, 0xFFC0C0C0); // 192 of 255 everywhere
    Owner_Ptr<Full_Screen_Effect> bright;
    Create_Downscale_With_Treshold(bright, m_shader);
    EXPECT_EQ(Get_Component_Id_Registry().Get_Id("lightshaft0"), bright->Get_Id());
    Render_Test::Surface_Target half(m_device, 32, 32);
    Weak_Handle<Render_Target> half_handle;
    half.Handle(half_handle);
    bright->Set_Input(0, m_input->Get_Texture_Cell());
    bright->Set_Target(half_handle);

    // A recognisable colour: finding it unchanged after Render shows that the target was neither
    // drawn to nor cleared.
    Fill(half, {0, 0}, {32, 32}, 0xFF123456);
    bright->Render(); // the threshold starts at 0
    EXPECT_EQ(0xFF123456u, Read(half.m_surface)[5 * 32 + 5]);

    Set_Shader_Param(JQZ_ORVO::String("fx__lightshaft__brightness_treshold"), 0.5f);
    bright->Render();
    // The parameter is set by name, not on the effect, so it is put back to its starting 0 as soon
    // as the render is done.
    Set_Shader_Param(JQZ_ORVO::String("fx__lightshaft__brightness_treshold"), 0.0f);
    const D3DCOLOR c = Read(half.m_surface)[5 * 32 + 5];
    // The threshold is subtracted, not merely compared: 0.5 is 127.5 of 255, and 192 - 127.5
    // leaves 64.5, within the tolerance of 64.
    EXPECT_NEAR(192 - 128, Red(c), 1.5) << std::hex << c;
    EXPECT_NEAR(192 - 128, Blue(c), 1.5) << std::hex << c;
}

TEST_F(GL_Full_Screen_Effect_Test, Generic_Parameters_Reach_The_Shader_Through_Shared_Cells)
{
    Load_Effect("Generic.fx");
    Fill(*m_input, {0, 0}, {64, 64}, 0xFF808080); // 128 of 255
    Owner_Ptr<FSX_Generic> generic;
    Create_Generic_Effect(generic, m_shader);
    generic->Set_Input(0, m_input->Get_Texture_Cell());
    generic->Set_Target(m_output_handle);

    Ref_Ptr<FSX_Parameter_Cell> multiply = generic->Get_Parameter_Cell_By_Text("color_multiply");
    // Compares the cells' addresses: both spellings must lead to the same object, or a value
    // written through one would be missed by users of the other.
    EXPECT_EQ(multiply.Get(), generic->Get_Parameter_Cell(JQZ_ORVO::String("COLOR_MULTIPLY")).Get())
        << "one cell per name, whatever its case";
    Ref_Ptr<FSX_Parameter_Cell> add = generic->Get_Parameter_Cell_By_Text("COLOR_ADD");
    // A name the effect lacks still yields a cell that can be written. The loop below puts 9 in
    // it, and the expected colours hold only if that changes nothing.
    Ref_Ptr<FSX_Parameter_Cell> missing = generic->Get_Parameter_Cell_By_Text("NOT_IN_THE_SHADER");
    EXPECT_NE(multiply.Get(), add.Get());

    struct Case {
        float multiply[4];
        float add[4];
        int red, green, blue; // expected bytes
    };
    // Each channel is input * multiply + add, clamped. In the second row red is 128 * 0.5 + 0.25 *
    // 255, about 128, and blue is 128 * 2, cut to 255. In the third the image is multiplied away
    // and green is the added half alone.
    const Case cases[] = {
        {{1, 1, 1, 1}, {0, 0, 0, 0}, 128, 128, 128},
        {{0.5f, 1, 2, 1}, {0.25f, 0, 0, 0}, 128, 128, 255},
        {{0, 0, 0, 1}, {0, 0.5f, 0, 0}, 0, 128, 0},
    };
    // Only the cells' values change between rounds; the same effect object must pick them up at
    // each Render without being told.
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            multiply->value[i] = c.multiply[i];
            add->value[i] = c.add[i];
            missing->value[i] = 9.0f;
        }
        generic->Render();
        // The input is one flat colour, so any pixel stands for the whole output.
        const D3DCOLOR pixel = Output()[20 * 64 + 20];
        EXPECT_NEAR(c.red, Red(pixel), 1) << std::hex << pixel;
        EXPECT_NEAR(c.green, Green(pixel), 1) << std::hex << pixel;
        EXPECT_NEAR(c.blue, Blue(pixel), 1) << std::hex << pixel;
    }
}

TEST_F(GL_Full_Screen_Effect_Test, A_Reloaded_Shader_Gets_Its_Parameters_Bound_Again)
{
    Load_Effect("Generic.fx");
    Fill(*m_input, {0, 0}, {64, 64}, 0xFF808080);
    Owner_Ptr<FSX_Generic> generic;
    Create_Generic_Effect(generic, m_shader);
    generic->Set_Input(0, m_input->Get_Texture_Cell());
    generic->Set_Target(m_output_handle);
    Ref_Ptr<FSX_Parameter_Cell> multiply = generic->Get_Parameter_Cell_By_Text("COLOR_MULTIPLY");
    // With every factor at 0 the grey input turns black, a result that the shader's own starting
    // value of 1 could not give.
    for (float& v : multiply->value)
        v = 0.0f;
    generic->Render();
    EXPECT_EQ(0, Red(Output()[20 * 64 + 20]));

    // The shader block's record takes a new effect (as a reload does); its COLOR_MULTIPLY starts
    // at 1 until the cell reaches it.
    Shader_Record* record = static_cast<Shader_Record*>(m_shader.Value());
    // Parameter handles belong to one ID3DXEffect. Even an effect built from the same source needs
    // them looked up anew.
    ID3DXEffect* reloaded = Make_Effect(Engine_Effect("Generic.fx"));
    ASSERT_NE(nullptr, reloaded);
    // The record is changed in place: m_shader and the generic effect still refer to the same
    // record, and only the effect inside it is new.
    Bind_Shader_Effect(*record, reloaded);
    // White beforehand, so the black read next must come from this Render. Had the cell not been
    // bound again, red would be 128 from the default of 1.
    Fill(*m_output, {0, 0}, {64, 64}, 0xFFFFFFFF);
    generic->Render();
    EXPECT_EQ(0, Red(Output()[20 * 64 + 20])) << "the cell reaches the reloaded effect";
    // Raises red alone, to show that the cell still drives the new effect after the rebinding, not
    // just once at it.
    multiply->value[0] = 1.0f;
    generic->Render();
    EXPECT_NEAR(128, Red(Output()[20 * 64 + 20]), 1);
    // The effect goes before the record it draws with is freed.
    generic.Reset();
    m_loader.reset(); // frees the record while the reloaded effect is still alive
}
