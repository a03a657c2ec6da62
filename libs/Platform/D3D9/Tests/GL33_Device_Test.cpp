// Pixel tests of the OpenGL device: clears and viewports, primitives, declaration types, instancing, copies.
#include "GL_Fixture.h"

#include "Core/Allocation_Limit.h"
#include "Test_Effects.h"

using namespace JQZ_D3D9_Test;

namespace {

// Positions in, a colour parameter out.
const std::string k_flat_effect = R"(effect 1
param float4 COLOR : COLOR = 1 1 1 1
pass 0
state CullMode None
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; gl_PointSize = 1.0; }
end
fragment
void main() { COLOR0 = COLOR; }
end
)";

using GL_Device = GL_Test;

// One draw against three bound vertices: DrawPrimitive when indices is empty, else DrawIndexedPrimitive.
struct Draw_Case {
    const char* name;
    std::vector<unsigned short> indices;
    // Added to each index before the vertex is fetched; it may be negative.
    INT base;
    // The range of indices the caller claims to use, before base is added. The claim can be false,
    // as some cases make it.
    UINT min_index, vertices;
    UINT start; // start vertex, or start index
    UINT count;
    // Both the OpenGL and the recording device must return this.
    HRESULT expected;
};

// Binds a declaration, the three vertices and the case's indices on device, draws, and unbinds again.
HRESULT Draw_With_Fresh_Buffers(IDirect3DDevice9* device, const Draw_Case& c, const float* xy)
{
    // One float2 position per vertex, so the stride is 8 and three vertices take 24 bytes.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    void* bytes = nullptr;
    EXPECT_EQ(D3D_OK, device->CreateVertexDeclaration(elements, &declaration));
    EXPECT_EQ(D3D_OK, device->CreateVertexBuffer(24, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices, nullptr));
    // EXPECT_EQ records a failure but carries on, so null pointers must be caught here before the
    // lock.
    if (!declaration || !vertices) {
        return E_FAIL;
    }
    vertices->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, xy, 24);
    vertices->Unlock();
    if (!c.indices.empty()) {
        // The indices are 16-bit, so each takes 2 bytes.
        const UINT size = UINT(c.indices.size() * 2);
        EXPECT_EQ(D3D_OK, device->CreateIndexBuffer(size, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
        if (!indices) {
            return E_FAIL;
        }
        indices->Lock(0, 0, &bytes, 0);
        std::memcpy(bytes, c.indices.data(), size);
        indices->Unlock();
    }
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, 8);
    // For a case without indices this passes null, which leaves no index buffer bound.
    device->SetIndices(indices);
    const HRESULT hr = indices ? device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.min_index, c.vertices,
                                                              c.start, c.count)
                               : device->DrawPrimitive(D3DPT_TRIANGLELIST, c.start, c.count);
    // The result is already saved, so the bindings can go. Clearing them before the releases lets
    // the next case start with nothing bound from this one.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
    declaration->Release();
    vertices->Release();
    if (indices) {
        indices->Release();
    }
    return hr;
}

// Paints nested clears in different colours and reads pixels on both sides of each border, so an
// error of one row or column, or a flipped y axis, shows up.
TEST_F(GL_Device, Clears_Only_The_Viewport_And_Refuses_One_Outside_The_Target)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // Covers columns 16 to 47 and rows 8 to 23.
    const D3DVIEWPORT9 inner = {16, 8, 32, 16, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, m_device->SetViewport(&inner));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    // Ends at column 40 + 32 = 72, past the right edge. The refused call must leave the inner
    // viewport in force, which the next clear relies on.
    const D3DVIEWPORT9 outside = {40, 0, 32, 16, 0.0f, 1.0f};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetViewport(&outside));
    // Cut to the viewport, this leaves columns 16 to 19 and rows 8 to 11.
    const D3DRECT rect = {0, 0, 20, 12};
    m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0); // clipped to the kept viewport
    std::vector<D3DCOLOR> p = Read(m_target);
    // Pixels are indexed as y * k_size + x with row 0 at the top. Row 7 is just above the viewport
    // and keeps the first clear's red.
    EXPECT_EQ(0xFFFF0000u, p[7 * k_size + 16]);
    EXPECT_EQ(0xFF0000FFu, p[8 * k_size + 16]) << "top-left of the viewport, counted from the top";
    EXPECT_EQ(0xFF0000FFu, p[11 * k_size + 19]);
    EXPECT_EQ(0xFF00FF00u, p[12 * k_size + 19]);
    // Column 47 of row 23 is the viewport's last pixel; the two checks after it look one row below
    // and one column to the right.
    EXPECT_EQ(0xFF00FF00u, p[23 * k_size + 47]);
    EXPECT_EQ(0xFFFF0000u, p[24 * k_size + 47]);
    EXPECT_EQ(0xFFFF0000u, p[23 * k_size + 48]);
    // Binding target 0 again makes the viewport whole.
    ASSERT_EQ(D3D_OK, m_device->SetRenderTarget(0, m_target));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80102030, 1.0f, 0);
    p = Read(m_target);
    // The alpha of 0x80 must come back too, and the first and last pixels show that the whole
    // target was cleared.
    EXPECT_EQ(0x80102030u, p[0]);
    EXPECT_EQ(0x80102030u, p[k_size * k_size - 1]);
}

