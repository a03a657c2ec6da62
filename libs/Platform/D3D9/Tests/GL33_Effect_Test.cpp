// Pixel tests of effects and textures on the OpenGL device: values, matrices, pass states, DDS formats.
#include "D3D9/gl33/GL_Functions.h"
#include "GL_Fixture.h"
#include "Test_DDS.h"

using namespace JQZ_D3D9_Test;

namespace {

using GL_Effect = GL_Test;


// Draws small scenes through effects and file-made textures on the OpenGL device and checks the
// colours that come back. An effect test compiles a text effect, binds a quad, sets parameters,
// draws between BeginPass and EndPass, and reads single pixels of the fixture's target. The
// texture tests build a DDS file in memory, create a texture from it and pass it to Sample, which
// draws it one texel per pixel into a target of its own and returns the pixels. Values set inside
// a pass need CommitChanges before the draw that should use them, and bindings are dropped with
// Unbind after drawing.
TEST_F(GL_Effect, Commits_Changed_Values_And_Reads_Matrices_As_Rows)
{
    ID3DXEffect* effect = Make_Effect(R"(effect 1
param float4x4 WORLD : TRANSFORMATION
param float3 COLORS[2] : COLORS
param float ALPHA = 1
pass 0
state CullMode None
vertex
in vec4 POSITION0;
void main() { gl_Position = WORLD * POSITION0; }
end
fragment
void main() { COLOR0 = vec4(COLORS[1], ALPHA); }
end
)");
    // Make_Effect has already reported the compile errors; stopping here keeps the calls below
    // from going through a null pointer.
    ASSERT_NE(nullptr, effect);
    // A quad over the left half; the row-vector translation in row 3 moves it right by half the screen.
    const float quad[] = {-1, 1, 0, 1, -1, -1, 0, -1};
    // As a strip, the four corners make two triangles covering x from -1 to 0, which is pixel
    // columns 0 to 31 of the 64.
    Bind_Positions_2D(quad, sizeof(quad));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    // Two float3 values packed without padding, 24 bytes in all. The shader reads COLORS[1], so
    // the red at bytes 12 to 23 is what shows, not the blue in front of it.
    const float red_then_green[6] = {0, 0, 1, 1, 0, 0};
    const float green[6] = {0, 0, 1, 0, 1, 0};
    // The effect declares this semantic in capitals, so finding it here also depends on the lookup
    // ignoring case. The 64 bytes are the 16 floats of the matrix.
    effect->SetValue(effect->GetParameterBySemantic(nullptr, "transformation"), identity, 64);
    effect->SetValue("COLORS", red_then_green, 24);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->SetValue("WORLD", moved, 64);
    effect->SetValue("COLORS", green, 24);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); // before CommitChanges: old values
    // Carries the new matrix and colours to the shader while the pass stays open. The quad now
    // spans x from 0 to 1, the right half.
    effect->CommitChanges();
    const float half = 0.5f;
    effect->SetValue("ALPHA", &half, 4);
    // Only ALPHA has changed since the last commit, so the moved matrix and the green must survive
    // a commit that does not touch them.
    effect->CommitChanges();
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(0xFFFF0000u, Pixel(10, 10));
    // The pass does not blend, so the shader's alpha lands in the target as it is. 0.5 * 255 is
    // 127.5, which may round to 0x7F or 0x80, hence Near.
    EXPECT_TRUE(Near(0x8000FF00u, Pixel(50, 10))) << std::hex << Pixel(50, 10);
    // The bindings go before TearDown releases the buffer and the declaration.
    Unbind();
}

