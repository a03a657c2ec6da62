// Benchmark: one frame of text: 1,024 characters of words laid out, wrapped and written into a
// font writer's mesh (Begin_Text, Clear, Write_Text, Unlock). No device: the mesh's vertices only.
#include "Font_Test_Support.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/DG_System.h"
#include "Render/Font_Object.h"
#include "Scenery/Minidex.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <benchmark/benchmark.h>

using namespace Font_Test;

namespace {

/// 1,024 characters: words of 2 to 7 letters from "AVB" with kerned pairs, single spaces.
std::string Text_Of_1024()
{
    std::string text;
    const char letters[] = "AVB";
    for (u32 word = 0; text.size() < 1024; ++word) {
        if (!text.empty())
            text += ' ';
        for (u32 i = 0; i < 2 + word % 6 && text.size() < 1024; ++i)
            text += letters[(word + i) % 3];
    }
    return text;
}

void BM_Layout_And_Write_1024_Characters(benchmark::State& state)
{
    const Memory_Font font(Standard_Glyphs());
    const u32 id = Get_Component_Id_Registry().New_Id();
    Dummy_Space_Partition_Factory factory;
    JQZ_ORVO::Owner_Ptr<DG_System> system = Create_DG_System(id);
    JQZ_ORVO::Owner_Ptr<Minidex> minidex = Create_Minidex(id, {{-100, -100, -100}, {100, 100, 100}}, factory);
    JQZ_ORVO::Owner_Ptr<Font_Object> writer;
    minidex->Create_Font_Writer(writer, Resource_Handle(), &font.Record(), 1024, 0);
    const std::string text = Text_Of_1024();
    const float colour[4] = {1, 1, 1, 1};
    for (auto _ : state) {
        Font_Text_Lock lock = writer->Begin_Text();
        lock.Clear();
        lock.Write_Text(text.c_str(), {-200, 100}, {1, 1}, colour, 1, 0, 400, 1.2f, 1, nullptr);
        lock.Unlock();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    writer.Reset();
    minidex.Reset();
    system.Reset();
}

} // namespace

BENCHMARK(BM_Layout_And_Write_1024_Characters)->Unit(benchmark::kMicrosecond);