// Asks for the largest sizes a UINT can state and expects an error code with the output pointer
// still null, not an exception. The limit object stays in force until the test ends.
TEST_F(GL_Device, Refuses_Buffers_Longer_Than_Memory_Can_Hold)
{
    // 4 GiB: more than a 32-bit process holds, and more than the limit lets one block have.
    const Testing::Allocation_Limit limit;
    IDirect3DVertexBuffer9* vertices = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, m_device->CreateVertexBuffer(0xFFFFFFFF, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr));
    EXPECT_EQ(nullptr, vertices);
    IDirect3DIndexBuffer9* indices = nullptr;
    // 0xFFFFFFFE is the largest even size, a whole number of 2-byte indices.
    EXPECT_EQ(E_OUTOFMEMORY,
              m_device->CreateIndexBuffer(0xFFFFFFFE, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    EXPECT_EQ(nullptr, indices);
}

TEST_F(GL_Device, Refuses_Textures_Larger_Than_Memory_Can_Hold)
{
    // A level of 4 GiB cannot have a CPU copy in a 32-bit process, nor under the limit in any other.
    const Testing::Allocation_Limit limit;
    // The level has 2^28 texels. At 8 bytes each the first format needs 2 GiB; at 16 bytes the
    // second needs 4 GiB, a size that wraps to 0 in 32 bits.
    for (D3DFORMAT format : {D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}) {
        SCOPED_TRACE(format);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(E_OUTOFMEMORY,
                  m_device->CreateTexture(16384, 16384, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr));
        EXPECT_EQ(nullptr, texture);
    }
}

// Runs each case on the OpenGL device and on a recording device and requires the same result from
// both, so the two must keep the same validation rules.
TEST_F(GL_Device, Refuses_Draws_Past_Their_Buffers_As_The_Recording_Device_Does)
{
    ID3DXEffect* effect = Make_Effect(k_flat_effect);
    ASSERT_NE(nullptr, effect);
    const float cover[6] = {-1, 1, 3, 1, -1, -3}; // one triangle over the whole target
    const HRESULT refused = D3DERR_INVALIDCALL;
    // The buffer holds vertices 0 to 2. Start vertex 1 would need vertex 3, and base -2 with index
    // 1 gives vertex -1. The case that claims 60,001 vertices shows that the claimed range must
    // not replace a check against the real buffer. Start index 1 needs a fourth index where there
    // are three.
    const std::vector<Draw_Case> cases = {
        {"the three vertices", {}, 0, 0, 0, 0, 1, D3D_OK},
        {"start vertex 1,000,000", {}, 0, 0, 0, 1000000, 1, refused},
        {"one vertex past the end", {}, 0, 0, 0, 1, 1, refused},
        {"no primitive", {}, 0, 0, 0, 0, 0, refused},
        {"indexed", {0, 1, 2}, 0, 0, 3, 0, 1, D3D_OK},
        {"index 60000 into 3 vertices", {0, 1, 60000}, 0, 0, 3, 0, 1, refused},
        {"index 60000 claimed as in range", {0, 1, 60000}, 0, 0, 60001, 0, 1, refused},
        {"base vertex 20,000,000", {0, 1, 2}, 20000000, 0, 3, 0, 1, refused},
        {"base vertex before the first vertex", {1, 2, 2}, -2, 1, 2, 0, 1, refused},
        {"indices past the index buffer", {0, 1, 2}, 0, 0, 3, 1, 1, refused},
    };
    // Declared before the device made from it and so destroyed after the releases at the end of
    // the test.
    JQZ_D3D9::Recorder recorder;
    IDirect3D9* recording_d3d = recorder.Create_Direct3D();
    D3DPRESENT_PARAMETERS pp = Windowed_Parameters(k_size, k_size);
    IDirect3DDevice9* recording = nullptr;
    ASSERT_EQ(D3D_OK, recording_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &recording));
    UINT passes = 0;
    effect->Begin(&passes, 0);
    // One pass stays open for all cases; the helper changes just the buffers, the declaration and
    // the indices.
    effect->BeginPass(0);
    for (const Draw_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Black again before each case, so white left by an accepted draw cannot hide a refused
        // one that painted something.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const HRESULT gl = Draw_With_Fresh_Buffers(m_device, c, cover);
        EXPECT_EQ(c.expected, gl);
        EXPECT_EQ(Draw_With_Fresh_Buffers(recording, c, cover), gl);
        // A refused draw reaches nothing; an accepted one covers the target.
        EXPECT_EQ(c.expected == D3D_OK ? 0xFFFFFFFFu : 0xFF000000u, Pixel(k_size / 2, k_size / 2));
    }
    effect->EndPass();
    effect->End();
    recording->Release();
    recording_d3d->Release();
}

