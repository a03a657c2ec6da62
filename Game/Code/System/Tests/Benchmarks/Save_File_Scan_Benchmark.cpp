// Benchmark: finding the parts of a loaded save file, on a whole file with three games and on a
// crafted file of repeated small images, against a crc32 of the same bytes (the reference
// measured in the same run).
#include "Persistence/Serialized_Value.h"
#include "Persistence/Stored_Data_Serializer.h"
#include "System/Save_File_Layout.h"
#include "System/Save_Game_Data.h"
#include "System/Save_Part_Check.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>
#include <zlib.h>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

using Bytes = std::vector<u8>;

void Append_U32(Bytes& bytes, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<u8>(value >> (8 * i)));
}

// A save file as the game writes it: every option, three games, each part with its check.
Bytes Good_File(u32& slot_size)
{
    Owner_Ptr<Stored_Data_Serializer> options;
    Create_Stored_Data_Serializer(options);
    Serialized_Value<float> music, sound, gamma;
    Serialized_Value<Serialized_Block_16> unlocks;
    Serialized_Value<Save_Part_Check> check;
    Serialized_Value<bool> story;
    Serialized_Value<s32> mapping, last_slot;
    music.Register(options.Get(), "m_music_volume", 1, 0.25f);
    sound.Register(options.Get(), "m_sound_volume", 1, 0.5f);
    gamma.Register(options.Get(), "m_gamma", 1, 0.75f);
    last_slot.Register(options.Get(), "m_last_used_save_slot", 2, 2);
    unlocks.Register(options.Get(), "m_global_unlocks", 1, Serialized_Block_16{});
    story.Register(options.Get(), "m_story_completed_once", 1, true);
    mapping.Register(options.Get(), "m_controller_mapping", 1, 1);
    check.Register(options.Get(), Save_Part_Check_Name, Save_Part_Check_Version, Save_Part_Check{});
    Byte_Array image = options->Write_All();
    Stamp_Save_Part_Check(image.Begin(), image.Size(), Save_Part_Options);

    Bytes file = {Save_File_Version};
    Append_U32(file, image.Size());
    file.insert(file.end(), image.Begin(), image.End());
    for (u32 i = 0; i < Save_File_Parts::Slot_Count; ++i) {
        Ref_Ptr<Save_Game_Data> world;
        Create_Save_Game_Data(world);
        world->Get_Time_Played().Set(100.0f * static_cast<float>(i + 1));
        Byte_Array slot;
        world->Write_Image(slot);
        Stamp_Save_Part_Check(slot.Begin(), slot.Size(), Save_Part_First_Slot + i);
        slot_size = slot.Size();
        file.push_back(1);
        file.insert(file.end(), slot.Begin(), slot.End());
    }
    file.push_back(Save_File_Trailer);
    return file;
}

// Units of 17 bytes, each an image header (magic, a count of 0x7FFFFFFF) and one element with an
// empty name and no data; read from the next unit on, the unit is an element too. An image
// starting at any unit has elements to the file's end.
Bytes Crafted_File(size_t size)
{
    Bytes unit;
    Append_U32(unit, Stored_Data_Serializer::Image_Magic);
    Append_U32(unit, 0x7FFFFFFF);
    unit.push_back(0);
    Append_U32(unit, 1);
    Append_U32(unit, 0);
    Bytes file;
    file.reserve(size);
    while (file.size() + unit.size() <= size)
        file.insert(file.end(), unit.begin(), unit.end());
    file.resize(size, 0);
    return file;
}

void Scan(benchmark::State& state, const Bytes& file, u32 slot_size)
{
    for (auto _ : state) {
        Save_File_Parts parts;
        Find_Save_File_Parts(file.data(), file.data() + file.size(), slot_size, parts);
        benchmark::DoNotOptimize(parts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void Crc32(benchmark::State& state, const Bytes& file)
{
    for (auto _ : state) {
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, file.data(), static_cast<uInt>(file.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

struct Good {
    u32 m_slot_size = 0;
    Bytes m_file = Good_File(m_slot_size);
};

const Good& Good_Fixture()
{
    static const Good good;
    return good;
}

void BM_Scan_Good_File(benchmark::State& state) { Scan(state, Good_Fixture().m_file, Good_Fixture().m_slot_size); }
void BM_Reference_Crc32_Good_File(benchmark::State& state) { Crc32(state, Good_Fixture().m_file); }

void BM_Scan_Crafted_File(benchmark::State& state)
{
    const Bytes file = Crafted_File(static_cast<size_t>(state.range(0)));
    Scan(state, file, Good_Fixture().m_slot_size);
}
void BM_Reference_Crc32_Crafted_File(benchmark::State& state)
{
    const Bytes file = Crafted_File(static_cast<size_t>(state.range(0)));
    Crc32(state, file);
}

} // namespace

BENCHMARK(BM_Scan_Good_File)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_Crc32_Good_File)->Unit(benchmark::kMicrosecond);
// 150 KB is a save file's size; 16 MiB the largest file the store reads.
BENCHMARK(BM_Scan_Crafted_File)->Arg(150 * 1024)->Arg(600 * 1024)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Crc32_Crafted_File)->Arg(150 * 1024)->Arg(600 * 1024)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
