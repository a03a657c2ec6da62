// Benchmark of the task bagger's overhead per tiny task with two workers.
#include "Engine/Task_Bagger.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace {

class Tiny_Task : public Task {
public:
    void Run(Task_Value a, Task_Value, Task_Value, Task_Value) override
    {
        m_sum.fetch_add(static_cast<u32>(a), std::memory_order_relaxed);
    }
    std::atomic<u32> m_sum{0};
};

// Adds a batch of tiny tasks, then syncs each, as the particle system and spulet runner do.
void Add_And_Sync_Batch(benchmark::State& state)
{
    JQZ_ORVO::Owner_Ptr<Task_Bagger> bagger;
    Create_Task_Bagger(bagger, 2);
    Tiny_Task task;
    const u32 batch = static_cast<u32>(state.range(0));
    std::vector<u32> ids(batch);
    for (auto _ : state) {
        for (u32 i = 0; i < batch; ++i)
            ids[i] = bagger->Add(&task, 1, 0, 0, 0);
        for (u32 id : ids)
            bagger->Sync(id);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["us_per_task"] = benchmark::Counter(
        double(state.iterations() * batch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Add_And_Sync_Batch)->Arg(1)->Arg(16)->Arg(256)->UseRealTime();