// Draws each shape from pixel coordinates and checks pixels on and next to its border. A
// half-pixel shift between the Direct3D 9 and OpenGL conventions would light a wrong neighbour.
TEST_F(GL_Device, Draws_Each_Primitive_Type_With_Pixel_Centres_At_Integers)
{
    ID3DXEffect* effect = Make_Effect(k_flat_effect);
    ASSERT_NE(nullptr, effect);
    const float s = float(k_size);
    struct Case {
        const char* name;
        D3DPRIMITIVETYPE type;
        std::vector<float> xy; // pixel coordinates
        UINT count;
        // Pixels as x, y that must be white, and pixels that must stay black.
        std::vector<std::pair<UINT, UINT>> lit, dark;
    };
    // With centres at integers, pixel 0 spans -0.5 to 0.5, so shapes that should fill whole pixels
    // have edges at halves. The triangle list's long edge is x + y = 63: pixel (62, 0) lies inside
    // it and (40, 40) outside. The strip ends at x = 31.5, so column 31 is lit and 32 is dark.
    const std::vector<Case> cases = {
        {"points", D3DPT_POINTLIST, {10, 20, 40, 3}, 2, {{10, 20}, {40, 3}}, {{11, 20}, {10, 21}, {9, 20}, {40, 2}}},
        {"line list", D3DPT_LINELIST, {0, 5, 64, 5}, 1, {{30, 5}, {2, 5}}, {{30, 4}, {30, 6}}},
        {"line strip", D3DPT_LINESTRIP, {0, 5, 63, 5, 63, 40}, 2, {{30, 5}, {63, 20}}, {{30, 6}, {62, 20}}},
        {"triangle list", D3DPT_TRIANGLELIST, {-0.5f, -0.5f, 63.5f, -0.5f, -0.5f, 63.5f}, 1, {{0, 0}, {62, 0}, {0, 62}},
         {{63, 63}, {40, 40}}},
        {"triangle strip", D3DPT_TRIANGLESTRIP, {-0.5f, -0.5f, 31.5f, -0.5f, -0.5f, 63.5f, 31.5f, 63.5f}, 2,
         {{0, 0}, {31, 63}}, {{32, 0}, {63, 63}}},
        {"triangle fan", D3DPT_TRIANGLEFAN, {-0.5f, 31.5f, 63.5f, 31.5f, 63.5f, 63.5f, -0.5f, 63.5f}, 2,
         {{0, 32}, {63, 63}}, {{0, 31}, {63, 31}}},
    };
    IDirect3DVertexDeclaration9* declaration =
        Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> clip;
        // The list alternates x and y, so each step converts one vertex to clip space.
        for (std::size_t i = 0; i < c.xy.size(); i += 2) {
            clip.push_back(Clip_X(c.xy[i], s));
            clip.push_back(Clip_Y(c.xy[i + 1], s));
        }
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Four bytes per float; the stride of 8 below then gives one vertex per x, y pair.
        IDirect3DVertexBuffer9* vertices = Make_Vertices(clip.data(), UINT(clip.size() * 4));
        m_device->SetVertexDeclaration(declaration);
        m_device->SetStreamSource(0, vertices, 0, 8);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        EXPECT_EQ(D3D_OK, m_device->DrawPrimitive(c.type, 0, c.count));
        effect->EndPass();
        effect->End();
        const std::vector<D3DCOLOR> p = Read(m_target);
        for (auto [x, y] : c.lit) {
            EXPECT_EQ(0xFFFFFFFFu, p[y * k_size + x]) << x << ", " << y;
        }
        for (auto [x, y] : c.dark) {
            EXPECT_EQ(0xFF000000u, p[y * k_size + x]) << x << ", " << y;
        }
    }
    Unbind();
}

