// Benchmark: collecting the visible objects of one view from partitions of many objects.
#include "Scene_Test_Stream.h"

#include "Engine/Camera_Provider.h"
#include "Engine/Component_Id_Registry.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Scenery/Normal_Object_Scene.h"
#include "Scenery/View_Setup.h"
#include "Visibility/Dummy_Space_Partition.h"
#include "Visibility/Game_Space_Partition.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace {

// Measures three ways of finding the objects in a view: an object scene over partitions that cull
// nothing, the game's partition tested against a view cone, and a static grid loaded from a
// hand-built block. Each benchmark fills its structure once, then repeats a single query in the
// timed loop. The visitors only count what they are handed, so the figures show the cost of
// traversal and culling, and the count is reported beside the time.
struct Counter : Tridex_Object_Processor {
    void Add(Tridex_Object*) override { ++m_count; }
    u32 m_count = 0;
};

// The partitions and the grid report to this templated interface, while the object scene reports
// to Tridex_Object_Processor, so a second counter is needed.
struct Counting : Processor<Tridex_Object> {
    void Process(Tridex_Object*) override { ++m_count; }
    u32 m_count = 0;
};

// Registers itself under a fresh id on construction; the game partition is given that id, not a
// pointer. Its transform, field of view, near and far values match those of View(), so both
// describe the same viewpoint.
struct Camera : Camera_Provider {
    Camera() { Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id()); }
    void Update_Time(float) override {}
    void Get_Camera_Transform(JQZ_ORVO::Mtx44& out) const override { out = JQZ_ORVO::Mtx44_Translation({0, 0, -20}); }
    float Get_Field_Of_View() const override { return 1.0f; }
    float Get_Value() const override { return 1.0f; }
    float Get_Far() const override { return 100.0f; }
    float Get_Near() const override { return 0.1f; }
    void Get_Extent(float& x, float& y) const override { x = y = 1.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }
};

// Unit boxes on a field `width` wide, centred on the origin.
AA_Box Box_Of(u32 i, u32 width = 100)
{
    // Example with width 100: i = 205 is column 5, row 2, so its lower corner is (5 - 50, 2 - 50)
    // = (-45, -48). The boxes are 0.5 wide and flat in z, which leaves gaps between neighbours.
    const float half = static_cast<float>(width / 2);
    const float x = static_cast<float>(i % width) - half, y = static_cast<float>(i / width) - half;
    return AA_Box{{x, y, 0}, {x + 0.5f, y + 0.5f, 0}};
}

const View_Setup& View()
{
    // Built on the first call and kept, so the returned reference stays valid and its construction
    // is not repeated in the timed loops.
    static const View_Setup view(JQZ_ORVO::Mtx44_Translation({0, 0, -20}), JQZ_ORVO::Mtx44::Identity(), 1.0f, 0.1f, 100.0f,
                                 16.0f / 9.0f);
    return view;
}

// 10,000 objects in a level's object scene with partitions that cull nothing: every one collected.
void BM_Object_Scene_Dummy_10000(benchmark::State& state)
{
    Dummy_Space_Partition_Factory factory;
    Normal_Object_Scene scene(AA_Box{}, factory);
    std::vector<std::unique_ptr<Tridex_Object>> objects(10000);
    for (u32 i = 0; i < objects.size(); ++i) {
        objects[i] = std::make_unique<Tridex_Object>();
        // Cycles through bits 0 to 5, so objects with differing bits are offered to
        // Choose_Partition. The bits must be set before that call.
        objects[i]->m_partition_bits = 1u << (i % 6);
        scene.Choose_Partition(*objects[i])->Insert(Box_Of(i), objects[i].get());
    }
    Counter counter;
    for (auto _ : state) {
        // Reset per iteration, so the count reported at the end is that of one query and not a
        // running total.
        counter.m_count = 0;
        scene.Process(View(), counter);
        benchmark::DoNotOptimize(counter.m_count);
    }
    state.counters["collected"] = counter.m_count;
}
BENCHMARK(BM_Object_Scene_Dummy_10000)->Unit(benchmark::kMicrosecond);

// The game's partition, full (4096 objects) on a 64 x 64 field, culled against the camera.
void BM_Game_Partition_Full(benchmark::State& state)
{
    Camera camera;
    auto partition = std::make_unique<Game_Space_Partition<Tridex_Object>>(camera.Get_Id(), false);
    // Sized to the partition's own entry count, so it is filled completely. A width of 64 turns
    // 4,096 entries into 64 full rows.
    std::vector<std::unique_ptr<Tridex_Object>> objects(Game_Space_Partition<Tridex_Object>::Entry_Count);
    for (u32 i = 0; i < objects.size(); ++i) {
        objects[i] = std::make_unique<Tridex_Object>();
        partition->Insert(Box_Of(i, 64), objects[i].get());
    }
    // The cone is derived from the view once, outside the loop, so only the query is timed.
    const View_Cone cone(View());
    Counting counting;
    for (auto _ : state) {
        counting.m_count = 0;
        partition->Query(cone, counting);
        benchmark::DoNotOptimize(counting.m_count);
    }
    state.counters["collected"] = counting.m_count;
}
BENCHMARK(BM_Game_Partition_Full)->Unit(benchmark::kMicrosecond);