TEST_F(GL_Effect, Each_Pass_Starts_From_Default_States_And_End_Restores_Them)
{
    ID3DXEffect* effect = Make_Effect(R"(effect 1
param float4 COLOR
pass 0
state AlphaBlendEnable true
state SrcBlend One
state DestBlend One
state ZEnable false
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; }
end
fragment
void main() { COLOR0 = COLOR; }
end
pass 1
vertex
in vec4 POSITION0;
void main() { gl_Position = vec4(POSITION0.xy, 0.5, 1.0); }
end
fragment
void main() { COLOR0 = COLOR; }
end
pass 2
state AlphaTestEnable true
state AlphaFunc Greater
state AlphaRef 128
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; }
end
fragment
void main() { COLOR0 = COLOR; }
end
)");
    ASSERT_NE(nullptr, effect);
    // Covers the whole target, so a single pixel is enough to judge each pass.
    const float quad[] = {-1, 1, 1, 1, -1, -1, 1, -1};
    Bind_Positions_2D(quad, sizeof(quad));
    // Clears colour only; the depth of 1.0 that pass 1 is tested against comes from SetUp.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF200000, 1.0f, 0);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); // outside the effect: restored by End
    const float dim_green[4] = {0, 0.25f, 0, 0.25f};
    // Set before BeginPass, so passes 0 and 1 both draw with it and neither needs a commit.
    effect->SetValue("COLOR", dim_green, 16);
    UINT passes = 0;
    ASSERT_EQ(D3D_OK, effect->Begin(&passes, 0));
    ASSERT_EQ(3u, passes);
    effect->BeginPass(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->EndPass();
    // One plus One adds source and target: red 0x20 stays, green gains 0.25 * 255, about 0x40, and
    // alpha 0xFF + 0x40 saturates at 0xFF.
    EXPECT_TRUE(Near(0xFF204000u, Pixel(5, 5))) << "added: " << std::hex << Pixel(5, 5);
    // Pass 1 has no states of its own: no blending, depth test on against the cleared depth of 1.0.
    effect->BeginPass(1);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->EndPass();
    // The source replaces the target, alpha included. Had pass 0's additive blending carried over,
    // red would still be 0x20 and green would have grown to about 0x80.
    EXPECT_TRUE(Near(0x40004000u, Pixel(5, 5))) << "replaced: " << std::hex << Pixel(5, 5);
    // Pass 2 keeps only fragments whose alpha is above 128.
    const float opaque_red[4] = {1, 0, 0, 0.6f};
    effect->SetValue("COLOR", opaque_red, 16);
    effect->BeginPass(2);
    // Alpha 0.6 is 153, above 128, so red is written. The quad lies at depth 0, in front of pass
    // 1's 0.5, which leaves the decision to the alpha test.
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    const float faint_blue[4] = {0, 0, 1, 0.4f};
    effect->SetValue("COLOR", faint_blue, 16);
    // Needed because the colour changed after BeginPass; the red above was set before it and went
    // in with the pass.
    effect->CommitChanges();
    // Alpha 0.4 is 102, not above 128, so each fragment is dropped and the red must remain.
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->EndPass();
    effect->End();
    // 0x99 is 153, the red draw's own alpha, stored unblended.
    EXPECT_TRUE(Near(0x99FF0000u, Pixel(5, 5))) << "alpha-tested: " << std::hex << Pixel(5, 5);
    Unbind();
}

TEST_F(GL_Effect, Reports_GLSL_Errors_With_Pass_And_Line)
{
    const std::string text = "effect 1\npass 0\nvertex\nvoid main() { gl_Position = vec4(0.0); }\nend\n"
                             "fragment\nvoid main() {\n  COLOR0 = undefined_thing;\n}\nend\n";
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateEffect(m_device, text.data(), UINT(text.size()), nullptr, nullptr, 0,
                                                    nullptr, &effect, &errors));
    EXPECT_EQ(nullptr, effect);
    // Stops the test before the buffer is read when no message came back.
    ASSERT_NE(nullptr, errors);
    const std::string message = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(std::string::npos, message.find("pass 0 fragment")) << message;
    EXPECT_NE(std::string::npos, message.find(":8")) << "line 8 of the effect: " << message;
    // The caller owns the error buffer. It is not in m_objects, so it has to be released here.
    errors->Release();
}