// Nothing in the test body sets a cull mode. Two triangles of opposite winding go out in one draw,
// and the one that runs counter-clockwise on screen must vanish.
TEST_F(GL_Device, Culls_Counter_Clockwise_Triangles_By_Default)
{
    ID3DXEffect* effect = Make_Effect(k_plain_effect);
    ASSERT_NE(nullptr, effect);
    // Left half clockwise on screen (drawn), right half counter-clockwise (culled).
    const float v[] = {-1, 1, 0, 1, -1, -1, 0, 1, 0, -1, 1, 1};
    Bind_Positions_2D(v, sizeof(v));
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(0xFFFFFFFFu, Pixel(2, 2));
    // This pixel lies inside the second triangle, so it would be white if the triangle were drawn.
    EXPECT_EQ(0xFF000000u, Pixel(60, 2));
    Unbind();
}

// Draws one point per vertex type, with the raw bytes as a texture coordinate and the expanded
// value as the point's colour, then compares that colour with the value worked out on the CPU.
TEST_F(GL_Device, Reads_Every_Declaration_Type_As_Direct3D_Expands_It)
{
    ID3DXEffect* effect = Make_Effect(R"(effect 1
param float4 SCALE
param float4 BIAS
pass 0
vertex
in vec4 POSITION0;
in vec4 TEXCOORD0;
out vec4 v_value;
void main() { gl_Position = POSITION0; gl_PointSize = 1.0; v_value = TEXCOORD0 * SCALE + BIAS; }
end
fragment
in vec4 v_value;
void main() { COLOR0 = v_value; }
end
)");
    ASSERT_NE(nullptr, effect);
    struct Case {
        BYTE type;
        std::vector<unsigned char> bytes;
        // The four components the shader must see after expansion; a type with fewer supplies 0
        // for y and z and 1 for w.
        float expected[4];
        // Move the values into the 0 to 1 range that the target can store. SHORT2's -50 becomes
        // -50 / 255 + 0.5, about 0.30, where without the bias it would be clamped to 0.
        float scale, bias;
    };
    // Writes the low size bytes of each value, lowest byte first, as the vertex buffer holds them:
    // 0x3400 becomes 00 34, and -50 in two bytes becomes CE FF.
    auto bytes_of = [](std::initializer_list<std::int32_t> values, int size) {
        std::vector<unsigned char> out;
        for (std::int32_t v : values) {
            for (int b = 0; b < size; ++b) {
                out.push_back(static_cast<unsigned char>(v >> (8 * b)));
            }
        }
        return out;
    };
    auto floats = [](std::initializer_list<float> values) {
        std::vector<unsigned char> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    };
    // D3DCOLOR 0x80402010 lies in memory as 10 20 40 80 but must arrive as red 0x40, green 0x20,
    // blue 0x10, alpha 0x80. In DEC3N the field 769 is a signed 10-bit number, 769 - 1024 = -255,
    // which is divided by 511. The half floats 0x3400 and 0x3800 are 0.25 and 0.5.
    const std::vector<Case> cases = {
        {D3DDECLTYPE_FLOAT1, floats({0.25f}), {0.25f, 0, 0, 1}, 1, 0},
        {D3DDECLTYPE_FLOAT2, floats({0.25f, 0.5f}), {0.25f, 0.5f, 0, 1}, 1, 0},
        {D3DDECLTYPE_FLOAT3, floats({0.25f, 0.5f, 0.75f}), {0.25f, 0.5f, 0.75f, 1}, 1, 0},
        {D3DDECLTYPE_FLOAT4, floats({0.25f, 0.5f, 0.75f, 0.125f}), {0.25f, 0.5f, 0.75f, 0.125f}, 1, 0},
        {D3DDECLTYPE_D3DCOLOR, bytes_of({std::int32_t(0x80402010u)}, 4), {64 / 255.f, 32 / 255.f, 16 / 255.f, 128 / 255.f}, 1, 0},
        {D3DDECLTYPE_UBYTE4, bytes_of({10, 20, 30, 40}, 1), {10, 20, 30, 40}, 1 / 255.f, 0},
        {D3DDECLTYPE_SHORT2, bytes_of({100, -50}, 2), {100, -50, 0, 1}, 1 / 255.f, 0.5f},
        {D3DDECLTYPE_SHORT4, bytes_of({100, -50, 25, 0}, 2), {100, -50, 25, 0}, 1 / 255.f, 0.5f},
        {D3DDECLTYPE_UBYTE4N, bytes_of({51, 102, 153, 204}, 1), {0.2f, 0.4f, 0.6f, 0.8f}, 1, 0},
        {D3DDECLTYPE_SHORT2N, bytes_of({16384, -16384}, 2), {0.5f, -0.5f, 0, 1}, 0.5f, 0.5f},
        {D3DDECLTYPE_SHORT4N, bytes_of({32767, -32767, 0, 16384}, 2), {1, -1, 0, 0.5f}, 0.5f, 0.5f},
        {D3DDECLTYPE_USHORT2N, bytes_of({65535, 32768}, 2), {1, 0.5f, 0, 1}, 1, 0},
        {D3DDECLTYPE_USHORT4N, bytes_of({0, 65535, 13107, 52428}, 2), {0, 1, 0.2f, 0.8f}, 1, 0},
        {D3DDECLTYPE_UDEC3, bytes_of({100 | (200 << 10) | (300 << 20)}, 4), {100, 200, 300, 1}, 1 / 1023.f, 0},
        {D3DDECLTYPE_DEC3N, bytes_of({255 | (769 << 10) | (511 << 20)}, 4), {255 / 511.f, -255 / 511.f, 1, 1}, 0.5f,
         0.5f},
        {D3DDECLTYPE_FLOAT16_2, bytes_of({0x3400, 0x3800}, 2), {0.25f, 0.5f, 0, 1}, 1, 0},
        {D3DDECLTYPE_FLOAT16_4, bytes_of({0x3400, 0x3800, 0x3A00, 0x3C00}, 2), {0.25f, 0.5f, 0.75f, 1}, 1, 0},
    };
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // One point per type at pixel (2i, 1): float2 position, then the value at byte 8.
        std::vector<unsigned char> vertex(24, 0);
        // Using every second column leaves a dark pixel between two types, so a point that lands
        // one pixel off does not pass for its neighbour.
        const float position[2] = {Clip_X(float(2 * i), float(k_size)), Clip_Y(1, float(k_size))};
        std::memcpy(vertex.data(), position, 8);
        // The value starts after the 8-byte position and takes at most 16 bytes (FLOAT4), which
        // fills the 24; shorter types leave zeros behind them.
        std::memcpy(vertex.data() + 8, c.bytes.data(), c.bytes.size());
        const float scale[4] = {c.scale, c.scale, c.scale, c.scale};
        const float bias[4] = {c.bias, c.bias, c.bias, c.bias};
        effect->SetValue("SCALE", scale, 16);
        effect->SetValue("BIAS", bias, 16);
        // SCALE and BIAS change inside the open pass, so they must be committed before each draw.
        effect->CommitChanges();
        m_device->SetVertexDeclaration(Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                                         {0, 8, c.type, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                         D3DDECL_END()}));
        m_device->SetStreamSource(0, Make_Vertices(vertex.data(), 24), 0, 24);
        EXPECT_EQ(D3D_OK, m_device->DrawPrimitive(D3DPT_POINTLIST, 0, 1));
    }
    effect->EndPass();
    effect->End();
    const std::vector<D3DCOLOR> p = Read(m_target);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Applies the shader's scale and bias, clamps as the target does and rounds to a byte:
        // 0.25 gives 63.75 + 0.5, cut to 64.
        auto channel = [&](int k) {
            const float v = c.expected[k] * c.scale + c.bias;
            return DWORD(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
        };
        // D3DCOLOR keeps alpha in the top byte, so component 3 goes there, followed by red, green
        // and blue.
        const D3DCOLOR expected = channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
        EXPECT_TRUE(Near(expected, p[k_size + 2 * i]))
            << "type " << int(c.type) << ": expected " << std::hex << expected << ", got " << p[k_size + 2 * i];
    }
    Unbind();
}

