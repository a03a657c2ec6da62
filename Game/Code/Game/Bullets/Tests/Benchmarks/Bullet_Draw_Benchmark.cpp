// Benchmark: a frame of 4,096 bullets through the bullet graphics (queueing, sorting by mesh,
// writing the draw entries over the pooled objects), against handing the same bullets' quads to
// the device from one vertex array filled beforehand (copied into the vertex buffer and drawn in one
// call), in the same run (counter "ratio": the former over the latter). The device is the
// recording one: what is compared is the processor's work of a frame.
#include "Game/Bullets/Gameplay/Bullet_Gfx_Manager.h"

#include "D3D9/D3D9.h"
#include "D3D9/recording/Recording_Direct3D.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Dt = 1.0f / 60.0f;
constexpr u32 Bullets = Bullet_Gfx_Manager::max_entries;
const View_Box Everywhere{-1000.0f, -1000.0f, 1000.0f, 1000.0f};

struct Vertex {
    float x, y, z;
    u32 colour;
    float u, v;
};

void BM_Bullet_Frame_Against_Prefilled_Buffer(benchmark::State& state)
{
    auto gfx = std::make_unique<Bullet_Gfx_Manager>(0);
    std::vector<Bullet_Render_Entry> bullets;
    for (u32 i = 0; i < Bullets; ++i)
        bullets.push_back({static_cast<s32>(i % 16), static_cast<float>(i % 64), static_cast<float>(i / 64),
                           0.01f * static_cast<float>(i), 1.0f});

    // The reference: every bullet's two quads, written once, drawn from one buffer each frame.
    JQZ_D3D9::Recorder recorder;
    IDirect3D9* d3d = recorder.Create_Direct3D();
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device);
    const u32 vertices = Bullets * 2 * 6;
    std::vector<Vertex> prefilled(vertices, Vertex{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f});
    IDirect3DVertexBuffer9* buffer = nullptr;
    device->CreateVertexBuffer(vertices * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &buffer, nullptr);

    using Clock = std::chrono::steady_clock;
    Clock::duration batch{}, reference{};
    u32 frames = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        for (const Bullet_Render_Entry& b : bullets)
            gfx->Queue(b);
        gfx->Render(Dt, Everywhere);
        benchmark::DoNotOptimize(gfx->Get_Draw_Entries());
        const Clock::time_point b = Clock::now();
        void* target = nullptr;
        if (buffer->Lock(0, 0, &target, 0) == D3D_OK && target != nullptr) {
            std::memcpy(target, prefilled.data(), prefilled.size() * sizeof(Vertex));
            buffer->Unlock();
        }
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, vertices / 3);
        benchmark::ClobberMemory();
        const Clock::time_point c = Clock::now();
        batch += b - a;
        reference += c - b;
        ++frames;
    }
    buffer->Release();
    device->Release();
    d3d->Release();
    const auto per_frame = [frames](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(frames);
    };
    state.counters["bullets"] = Bullets;
    state.counters["batch_frame_us"] = per_frame(batch);
    state.counters["prefilled_us"] = per_frame(reference);
    state.counters["ratio"] = per_frame(reference) > 0.0 ? per_frame(batch) / per_frame(reference) : 0.0;
}
BENCHMARK(BM_Bullet_Frame_Against_Prefilled_Buffer)->Unit(benchmark::kMicrosecond);

} // namespace