// A static grid of 10,000 instances on 100 x 100 cells, queried over a quarter of it.
struct Box_Checker : Volume_Checker {
    // Height is ignored: boxes pass on x and z alone, touching edges included. Grid boxes start at
    // whole numbers and are 0.5 wide, so starts from -25 to 25 pass on either axis, 51 x 51 =
    // 2,601 of the 10,000.
    int Test(const AA_Box& b) const override { return b.m_max.x >= -25 && b.m_min.x <= 25 && b.m_max.z >= -25 && b.m_min.z <= 25; }
    // The bounds must enclose whatever Test accepts. As Test has no limit in y, the range here is
    // made tall enough for boxes between 0 and 1.
    void Bounds(AA_Box& out) const override { out = AA_Box{{-25, -1000, -25}, {25, 1000, 25}}; }
};

void BM_Static_Grid_10000(benchmark::State& state)
{
    Scene_Test::Test_Stream stream;
    Scene_Test::Payload_Builder mesh;
    for (u32 w : {0u, 0u, 1u, 0u, 0u, 0u})
        mesh.U32(w);
    stream.Add_Block(2, Block_Tag("MESH"), mesh);
    Scene_Test::Payload_Builder p;
    // The header starts with the field's lower corner, -50 on both axes, and a cell size of 1,
    // followed by the 100 x 100 cell counts.
    for (float f : {-50.0f, -50.0f, 1.0f, 1.0f})
        p.F32(f);
    p.U32(100);
    p.U32(100);
    // Keeps the offset of a placeholder word. The begin and end pointers are written as zero and
    // patched further down, once the positions of the arrays are known.
    const u32 table = p.U32(0);
    p.U32(0);
    const u32 instances = p.U32(0);
    p.U32(0);
    const u32 cells_at = p.Size();
    // Each cell is four words, 16 bytes. The last two, at offsets 8 and 12, are filled in by the
    // next loop.
    for (u32 c = 0; c < 10000; ++c) {
        p.U32(0);
        p.U32(0);
        p.U32(0);
        p.U32(0);
    }
    const u32 cells_end = p.Size();
    // Gives each cell a list of one index, its own number. Cell 3 has its record at cells_at + 48,
    // so its begin and end pointers lie at +56 and +60, and the end is 4 bytes after the begin.
    for (u32 c = 0; c < 10000; ++c) {
        const u32 at = p.Size();
        p.U32(c);
        p.Set_Ptr(cells_at + 16 * c + 8, at);
        p.Set_Ptr(cells_at + 16 * c + 12, at + 4);
    }
    const u32 instances_at = p.Size();
    for (u32 i = 0; i < 10000; ++i) {
        // Instance i uses the same column and row split as cell i, so index c in a cell's list
        // names the instance standing in that cell.
        const float x = static_cast<float>(i % 100) - 50.0f, z = static_cast<float>(i / 100) - 50.0f;
        p.Matrix(JQZ_ORVO::Mtx44_Translation({x, 0, z}));
        for (float f : {x, 0.0f, z, x + 0.5f, 1.0f, z + 0.5f})
            p.F32(f);
        p.U32(0);
        // The same number under which the MESH block was added to the stream above.
        p.U32(2);
    }
    // Patches the two header ranges. Each end pointer is the offset just after its array, and the
    // instance array runs to the end of the payload.
    p.Set_Ptr(table, cells_at);
    p.Set_Ptr(table + 4, cells_end);
    p.Set_Ptr(instances, instances_at);
    p.Set_Ptr(instances + 4, p.Size());
    stream.Add_Block(1, Block_Tag("SPT0"), p);
    Resource_Handle handle;
    stream.Get_Typed_Block(handle, 1, Block_Tag("SPT0"));
    JQZ_ORVO::Ref_Ptr<Static_Grid> grid = Make_Static_Grid(handle, stream);
    Box_Checker checker;
    Counting counting;
    for (auto _ : state) {
        counting.m_count = 0;
        grid->Query(checker, counting);
        benchmark::DoNotOptimize(counting.m_count);
    }
    state.counters["collected"] = counting.m_count;
    // The grid was made from the block, so it goes before the handle to it, and both go before the
    // stream.
    grid.Reset();
    handle.Reset();
}
BENCHMARK(BM_Static_Grid_10000)->Unit(benchmark::kMicrosecond);

} // namespace