// Draws three copies of one quad with a single call and checks the place and colour of each copy.
TEST_F(GL_Device, Draws_Instances_Through_Stream_Frequencies)
{
    ID3DXEffect* effect = Make_Effect(R"(effect 1
pass 0
state CullMode None
vertex
in vec4 POSITION0;
in vec4 TEXCOORD1;
in vec4 COLOR0;
out vec4 v_color;
void main() { gl_Position = vec4(POSITION0.xy + TEXCOORD1.xy, 0.0, 1.0); v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = v_color; }
end
)");
    ASSERT_NE(nullptr, effect);
    // A quarter-size quad at the top-left, moved per instance; each instance has a colour.
    const float corners[] = {-1, 1, -0.5f, 1, -1, 0.5f, -0.5f, 0.5f};
    // Twelve bytes, matching the stride of stream 1 and the colour's offset of 8 in the
    // declaration.
    struct Instance {
        float dx, dy;
        D3DCOLOR color;
    };
    // Offsets are in clip units, where 1.0 is half the target. The second quad moves right and the
    // third, with negative y, moves down.
    const Instance instances[] = {{0, 0, 0xFFFF0000}, {1.0f, 0, 0xFF00FF00}, {0, -1.0f, 0xFF0000FF}};
    m_device->SetVertexDeclaration(Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                                     {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                                     {1, 8, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                                     D3DDECL_END()}));
    m_device->SetStreamSource(0, Make_Vertices(corners, sizeof(corners)), 0, 8);
    m_device->SetStreamSource(1, Make_Vertices(instances, sizeof(instances)), 0, 12);
    m_device->SetIndices(Make_Indices({0, 1, 2, 2, 1, 3}));
    // The low bits give the number of instances and the flag marks the stream read through the
    // indices. The count must match the three entries in stream 1.
    ASSERT_EQ(D3D_OK, m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3));
    ASSERT_EQ(D3D_OK, m_device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1));
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    // The counts describe one instance: 4 vertices and 2 triangles.
    EXPECT_EQ(D3D_OK, m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    effect->EndPass();
    effect->End();
    EXPECT_EQ(0xFFFF0000u, Pixel(8, 8));
    EXPECT_EQ(0xFF00FF00u, Pixel(40, 8));
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 40));
    // No instance is sent to the lower right, so this stays black unless an extra copy is drawn.
    EXPECT_EQ(0xFF000000u, Pixel(40, 40));
    Unbind();
}