// Draws a texture over a small lockable target with point sampling, texel centres on pixel centres.
class GL_Texture_Test : public GL_Test {
protected:
    // Builds an effect around the given sampler type and GLSL lookup expression, draws one quad
    // and returns the target's pixels, top row first. The result is empty when the effect or the
    // target could not be made, so callers check its size before indexing. The small target stays
    // bound afterwards, which means Pixel would not show what was drawn here.
    std::vector<D3DCOLOR> Sample(IDirect3DBaseTexture9* texture, UINT width, UINT height, const char* sampler_type,
                                 const char* lookup)
    {
        const std::string text = std::string("effect 1\nparam ") + sampler_type + R"( IMAGE
pass 0
sampler s_image IMAGE MinFilter=Point MagFilter=Point AddressU=Clamp AddressV=Clamp AddressW=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = POSITION0; v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main() { COLOR0 = )" + lookup + R"(; }
end
)";
        ID3DXEffect* effect = Make_Effect(text);
        IDirect3DSurface9* target = Make_Target(width, height);
        m_objects.push_back(target);
        if (!effect || !target) {
            return {};
        }
        // Shifted by half a pixel up and left, as Direct3D 9 wants for texel-exact copies.
        const float dx = 1.0f / float(width), dy = 1.0f / float(height);
        // Each vertex is x, y, z, u, v: five floats, matching the FVF and the stride of 20 set
        // below. v grows downwards, so the first texel row of the file ends up in the top pixel
        // row.
        const float quad[] = {-1 - dx, 1 + dy, 0, 0, 0, 1 - dx, 1 + dy, 0, 1, 0,
                              -1 - dx, -1 + dy, 0, 0, 1, 1 - dx, -1 + dy, 0, 1, 1};
        // Setting the target also resets the viewport to its full size, so the clip coordinates
        // above refer to this small surface.
        m_device->SetRenderTarget(0, target);
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        m_device->SetStreamSource(0, Make_Vertices(quad, sizeof(quad)), 0, 20);
        // A texture parameter's value is the interface pointer itself, so its address is passed
        // with the size of a pointer.
        effect->SetValue("IMAGE", &texture, sizeof texture);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        effect->EndPass();
        effect->End();
        // Takes the texture off the device's stages, so a caller can lock it between two calls.
        Unbind();
        return Read(target);
    }
};

