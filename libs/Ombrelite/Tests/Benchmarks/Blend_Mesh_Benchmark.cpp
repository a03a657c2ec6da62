// Benchmark: 64 blend objects of 2,000 vertices each re-blended from three weighted entries and
// uploaded into their buffers on the recording device, once per frame; the reference is copying
// the same bytes (every object's blend vertices) with memcpy.
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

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

// Packs a text description of a blend object, its mesh and its vertex lists into a stream, loads
// it, and creates many blend objects from that one block. Each timed frame gives the objects new
// weights and submits them to a processor that merely counts what it receives. A second benchmark
// copies the same number of bytes with memcpy, as a floor to compare against.
constexpr u32 Object_Count = 64;
constexpr u32 Vertex_Count = 2000;

std::string Description()
{
    std::string text = Blend_Object_Block() + R"(block mesh MESH
  u32 0 0 0 0
  link geometry
  zero 20
  f32 -1 -1 -1 1 1 1
)" + Triangle_Geometry_Blocks(Vertex_Count * 48) +
                       Blend_Block_Head("1 2 3") + Blend_Block_Lists(3, std::to_string(Vertex_Count), "s", "t");
    // One label per blend entry, p0 to p2, with 12 bytes per vertex: 24,000 bytes each. The last
    // number is i + 1, so the entries do not share the same one.
    for (int i = 0; i < 3; ++i)
        text += "  label p" + std::to_string(i) + "\n  mixed " + std::to_string(Vertex_Count * 12) + " " +
                std::to_string(i + 1) + "\n";
    // These two lists are shared by the entries, with 8 and 16 bytes per vertex. The labels s and
    // t must match the names given to Blend_Block_Lists above.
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
    Test_Device::Recording_Device device;
    device.Create();
    {
        // What is declared in this inner scope is destroyed before the device outside it, so
        // resources made on the device go first.
        JQZ_Packer::Pack_Result packed;
        Stream_Loader loader;
        if (!dir.Pack(Description(), packed) || !loader.Load(packed) || !loader.Ready("blend") || !loader.Ready("mesh")) {
            state.SkipWithError(("stream not loaded: " + packed.m_error).c_str());
            return;
        }
        Loader_Scene_Stream stream(loader, packed);
        Scene_World world;
        world.Create();
        std::vector<Owner_Ptr<DG_Node>> nodes(Object_Count);
        std::vector<Blend_Object_Impl*> objects;
        for (auto& node : nodes) {
            world.Get_Minidex().Create_Blend_Mesh(node, stream, loader.Id("object"), Get_Component_Id_Registry().New_Id());
            objects.push_back(static_cast<Blend_Object_Impl*>(node.Get()));
        }
        // There is no return here: once an error is set, the benchmark loop below runs no
        // iterations, and control still reaches the teardown.
        if (objects[0]->Get_Meshes().size() != 1)
            state.SkipWithError("blend object not built");
        const View_Setup view(JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f,
                              1.0f);
        Processor processor;
        float t = 0.0f;
        for (auto _ : state) {
            t += 0.01f;
            // The fraction of t keeps the first weight between 0.3 and 0.4 while changing it from
            // frame to frame: t = 0.01 gives 0.301, and t = 1.01 gives 0.301 again. The second
            // weight stays constant.
            const float weights[2] = {0.3f + 0.1f * (t - int(t)), 0.4f};
            for (Blend_Object_Impl* object : objects) {
                // The weights are passed as a begin and end pointer, and must be set before Submit
                // so that the submission sees this frame's values.
                object->Set_Weights(weights, weights + 2);
                object->Submit(view, processor);
            }
        }
        benchmark::DoNotOptimize(processor.added);
        // The nodes were created through the world's minidex, so they are released before the
        // world is.
        nodes.clear();
        world.Reset();
    }
}
BENCHMARK(BM_Blend_And_Upload_64_Objects)->Unit(benchmark::kMicrosecond);

// Reference: the bytes the frame uploads, copied once.
void BM_Copy_Reference(benchmark::State& state)
{
    // 64 x 2,000 x 48 = 6,144,000 bytes. Both buffers are filled on construction, so their pages
    // are already touched when timing starts.
    std::vector<u8> from(Object_Count * Vertex_Count * 48, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Copy_Reference)->Unit(benchmark::kMicrosecond);

} // namespace
