// Benchmark: loading and unpacking every block of a 64 MB stream file through a stream.
#include "Packer.h"
#include "Streaming/Stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace {

// Writes one stream file of many generated blocks, then times opening it, requesting the blocks
// and waiting until they are loaded. The file is made once and reused, while the stream is created
// anew per iteration, so no iteration finds blocks already loaded by the one before. Throughput is
// counted in unpacked bytes, and the file's size on disk is reported separately.
constexpr u32 Block_Count = 512;
constexpr u32 Block_Size = 128 * 1024; // 512 x 128 KB = 64 MB unpacked

struct Fixture {
    std::vector<u32> ids;
    size_t file_size = 0;

    Fixture()
    {
        // Half the blocks compressed, half stored, all in one file in the working directory.
        std::string text;
        // Odd blocks are compressed and even ones stored. The last number is the block's index, so
        // it differs from block to block.
        for (u32 i = 0; i < Block_Count; ++i)
            text += "block b" + std::to_string(i) + " DATA compress=" + (i % 2 ? "yes level=6" : "no") +
                    "\n  mixed " + std::to_string(Block_Size) + " " + std::to_string(i) + "\n";
        JQZ_Packer::Pack_Result r;
        if (!JQZ_Packer::Pack_Description(text, ".", r)) {
            std::fprintf(stderr, "%s\n", r.m_error.c_str());
            std::abort();
        }
        std::ofstream f("bench_stream.dat", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(r.m_file.data()), static_cast<std::streamsize>(r.m_file.size()));
        file_size = r.m_file.size();
        // The ids assigned by the packer are kept, because blocks are requested by id and not by
        // name.
        for (const auto& b : r.m_blocks)
            ids.push_back(b.m_id);
    }
    ~Fixture() { std::filesystem::remove("bench_stream.dat"); }
};

void BM_Load_And_Unpack_64MB(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles on an
    // iteration count, and packing should happen once.
    static Fixture f;
    for (auto _ : state) {
        JQZ_ORVO::Ref_Ptr<Stream> stream = Create_Stream("bench_stream.dat");
        JQZ_Streamer_Nov_2004::Streamer& s = *stream->Get_Streamer();
        std::vector<JQZ_Streamer_Nov_2004::Resource_Handle> handles(f.ids.size());
        // Requests go out for the whole set before the first wait, so the streamer has the full
        // queue to work on.
        for (size_t i = 0; i < f.ids.size(); ++i)
            JQZ_Streamer_Nov_2004::Get_Typed_Block(s, handles[i], f.ids[i], 0);
        // Polls until no handle is empty. The scan stops at the first missing block, and the
        // thread yields between rounds so that loading can proceed.
        for (;;) {
            stream->Update();
            bool done = true;
            for (const auto& h : handles)
                if (!h.Value()) {
                    done = false;
                    break;
                }
            if (done)
                break;
            std::this_thread::yield();
        }
        // Handles are released before the collection so that their blocks can be freed, and both
        // happen while the stream still exists.
        handles.clear();
        s.Garbage_Collect();
    }
    // The cast comes first, so the product is computed in 64 bits; at 64 MB per iteration, 64
    // iterations already reach 2^32.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Block_Count * Block_Size);
    state.counters["file_MB"] = static_cast<double>(f.file_size) / (1024.0 * 1024.0);
}

} // namespace

// Wall time, because waiting for the file and work on other threads would not show in this
// thread's CPU time.
BENCHMARK(BM_Load_And_Unpack_64MB)->Unit(benchmark::kMillisecond)->UseRealTime();