// Follows an image with a blue band on top through a render target, a StretchRect and a texture
// read, to show that no step turns it upside down.
TEST_F(GL_Device, Renders_To_A_Texture_And_Letterboxes_It_With_StretchRect)
{
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* level = Make_Texture_Target(64, 36, &texture);
    ASSERT_NE(nullptr, level);
    ASSERT_EQ(D3D_OK, m_device->SetRenderTarget(0, level));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // The top 9 of the 36 rows, a quarter of the image.
    const D3DVIEWPORT9 top = {0, 0, 64, 9, 0.0f, 1.0f};
    m_device->SetViewport(&top);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);

    // The letterbox copy of the frame: black bars, the image between them, its top row on top.
    m_device->SetRenderTarget(0, m_target);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const RECT source = {0, 0, 64, 36};
    // Also 36 rows high, so nothing is scaled, with 14 black rows above and below. Source row 9,
    // the first red one, lands on row 14 + 9 = 23.
    const RECT dest = {0, 14, 64, 50};
    ASSERT_EQ(D3D_OK, m_device->StretchRect(level, &source, m_target, &dest, D3DTEXF_LINEAR));
    const std::vector<D3DCOLOR> p = Read(m_target);
    EXPECT_EQ(0xFF000000u, p[13 * k_size + 30]);
    EXPECT_EQ(0xFF0000FFu, p[14 * k_size + 30]);
    EXPECT_EQ(0xFF0000FFu, p[22 * k_size + 30]);
    EXPECT_EQ(0xFFFF0000u, p[23 * k_size + 30]);
    EXPECT_EQ(0xFFFF0000u, p[49 * k_size + 63]);
    EXPECT_EQ(0xFF000000u, p[50 * k_size + 30]);
    // One column wider than the source surface, so the copy must be refused and not clipped.
    const RECT too_big = {0, 0, 65, 36};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->StretchRect(level, &too_big, m_target, &dest, D3DTEXF_LINEAR));

    // Sampled back, v = 0 is the top row that was drawn first.
    ID3DXEffect* effect = Make_Effect(R"(effect 1
param texture IMAGE
pass 0
sampler s_image IMAGE MinFilter=Point MagFilter=Point
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = POSITION0; v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main() { COLOR0 = texture(s_image, v_uv); }
end
)");
    ASSERT_NE(nullptr, effect);
    // A texture parameter's value is the interface pointer itself, so its address and the size of
    // a pointer are passed.
    effect->SetValue("IMAGE", &texture, sizeof texture);
    // Each vertex is x, y, z, u, v, which gives the 20-byte stride and matches the vertex format
    // set below. The upper corners have v = 0.
    const float quad[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, -1, 0, 1, 1};
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    m_device->SetStreamSource(0, Make_Vertices(quad, sizeof(quad)), 0, 20);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    EXPECT_EQ(D3D_OK, m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    effect->EndPass();
    effect->End();
    // The band fills the top quarter, so row 2 is blue and row 60 is red; a flipped image would
    // swap them.
    EXPECT_EQ(0xFF0000FFu, Pixel(30, 2));
    EXPECT_EQ(0xFFFF0000u, Pixel(30, 60));
    Unbind();
}

