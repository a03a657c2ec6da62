// Benchmarks of the OpenGL device on Mesa's software renderer: instanced bullets, small draws.
#include "D3D9/D3DX9.h"
#include "D3D9/gl33/GL33_Direct3D.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Measures how long the OpenGL device takes to draw and finish a frame, once with a single large
// instanced draw and once with many small ones. Both benchmarks build a Bench_Device, skip if it
// has no effect, bind the same small quad and then draw with this effect inside the timed loop.
// The vertex shader adds a per-instance offset from stream 1 to the quad's corner, and WORLD moves
// the result. Each iteration ends by locking the back buffer, so that the time covers the
// rendering and not just the submission of commands.
const char k_effect[] = R"(effect 1
param float4x4 WORLD : TRANSFORMATION
param float4 TINT = 1 1 1 1
pass 0
state CullMode None
state ZEnable false
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
vertex
in vec4 POSITION0;
in vec4 TEXCOORD1;
in vec4 COLOR0;
out vec4 v_color;
void main() { gl_Position = WORLD * vec4(POSITION0.xy + TEXCOORD1.xy, 0.0, 1.0); v_color = COLOR0 * TINT; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = v_color; }
end
)";

// Owns the objects a benchmark needs. Without a Direct3D object the constructor returns early and
// leaves the pointers null, so callers must test effect before using anything else.
struct Bench_Device {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXEffect* effect = nullptr;
    // Holds one reference to each buffer and declaration made here, released in the destructor.
    std::vector<IUnknown*> objects;

    Bench_Device()
    {
        // The final 0 keeps a value that is already in the environment, so a caller can choose
        // another driver. It has to be set before the device is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
#if defined(TESSERY_UNDER_EMULATOR)
        setenv("GALLIUM_DRIVER", "softpipe", 0);
#endif
        d3d = JQZ_D3D9::Create_GL33_Direct3D();
        if (!d3d) {
            return;
        }
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 1280;
        pp.BackBufferHeight = 720;
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // Wait locks the back buffer, which needs this flag.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        // Presenting without waiting for the display's refresh keeps the refresh rate out of the
        // measured time.
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &device);
        D3DXCreateEffect(device, k_effect, sizeof(k_effect), nullptr, nullptr, 0, nullptr, &effect, nullptr);
    }
    // Tears down in dependency order: the effect first, then the device's bindings, the kept
    // objects, the device and finally the Direct3D object.
    ~Bench_Device()
    {
        if (effect) {
            effect->Release();
        }
        if (device) {
            // Bind_Quad uses streams 0 and 1, so these two are unbound.
            for (UINT i = 0; i < 2; ++i) {
                device->SetStreamSource(i, nullptr, 0, 0);
            }
            device->SetIndices(nullptr);
            device->SetVertexDeclaration(nullptr);
        }
        for (IUnknown* o : objects) {
            o->Release();
        }
        if (device) {
            device->Release();
        }
        if (d3d) {
            d3d->Release();
        }
    }
    // Takes over the caller's reference and returns the same pointer, so that a new object can be
    // passed straight to a Set call.
    template <class T>
    T* Keep(T* object)
    {
        objects.push_back(object);
        return object;
    }
    // Makes a buffer of exactly size bytes and fills it under a lock on the whole buffer. The
    // returned pointer is borrowed, as Keep holds the reference.
    IDirect3DVertexBuffer9* Vertices(const void* data, UINT size)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr);
        void* bytes = nullptr;
        buffer->Lock(0, 0, &bytes, D3DLOCK_NOSYSLOCK);
        std::memcpy(bytes, data, size);
        buffer->Unlock();
        return Keep(buffer);
    }
    // Waits for the frame as the display control does: locks the back buffer.
    void Wait()
    {
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        if (back->LockRect(&locked, nullptr, 0) == D3D_OK) {
            back->UnlockRect();
        }
        // GetBackBuffer added a reference; without this release each frame would leave one behind.
        back->Release();
    }
    // One quad of 8 x 8 pixels at the top-left corner, moved by stream 1's offsets.
    void Bind_Quad(UINT instances)
    {
        // Clip space is 2 units wide, so 8 pixels of 1280 are 8 x 2 / 1280 = 16 / 1280.
        const float w = 16.0f / 1280.0f, h = 16.0f / 720.0f;
        const float corners[] = {-1, 1, -1 + w, 1, -1, 1 - h, -1 + w, 1 - h};
        struct Instance {
            float dx, dy;
            D3DCOLOR color;
        };
        std::vector<Instance> data(instances);
        for (UINT i = 0; i < instances; ++i) {
            // Rows of 64 quads. For 4,096 instances the largest offset is 63 x 0.03 = 1.89, below
            // the 2 units of clip space, so the last quad is still on the target. Alpha 0x80 makes
            // the blending do real work.
            data[i] = {float(i % 64) * 0.03f, -float(i / 64) * 0.03f, 0x80FF8040u};
        }
        // The offsets must match Instance: two floats fill bytes 0 to 7, the colour starts at 8,
        // and the stride of stream 1 is 12.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                              {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                              {1, 8, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END()};
        IDirect3DVertexDeclaration9* declaration = nullptr;
        device->CreateVertexDeclaration(elements, &declaration);
        device->SetVertexDeclaration(Keep(declaration));
        device->SetStreamSource(0, Vertices(corners, sizeof(corners)), 0, 8);
        device->SetStreamSource(1, Vertices(data.data(), UINT(data.size() * sizeof(Instance))), 0, 12);
        IDirect3DIndexBuffer9* indices = nullptr;
        device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
        void* bytes = nullptr;
        indices->Lock(0, 0, &bytes, 0);
        // Corners run top-left, top-right, bottom-left, bottom-right; the two triangles share the
        // edge from 1 to 2.
        const unsigned short quad[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(bytes, quad, 12);
        indices->Unlock();
        device->SetIndices(Keep(indices));
    }
};