TEST_F(GL_Texture_Test, DDS_Formats_Give_Their_Known_Pixels)
{
    // Splits 16-bit values into bytes, low byte first, as DDS stores them: 0xF800 becomes 0x00,
    // 0xF8.
    auto u16 = [](std::initializer_list<unsigned> v) {
        std::vector<unsigned char> out;
        for (unsigned x : v) {
            out.push_back(static_cast<unsigned char>(x));
            out.push_back(static_cast<unsigned char>(x >> 8));
        }
        return out;
    };
    // A DXT1 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F); texels 0 and 1 alternate by row.
    std::vector<unsigned char> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x55};
    // DXT3 puts 8 bytes of 4-bit alpha before the colour block; all ones make every texel opaque.
    std::vector<unsigned char> dxt3(8, 0xFF);
    dxt3.insert(dxt3.end(), dxt1.begin(), dxt1.end());
    // DXT5 starts with two alpha endpoints and then 3-bit indices. With all indices zero each
    // texel takes the first endpoint, 0xFF.
    std::vector<unsigned char> dxt5 = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};
    dxt5.insert(dxt5.end(), dxt1.begin(), dxt1.end());
    struct Case {
        const char* name;
        Pixel_Format pf;
        UINT size;
        std::vector<unsigned char> payload;
        std::vector<D3DCOLOR> expected; // top-left, top-right, bottom-left, bottom-right (of a 2 x 2 image)
    };
    // Payloads are in memory order, so for A8R8G8B8 the bytes 10 20 30 40 are blue, green, red,
    // alpha and read back as 0x40302010. Formats without alpha must give 0xFF whatever the spare
    // byte holds. Narrow channels widen to the full range: 0x1234 in A4R4G4B4 becomes 0x11223344.
    // L8 spreads to all three colours, while A8 leaves them black. In the half floats 0x3C00 is 1,
    // 0x3800 is 0.5 and 0x3400 is 0.25.
    const std::vector<Case> cases = {
        {"A8R8G8B8", k_pf_a8r8g8b8, 2, {0x10, 0x20, 0x30, 0x40, 0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xC0},
         {0x40302010, 0x800000FF, 0xFF00FF00, 0xC0FF0000}},
        {"X8R8G8B8", k_pf_x8r8g8b8, 2, {0x10, 0x20, 0x30, 0x00, 0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0},
         {0xFF302010, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"A8B8G8R8", k_pf_a8b8g8r8, 2, {0x10, 0x20, 0x30, 0x40, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 1, 2, 3, 4},
         {0x40102030, 0xFFFF0000, 0x00000000, 0x04010203}},
        {"R8G8B8", k_pf_r8g8b8, 2, {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF},
         {0xFF302010, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"R5G6B5", k_pf_r5g6b5, 2, u16({0xF800, 0x07E0, 0x001F, 0xFFFF}),
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
        {"A1R5G5B5", k_pf_a1r5g5b5, 2, u16({0xFC00, 0x03E0, 0x801F, 0x0000}),
         {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0x00000000}},
        {"A4R4G4B4", k_pf_a4r4g4b4, 2, u16({0xF800, 0x80F0, 0x000F, 0x1234}),
         {0xFF880000, 0x8800FF00, 0x000000FF, 0x11223344}},
        {"L8", k_pf_l8, 2, {0x00, 0x40, 0x80, 0xFF}, {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}},
        {"A8L8", k_pf_a8l8, 2, {0x40, 0x80, 0xFF, 0x00, 0x10, 0xFF, 0, 0}, {0x80404040, 0x00FFFFFF, 0xFF101010, 0}},
        {"A8", k_pf_a8, 2, {0x00, 0x40, 0x80, 0xFF}, {0x00000000, 0x40000000, 0x80000000, 0xFF000000}},
        {"DXT1", k_pf_dxt1, 4, dxt1, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}},
        {"DXT3", k_pf_dxt3, 4, dxt3, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}},
        {"DXT5", k_pf_dxt5, 4, dxt5, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}},
        {"A16B16G16R16F", k_pf_a16b16g16r16f, 2,
         u16({0x3C00, 0, 0, 0x3C00, 0, 0x3800, 0, 0x3C00, 0, 0, 0x3C00, 0x3800, 0x3400, 0x3400, 0x3400, 0x3C00}),
         {0xFFFF0000, 0xFF008000, 0x800000FF, 0xFF404040}},
        {"A32B32G32R32F", k_pf_a32b32g32r32f, 2, {}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80808080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> payload = c.payload;
        // An empty payload marks the 32-bit float case, whose texels are easier to write as floats
        // than as bytes.
        if (payload.empty()) {
            const float texels[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f};
            payload.resize(sizeof(texels));
            std::memcpy(payload.data(), texels, sizeof(texels));
        }
        const std::vector<unsigned char> file = Make_DDS(c.size, c.size, 1, c.pf, payload);
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                                               nullptr, &texture));
        m_objects.push_back(texture);
        const std::vector<D3DCOLOR> p = Sample(texture, c.size, c.size, "texture", "texture(s_image, v_uv)");
        // Also catches the empty result of a failed Sample before the corners are indexed.
        ASSERT_EQ(c.size * c.size, p.size());
        const UINT last = c.size - 1;
        // The four corners; for size 4 these are p[0], p[3], p[12] and p[15].
        const D3DCOLOR got[4] = {p[0], p[last], p[last * c.size], p[last * c.size + last]};
        for (int k = 0; k < 4; ++k) {
            // Values such as 0.5 have no exact 8-bit form and may round either way, so one unit of
            // difference is allowed.
            EXPECT_TRUE(Near(c.expected[k], got[k])) << k << ": expected " << std::hex << c.expected[k] << ", got "
                                                     << got[k];
        }
    }
}