// A slanted edge drawn into 4 samples (with a 4-sample depth buffer beside it) and resolved comes
// out with pixels between the two colours along it; drawn single-sampled it has none.
TEST_F(GL_Device, Four_Samples_Resolve_Into_Smooth_Edges)
{
    ID3DXEffect* effect = Make_Effect(k_flat_effect);
    ASSERT_NE(nullptr, effect);
    IDirect3DSurface9* samples = nullptr;
    const HRESULT made = m_device->CreateRenderTarget(k_size, k_size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0,
                                                      FALSE, &samples, nullptr);
    // A missing sample count is a limit of the machine and skips the test; another failure code
    // still fails the assertion below.
    if (made == D3DERR_NOTAVAILABLE)
        GTEST_SKIP() << "this OpenGL has fewer than 4 samples";
    ASSERT_EQ(D3D_OK, made);
    m_objects.push_back(samples);
    IDirect3DSurface9* depth = nullptr;
    // The depth surface has the colour target's size and sample count, as surfaces bound together
    // must agree.
    ASSERT_EQ(D3D_OK, m_device->CreateDepthStencilSurface(k_size, k_size, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 0,
                                                          FALSE, &depth, nullptr));
    m_objects.push_back(depth);
    IDirect3DSurface9* lockable = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->CreateRenderTarget(k_size, k_size, D3DFMT_A8R8G8B8,
                                                               D3DMULTISAMPLE_4_SAMPLES, 0, TRUE, &lockable, nullptr))
        << "samples cannot be read back";

    // A triangle whose long edge runs at a slant across the whole target.
    const float s = float(k_size);
    // The long edge runs from (63.5, -0.5) to (-0.5, 40.5). It drops 41 rows over 64 columns, so
    // it cuts through many pixels.
    const float xy[] = {-0.5f, -0.5f, 63.5f, -0.5f, -0.5f, 40.5f};
    std::vector<float> clip;
    for (std::size_t i = 0; i < 6; i += 2) {
        clip.push_back(Clip_X(xy[i], s));
        clip.push_back(Clip_Y(xy[i + 1], s));
    }
    IDirect3DVertexDeclaration9* declaration =
        Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()});
    IDirect3DVertexBuffer9* vertices = Make_Vertices(clip.data(), UINT(clip.size() * 4));
    // Draws the triangle into one target or the other, resolves the samples into m_target if
    // needed, and returns how many pixels there are neither nearly black nor nearly white.
    auto in_between = [&](bool multisampled) {
        if (multisampled) {
            EXPECT_EQ(D3D_OK, m_device->SetRenderTarget(0, samples));
            EXPECT_EQ(D3D_OK, m_device->SetDepthStencilSurface(depth));
        } else {
            EXPECT_EQ(D3D_OK, m_device->SetRenderTarget(0, m_target));
            EXPECT_EQ(D3D_OK, m_device->SetDepthStencilSurface(nullptr));
        }
        // The single-sampled run has no depth surface bound, so the depth flag is passed just for
        // the other one.
        m_device->Clear(0, nullptr, multisampled ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET, 0xFF000000,
                        1.0f, 0);
        m_device->SetVertexDeclaration(declaration);
        m_device->SetStreamSource(0, vertices, 0, 8);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        EXPECT_EQ(D3D_OK, m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
        effect->EndPass();
        effect->End();
        if (multisampled) {
            m_device->SetRenderTarget(0, m_target);
            m_device->SetDepthStencilSurface(nullptr);
            // The copy between surfaces of equal size averages the four samples of each pixel into
            // one.
            EXPECT_EQ(D3D_OK, m_device->StretchRect(samples, nullptr, m_target, nullptr, D3DTEXF_NONE));
        }
        const std::vector<D3DCOLOR> p = Read(m_target);
        EXPECT_EQ(0xFFFFFFFFu, p[2 * k_size + 2]) << "inside";
        EXPECT_EQ(0xFF000000u, p[60 * k_size + 60]) << "outside";
        int count = 0;
        for (D3DCOLOR c : p) {
            const unsigned red = (c >> 16) & 0xFF;
            // Four samples give steps of a quarter, near 0x40, 0x80 and 0xC0, which all lie within
            // these bounds. The comparison adds 0 or 1.
            count += red > 0x10 && red < 0xF0;
        }
        return count;
    };
    // Without samples a pixel is either covered or not, so one in-between pixel here would mean
    // the count measures something else.
    EXPECT_EQ(0, in_between(false));
    EXPECT_GT(in_between(true), 20) << "the edge crosses about 64 pixels, most of them partly";

    // Samples resolve only into a copy of the same size.
    const RECT half = {0, 0, 32, 32};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->StretchRect(samples, nullptr, m_target, &half, D3DTEXF_LINEAR));
    // The opposite direction, from a plain surface into a multisampled one, is refused even at
    // equal size.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->StretchRect(m_target, nullptr, samples, nullptr, D3DTEXF_NONE));
    Unbind();
}