const float k_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// 4,096 bullets in one instanced draw; one iteration is one presented and finished frame.
void BM_Instanced_Quads(benchmark::State& state)
{
    Bench_Device b;
    if (!b.effect) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    // All setup comes before the loop, so it is not timed. The count must agree with the 4096 in
    // the stream frequency below.
    b.Bind_Quad(4096);
    b.effect->SetValue("WORLD", k_identity, 64);
    for (auto _ : state) {
        b.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        b.device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 4096);
        // Stream 1 advances once per instance, while stream 0 is read through the indices.
        b.device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
        UINT passes = 0;
        b.effect->Begin(&passes, 0);
        b.effect->BeginPass(0);
        b.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        b.effect->EndPass();
        b.effect->End();
        // A frequency of 1 ends instancing, so later draws do not repeat the geometry.
        b.device->SetStreamSourceFreq(0, 1);
        b.device->SetStreamSourceFreq(1, 1);
        b.device->Present(nullptr, nullptr, nullptr, nullptr);
        b.Wait();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time also counts work done on a renderer's other threads, which this thread's CPU time
// would miss.
BENCHMARK(BM_Instanced_Quads)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 small draws, each SetValue + CommitChanges + DrawIndexedPrimitive, then the frame is finished.
void BM_Small_Draws(benchmark::State& state)
{
    Bench_Device b;
    if (!b.effect) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    b.Bind_Quad(1);
    float world[16];
    std::memcpy(world, k_identity, sizeof(world));
    for (auto _ : state) {
        UINT passes = 0;
        b.effect->Begin(&passes, 0);
        b.effect->BeginPass(0);
        for (int i = 0; i < 1000; ++i) {
            // A grid of 40 columns and 25 rows. Elements 12 and 13 are the matrix's x and y
            // translation; the largest are 39 x 0.05 = 1.95 and -24 x 0.05 = -1.2.
            world[12] = float(i % 40) * 0.05f;
            world[13] = -float(i / 40) * 0.05f;
            b.effect->SetValue("WORLD", world, 64);
            // The pass is already open, so the new matrix reaches the draw only after
            // CommitChanges.
            b.effect->CommitChanges();
            b.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        b.effect->EndPass();
        b.effect->End();
        b.Wait();
    }
    // The value is millions of draws; as an inverted rate it becomes seconds per million draws,
    // which equals microseconds per draw. For example, 100 iterations in 2 seconds give 0.1 / 2 =
    // 0.05, inverted 20.
    state.counters["us_per_draw"] =
        benchmark::Counter(double(state.iterations()) * 1000.0 / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Small_Draws)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