TEST_F(GL_Texture_Test, A_Read_Lock_Gives_A_File_Texture_Its_Texels_And_Changes_Nothing)
{
    struct Case {
        const char* name;
        Pixel_Format pf;
        UINT size;                          // of level 0; level 1 is half that
        std::vector<unsigned char> payload; // both levels, as the file holds them
        // For DXT1 a row is a row of 4 x 4 blocks. Level 1 is only 2 x 2 texels but still takes
        // one whole 8-byte block, so both levels have pitch 8 and one row.
        UINT pitch[2], rows[2];             // bytes per row (row of blocks) and rows of each level
    };
    // One block per level. The second has green, 0x07E0, as its colour 0, so handing out the wrong
    // level would show.
    const std::vector<unsigned char> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x55,
                                             0xE0, 0x07, 0x1F, 0x00, 0xAA, 0x00, 0xAA, 0x00};
    // Payload sizes are written as level 0 plus level 1: for R8G8B8, 2 * 2 * 3 = 12 and 1 * 1 * 3
    // = 3. Its pitches of 6 and 3 mean that rows are expected without padding to four bytes.
    const std::vector<Case> cases = {
        {"A8R8G8B8", k_pf_a8r8g8b8, 2, Counting_Bytes(16 + 4, 0x11), {8, 4}, {2, 1}},
        {"X8R8G8B8", k_pf_x8r8g8b8, 2, Counting_Bytes(16 + 4, 0x31), {8, 4}, {2, 1}},
        {"R8G8B8", k_pf_r8g8b8, 2, Counting_Bytes(12 + 3, 0x51), {6, 3}, {2, 1}},
        {"R5G6B5", k_pf_r5g6b5, 2, Counting_Bytes(8 + 2, 0x71), {4, 2}, {2, 1}},
        {"L8", k_pf_l8, 4, Counting_Bytes(16 + 4, 0x91), {4, 2}, {4, 2}},
        {"A16B16G16R16F", k_pf_a16b16g16r16f, 2, Counting_Bytes(32 + 8, 0x01), {16, 8}, {2, 1}},
        {"DXT1", k_pf_dxt1, 4, dxt1, {8, 8}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file = Make_DDS(c.size, c.size, 2, c.pf, c.payload);
        IDirect3DTexture9* texture = nullptr;
        const HRESULT made = D3DXCreateTextureFromFileInMemoryEx(
            m_device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        // Only DXT1 may be missing; any other format that cannot be made fails at the assertion
        // below.
        if (made == D3DERR_NOTAVAILABLE && c.pf.fourcc == k_pf_dxt1.fourcc) {
            continue; // no S3TC on this GL
        }
        ASSERT_EQ(D3D_OK, made);
        m_objects.push_back(texture);
        // Taken before the first lock, as the reference for the comparison after the loop.
        const std::vector<D3DCOLOR> before = Sample(texture, c.size, c.size, "texture", "texture(s_image, v_uv)");
        // Offset of the current level in the payload. The file stores the larger level first, so
        // the loop has to go in that order.
        std::size_t at = 0;
        for (UINT level = 0; level < 2; ++level) {
            SCOPED_TRACE(level);
            const std::size_t bytes = std::size_t(c.pitch[level]) * c.rows[level];
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(D3D_OK, texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY));
            ASSERT_NE(nullptr, locked.pBits);
            EXPECT_EQ(INT(c.pitch[level]), locked.Pitch);
            const unsigned char* texels = static_cast<unsigned char*>(locked.pBits);
            // Compares raw bytes, not colours, so a texel converted to another layout on the way
            // would be noticed.
            EXPECT_EQ(std::vector<unsigned char>(c.payload.begin() + std::ptrdiff_t(at),
                                                 c.payload.begin() + std::ptrdiff_t(at + bytes)),
                      std::vector<unsigned char>(texels, texels + bytes));
            ASSERT_EQ(D3D_OK, texture->UnlockRect(level));
            at += bytes;
        }
        // Checks the table itself: the pitches and rows must add up to the whole payload, or some
        // bytes would go uncompared.
        ASSERT_EQ(c.payload.size(), at);
        // Exact equality is right here, since both results come from the same draw of the same
        // texels.
        EXPECT_EQ(before, Sample(texture, c.size, c.size, "texture", "texture(s_image, v_uv)"))
            << "a read-only unlock must leave the texture as it was";
    }
}

TEST_F(GL_Texture_Test, A_Write_Lock_Of_A_File_Texture_Starts_From_Its_Texels)
{
    // Four different texels, so each one left alone can be recognised. Bytes 40 50 60 FF are blue,
    // green, red, alpha, that is 0xFF605040.
    const std::vector<unsigned char> payload = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF,
                                                0x70, 0x80, 0x90, 0xFF, 0xA0, 0xB0, 0xC0, 0xFF};
    const std::vector<unsigned char> file = Make_DDS(2, 2, 1, k_pf_a8r8g8b8, payload);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                           nullptr, &texture));
    m_objects.push_back(texture);
    D3DLOCKED_RECT locked{};
    // No flags: a lock for writing. The memory must already hold the file's texels, because the
    // test fills in just one of the four and expects the rest to survive the unlock.
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    static_cast<D3DCOLOR*>(locked.pBits)[0] = 0xFF00FF00; // the top-left texel only
    ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    const std::vector<D3DCOLOR> p = Sample(texture, 2, 2, "texture", "texture(s_image, v_uv)");
    ASSERT_EQ(4u, p.size());
    EXPECT_EQ(0xFF00FF00u, p[0]);
    EXPECT_EQ(0xFF605040u, p[1]);
    EXPECT_EQ(0xFF908070u, p[2]);
    EXPECT_EQ(0xFFC0B0A0u, p[3]);

    // What a read-only lock does to the memory it hands out never reaches the texture.
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // The lock must show the colour written above, not the bytes the file came with.
    EXPECT_EQ(0xFF00FF00u, static_cast<D3DCOLOR*>(locked.pBits)[0]);
    static_cast<D3DCOLOR*>(locked.pBits)[1] = 0xFFFFFFFF;
    ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    EXPECT_EQ(p, Sample(texture, 2, 2, "texture", "texture(s_image, v_uv)"));
}