// Checks that after Reset the device hands out a back buffer of the new size that can be cleared,
// read and presented.
TEST_F(GL_Device, Presents_And_Resets_To_A_New_Back_Buffer_Size)
{
    EXPECT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(D3D_OK, m_device->TestCooperativeLevel());
    D3DPRESENT_PARAMETERS pp = Windowed_Parameters(96, 54);
    ASSERT_EQ(D3D_OK, m_device->Reset(&pp));
    IDirect3DSurface9* back_buffer = nullptr;
    // Fetched after the Reset, so this is the new buffer. The call adds a reference, which is
    // released once the pixel has been read.
    ASSERT_EQ(D3D_OK, m_device->GetRenderTarget(0, &back_buffer));
    D3DSURFACE_DESC desc{};
    back_buffer->GetDesc(&desc);
    EXPECT_EQ(96u, desc.Width);
    EXPECT_EQ(54u, desc.Height);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, back_buffer->LockRect(&locked, nullptr, 0)) << "a lockable back buffer waits and reads back";
    // The last pixel, column 95 of row 53. The index counts in pixels and relies on rows of
    // exactly 96 x 4 bytes.
    EXPECT_EQ(0xFF123456u, static_cast<D3DCOLOR*>(locked.pBits)[53 * 96 + 95]);
    back_buffer->UnlockRect();
    back_buffer->Release();
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(D3D_OK, m_device->GetSwapChain(0, &chain));
    D3DPRESENT_PARAMETERS got{};
    chain->GetPresentParameters(&got);
    EXPECT_EQ(D3DFMT_X8R8G8B8, got.BackBufferFormat);
    chain->Release();
    // A second Present shows that the device still works after the change of size.
    EXPECT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
}

} // namespace
