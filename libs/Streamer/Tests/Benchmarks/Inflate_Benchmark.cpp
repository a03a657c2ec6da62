// Benchmark: the block inflater against zlib's own uncompress on the same 16 MB of mixed data.
#include "Streamer/Inflate.h"

#include "Mem/Aligned_Alloc.h"

#include "../Mixed_Data.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace JQZ_Streamer_Nov_2004;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// This is 16,777,216 bytes, which fits in s32; the casts to the inflater's signed lengths rely on
// that.
constexpr size_t Data_Size = 16u << 20;

// Words, runs, noise and repeats, compressed with zlib's default level.
struct Fixture {
    std::vector<u8> data;
    std::vector<u8> packed;

    Fixture()
    {
        data = Stream_Test::Mixed_Data(Data_Size, 12345, 1000);
        // compressBound gives the worst-case packed size, so compress2 cannot run out of room. It
        // replaces size with the real length, and the second resize trims packed to it.
        uLongf size = compressBound(Data_Size);
        packed.resize(size);
        if (compress2(packed.data(), &size, data.data(), Data_Size, 6) != Z_OK)
            std::abort();
        packed.resize(size);
    }
};

Fixture& Get_Fixture()
{
    // Built on the first call and then shared. Each benchmark calls this before its timing loop,
    // so the building is not measured.
    static Fixture f;
    return f;
}

void BM_Inflate_Block(benchmark::State& state)
{
    Fixture& f = Get_Fixture();
    Inflate_Tables* tables = Create_Inflate_Tables();
    void* dest = JQZ_ORVO::Aligned_Alloc(Data_Size);
    for (auto _ : state) {
        // length is the capacity on entry and the unpacked size on return, so it is set afresh for
        // each run.
        s32 length = static_cast<s32>(Data_Size);
        const char* error = Inflate_Block(f.packed.data(), static_cast<s32>(f.packed.size()), &dest, &length, tables);
        if (error || length != static_cast<s32>(Data_Size))
            state.SkipWithError(error ? error : "wrong length");
        benchmark::DoNotOptimize(dest);
    }
    // Compared outside the timed loop, so this checks what the last run left in dest.
    if (std::memcmp(dest, f.data.data(), Data_Size) != 0)
        state.SkipWithError("output differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Data_Size);
    JQZ_ORVO::Aligned_Free(dest);
    Free_Inflate_Tables(tables);
}

void BM_Inflate_Block_In_Place(benchmark::State& state)
{
    Fixture& f = Get_Fixture();
    Inflate_Tables* tables = Create_Inflate_Tables();
    void* buffer = JQZ_ORVO::Aligned_Alloc(Data_Size);
    u8* bytes = static_cast<u8*>(buffer);
    // The packed bytes end where the buffer ends, so the output grows from the front towards input
    // not yet read. This needs packed to be no larger than Data_Size.
    u8* source = bytes + Data_Size - f.packed.size();
    for (auto _ : state) {
        // Unpacking overwrites the source, so each run needs a new copy, made while the timer is
        // paused.
        state.PauseTiming();
        std::memcpy(source, f.packed.data(), f.packed.size());
        state.ResumeTiming();
        s32 length = static_cast<s32>(Data_Size);
        const char* error = Inflate_Block(source, static_cast<s32>(f.packed.size()), &buffer, &length, tables);
        if (error || length != static_cast<s32>(Data_Size))
            state.SkipWithError(error ? error : "wrong length");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Data_Size);
    JQZ_ORVO::Aligned_Free(buffer);
    Free_Inflate_Tables(tables);
}

void BM_Zlib_Uncompress(benchmark::State& state)
{
    Fixture& f = Get_Fixture();
    std::vector<u8> dest(Data_Size);
    for (auto _ : state) {
        uLongf length = Data_Size;
        if (uncompress(dest.data(), &length, f.packed.data(), f.packed.size()) != Z_OK || length != Data_Size)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(dest.data());
    }
    // Counts unpacked bytes, as the other two do, so that the three rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Data_Size);
}

} // namespace

BENCHMARK(BM_Zlib_Uncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Block)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Block_In_Place)->Unit(benchmark::kMillisecond);