TEST_F(GL_Texture_Test, A_File_Texture_GL_Refuses_Fails_Instead_Of_Staying_Empty)
{
    // A volume wider than GL's 3-D limit is a well-formed file that GL cannot hold.
    GLint limit = 0;
    JQZ_D3D9::glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &limit);
    const UINT width = UINT(limit) * 2;
    // With a limit of 2048 the file is 4096 wide and the test runs; a limit of 16384 would need
    // 32768 and is skipped.
    if (limit <= 0 || width > 16384) {
        GTEST_SKIP() << "GL's 3-D limit is too large to go past with a file";
    }
    const std::vector<unsigned char> file =
        Make_DDS(width, 1, 1, k_pf_l8, std::vector<unsigned char>(width * 2, 0x80), k_caps2_volume, 2);
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              D3DXCreateVolumeTextureFromFileInMemory(m_device, file.data(), UINT(file.size()), &volume));
    // A failed creation must leave the caller no object to release.
    EXPECT_EQ(nullptr, volume);
    // Refusing it leaves no error behind for what comes next.
    const std::vector<unsigned char> small = Make_DDS(1, 1, 1, k_pf_l8, {0x20, 0xE0}, k_caps2_volume, 2);
    ASSERT_EQ(D3D_OK, D3DXCreateVolumeTextureFromFileInMemory(m_device, small.data(), UINT(small.size()), &volume));
    volume->Release();
}

TEST_F(GL_Texture_Test, Cube_And_Volume_Files_Sample_By_Face_And_Slice)
{
    std::vector<unsigned char> faces;
    const D3DCOLOR colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (D3DCOLOR c : colors) {
        for (int b = 0; b < 4; ++b) {
            // Lowest byte first gives blue, green, red, alpha, the A8R8G8B8 order in the file.
            faces.push_back(static_cast<unsigned char>(c >> (8 * b)));
        }
    }
    const std::vector<unsigned char> cube_file = Make_DDS(1, 1, 1, k_pf_a8r8g8b8, faces, k_caps2_cube);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateCubeTextureFromFileInMemory(m_device, cube_file.data(), UINT(cube_file.size()), &cube));
    m_objects.push_back(cube);
    // u picks the face: -X, +Y, -Z along the first row's two pixels and the second row.
    const std::vector<D3DCOLOR> p = Sample(cube, 2, 2, "textureCUBE",
                                           "texture(s_image, v_uv.y < 0.5 ? (v_uv.x < 0.5 ? vec3(-1, 0, 0) : "
                                           "vec3(0, 1, 0)) : vec3(0, 0, -1))");
    ASSERT_EQ(4u, p.size());
    // DDS orders faces +X, -X, +Y, -Y, +Z, -Z, so the three directions looked up are faces 1, 2
    // and 5.
    EXPECT_EQ(colors[1], p[0]);
    EXPECT_EQ(colors[2], p[1]);
    EXPECT_EQ(colors[5], p[2]);

    const std::vector<unsigned char> volume_file =
        Make_DDS(1, 1, 1, k_pf_l8, {0x20, 0xE0}, k_caps2_volume, 2);
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3D_OK,
              D3DXCreateVolumeTextureFromFileInMemory(m_device, volume_file.data(), UINT(volume_file.size()), &volume));
    m_objects.push_back(volume);
    // The two pixels have v_uv.x of 0.25 and 0.75, the centres of the two slices along the depth,
    // so point sampling gives 0x20 on the left and 0xE0 on the right.
    const std::vector<D3DCOLOR> q = Sample(volume, 2, 2, "texture3D", "texture(s_image, vec3(0.5, 0.5, v_uv.x))");
    ASSERT_EQ(4u, q.size());
    EXPECT_EQ(0xFF202020u, q[0]);
    EXPECT_EQ(0xFFE0E0E0u, q[1]);
}

} // namespace
