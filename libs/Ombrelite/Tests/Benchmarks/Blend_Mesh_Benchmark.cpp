// Benchmark: 64 blend objects of 2,000 vertices each re-blended from three weighted entries and
// uploaded into their buffers on the recording device, once per frame; the reference is copying
// the same bytes (every object's blend vertices) with memcpy.
#include "Mesh_Test_Support.h"

#include "D3D9/recording/Recording_Direct3D.h"
#include "Engine/Component_Id_Registry.h"
#include "Scenery/Blend_Object_Impl.h"
#include "Scenery/Minidex.h"
#include "Scenery/View_Setup.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;

constexpr u32 Object_Count = 64;
constexpr u32 Vertex_Count = 2000;

std::string Description()
{
    const std::string v = std::to_string(Vertex_Count);
    std::string text = R"(block object MBND
  pointer entries
  pointer entries_end
  label entries
  blockid mesh
  blockid blend
  label entries_end
block mesh MESH
  u32 0 0 0 0
  link geometry
  zero 20
  f32 -1 -1 -1 1 1 1
block geometry MGEO
  u32 4 1 48 3
  zero 24
  link vertices
  link indices
  zero 40
block vertices VDAT
  zero )" + std::to_string(Vertex_Count * 48) + R"(
block indices IDAT
  u16 0 1 2
block blend BLND
  pointer ids
  pointer ids_end
  pointer pos
  pointer pos_end
  u32 0 0
  pointer sec
  u32 0
  pointer thr
  label ids
  u32 1 2 3
  label ids_end
  label pos
)";
    for (int i = 0; i < 3; ++i)
        text += "  pointer p" + std::to_string(i) + "\n  u32 " + v + " 12\n";
    text += "  label pos_end\n  label sec\n";
    for (int i = 0; i < 3; ++i)
        text += "  pointer s\n  u32 " + v + " 8\n";
    text += "  label thr\n";
    for (int i = 0; i < 3; ++i)
        text += "  pointer t\n  u32 " + v + " 16\n";
    for (int i = 0; i < 3; ++i)
        text += "  label p" + std::to_string(i) + "\n  mixed " + std::to_string(Vertex_Count * 12) + " " +
                std::to_string(i + 1) + "\n";
    text += "  label s\n  fill " + std::to_string(Vertex_Count * 8) + " 63\n";
    text += "  label t\n  fill " + std::to_string(Vertex_Count * 16) + " 62\n";
    return text;
}

class Processor : public Tridex_Object_Processor {
public:
    void Add(Tridex_Object*) override { ++added; }
    u32 added = 0;
};

void BM_Blend_And_Upload_64_Objects(benchmark::State& state)
{
    Scratch_Dir dir;
    JQZ_D3D9::Recorder recorder;
    IDirect3D9* d3d = recorder.Create_Direct3D();
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.Windowed = TRUE;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device);
    Set_Global_D3D9_Device(device);
    {
        JQZ_Packer::Pack_Result packed;
        Stream_Loader loader;
        if (!dir.Pack(Description(), packed) || !loader.Load(packed) || !loader.Ready("blend") || !loader.Ready("mesh")) {
            state.SkipWithError(("stream not loaded: " + packed.m_error).c_str());
            return;
        }
        Loader_Scene_Stream stream(loader, packed);
        const u32 id = Get_Component_Id_Registry().New_Id();
        Owner_Ptr<DG_System> system = Create_DG_System(id);
        Dummy_Space_Partition_Factory factory;
        Owner_Ptr<Minidex> minidex = Create_Minidex(id, {{-100, -100, -100}, {100, 100, 100}}, factory);
        std::vector<Owner_Ptr<DG_Node>> nodes(Object_Count);
        std::vector<Blend_Object_Impl*> objects;
        for (auto& node : nodes) {
            minidex->Create_Blend_Mesh(node, stream, loader.Id("object"), Get_Component_Id_Registry().New_Id());
            objects.push_back(static_cast<Blend_Object_Impl*>(node.Get()));
        }
        if (objects[0]->Get_Meshes().size() != 1)
            state.SkipWithError("blend object not built");
        const View_Setup view(JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f,
                              1.0f);
        Processor processor;
        float t = 0.0f;
        for (auto _ : state) {
            t += 0.01f;
            const float weights[2] = {0.3f + 0.1f * (t - int(t)), 0.4f};
            for (Blend_Object_Impl* object : objects) {
                object->Set_Weights(weights, weights + 2);
                object->Submit(view, processor);
            }
        }
        benchmark::DoNotOptimize(processor.added);
        nodes.clear();
        minidex.Reset();
        system.Reset();
    }
    Set_Global_D3D9_Device(nullptr);
    device->Release();
    d3d->Release();
}
BENCHMARK(BM_Blend_And_Upload_64_Objects)->Unit(benchmark::kMicrosecond);

// Reference: the bytes the frame uploads, copied once.
void BM_Copy_Reference(benchmark::State& state)
{
    std::vector<u8> from(Object_Count * Vertex_Count * 48, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Copy_Reference)->Unit(benchmark::kMicrosecond);

} // namespace
