// Benchmark of particle updates: 40,000 live particles over 8 emitters with two force sources each,
// simulated and turned into vertices on the task bagger's workers. Each figure is also given as a
// ratio to a bare position update of as many points measured in the same run (figures under qemu are
// no native times).
#include "Particle_Test_Support.h"

#include "Core/Scratch_Folder.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Particle_Test;

namespace {

// Packs one particle effect into a stream file in a scratch folder, loads it, and creates several
// effects from the same block in one particle system. The system is run until its population is
// steady, then single updates are timed with a given number of task workers. The live count found
// after the warm-up also sets the size of a plain float loop, and the time per update is reported
// relative to that loop.
constexpr u32 Effects = 8;
constexpr float Step = 1.0f / 60.0f;

/// A stream with one effect block: one emitter of 5,000 particles (2,500 born a second, living 2 s)
/// and two force sources.
class Particle_Bench_Scene {
public:
    Particle_Bench_Scene()
    {
        Emitter_Desc e;
        e.render_type = Render_Quads;
        e.rate = Constant(250.0f);
        // 5,000 for each of the 8 effects gives the 40,000 particles aimed at. Equal minimum and
        // maximum lifetimes remove one source of variation in the count.
        e.max_particles = 5000;
        e.min_life = e.max_life = 2.0f;
        e.spawn = {0.5f, 1.0f, -90, 90, 0, 360};
        e.launch = {1, 2, -60, 60, 0, 360};
        e.damping = 0.8f;
        e.force_factor = 1.0f;
        e.size = Constant(0.1f);
        Source_Desc swirl, attract;
        swirl.kind = Force_Swirl;
        swirl.axis = {1, 1, 0, 0, 0, 0};
        // 1,000 seconds is far longer than the 2.5 simulated seconds of warm-up, so the force
        // sources are still acting when measurement starts.
        swirl.min_life = swirl.max_life = 1000.0f;
        attract.min_life = attract.max_life = 1000.0f;
        JQZ_Packer::Pack_Result packed;
        if (!JQZ_Packer::Pack_Description(Effect_Writer().Text({e}, {swirl, attract}), ".", packed))
            std::abort();
        // The working directory belongs to the whole process. It is saved here because the stream
        // is opened by a relative name, and the destructor restores it.
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
        // The temporary ofstream is destroyed at the end of this statement, which flushes and
        // closes the file before the stream opens it.
        std::ofstream("stream.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.m_file.data()), std::streamsize(packed.m_file.size()));
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        m_source = std::make_unique<Stream_Scene_Source>(*m_stream);
        // Loading advances by pumping the streamer and updating the stream. The lookup below needs
        // the object returned by Get_When_Ready, so this first wait must finish before Find is
        // called.
        Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
            m_stream->Update();
            return m_stream->Get_When_Ready() != nullptr;
        });
        const JQZ_ORVO::s32 id = m_stream->Get_When_Ready()->Find(5, JQZ_Core_Dec_2005::Generate_MiniMD5("fx"));
        m_source->Get_Typed_Block(m_block, static_cast<u32>(id), Block_Tag("PRTC"));
        // Asking for a block only starts the request. This second wait lasts until the handle has
        // a value, since effects are created from it later.
        Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
            m_stream->Update();
            return m_block.Value() != nullptr;
        });
        m_level = Get_Component_Id_Registry().New_Id();
        m_graph = Create_DG_System(m_level);
    }
    ~Particle_Bench_Scene()
    {
        // The block handle and the source go before the garbage collection, so that they no longer
        // hold anything in the stream when it runs. The stream is dropped after that, and the old
        // directory comes back before m_folder is destroyed.
        m_block.Reset();
        m_source.reset();
        m_stream->Get_Streamer()->Garbage_Collect();
        m_stream.Reset();
        std::filesystem::current_path(m_old);
    }

    /// A system with the 8 effects warmed up to their steady number of particles; returns it.
    u32 Start(JQZ_ORVO::Ref_Ptr<Particle_System>& system, std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect>>& effects,
              std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>>& instances)
    {
        // A fixed seed gives each run the same starting sequence of random numbers.
        Seed_Particle_Randoms(3);
        // 45,000 leaves some room above the 40,000 particles that the 8 effects can hold together.
        system = Create_Particle_System(m_level, 45000, 0x80000, Step);
        for (u32 i = 0; i < Effects; ++i) {
            effects.push_back(system->Create_Effect(*m_source, m_block, -1));
            instances.push_back(effects.back()->Create_Instance(0.0f));
            instances.back()->Set_Transform(JQZ_ORVO::Mtx44_Translation({float(i) * 3.0f, 0.0f, 0.0f}));
        }
        // 150 steps of 1/60 s make 2.5 s, longer than the 2 s lifetime, so the first particles
        // have already died and births and deaths balance.
        for (int i = 0; i < 150; ++i)
            system->Update(Step);
        u32 live = 0;
        // Counts the particles really present instead of assuming the maximum, because the
        // per-particle figures and the reference are based on this number.
        for (auto& effect : effects)
            live += u32(Particle_Fixture_Access::Particles(static_cast<Particle_Effect_Impl&>(*effect)).size());
        return live;
    }

private:
    // The using-declaration re-exports the fixture's helper so that the scene can call it without
    // running a test. TestBody is pure virtual in Google Test, hence the empty override.
    struct Particle_Fixture_Access : Particle_Fixture {
        using Particle_Fixture::Particles;
        void TestBody() override {}
    };

    // Declared first and so destroyed last, after the stream that reads a file in it.
    Testing::Scratch_Folder m_folder{"tessery_particles_"};
    std::filesystem::path m_old;
    JQZ_ORVO::Ref_Ptr<Stream> m_stream;
    std::unique_ptr<Stream_Scene_Source> m_source;
    Resource_Handle m_block;
    u32 m_level = 0;
    JQZ_ORVO::Owner_Ptr<DG_System> m_graph;
};

/// A bare position update of n points (the reference), in microseconds.
double Reference_Microseconds(u32 n)
{
    // Three floats per particle, for x, y and z, so n particles cost 3n additions and dampings per
    // round.
    std::vector<float> p(n * 3, 1.0f), v(n * 3, 0.5f);
    const auto begin = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < p.size(); ++i) {
            p[i] += v[i] * Step;
            v[i] *= 0.999f;
        }
    benchmark::DoNotOptimize(p.data());
    // The elapsed time is divided by the 20 rounds, giving the cost of one pass over the n points.
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() / 20.0;
}

void Particle_Update(benchmark::State& state)
{
    const u32 workers = static_cast<u32>(state.range(0));
    Particle_Bench_Scene scene;
    JQZ_ORVO::Owner_Ptr<Task_Bagger> bagger;
    // The bagger exists before the particle system and, being declared earlier, also outlives it.
    Create_Task_Bagger(bagger, workers);
    JQZ_ORVO::Ref_Ptr<Particle_System> system;
    std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect>> effects;
    std::vector<JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>> instances;
    const u32 live = scene.Start(system, effects, instances);
    // The time is taken by hand as well, because the ratio to the reference has to be computed
    // inside this function.
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        system->Update(Step);
    const double total_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    const double per_update = state.iterations() ? total_us / double(state.iterations()) : 0.0;
    const double reference = Reference_Microseconds(live);
    state.counters["live_particles"] = double(live);
    state.counters["us_per_update"] = per_update;
    // Microseconds are turned into milliseconds first: 40,000 particles at 2,000 us per update
    // give 40,000 / 2 = 20,000 per ms. A zero time reports 0 instead of dividing.
    state.counters["particles_per_ms"] = per_update > 0.0 ? double(live) / (per_update / 1000.0) : 0.0;
    state.counters["ratio_to_reference"] = reference > 0.0 ? per_update / reference : 0.0;
    // Released in the reverse order of creation, while the scene with its stream and block is
    // still alive.
    instances.clear();
    effects.clear();
    system.Reset();
}

} // namespace

// Runs with two workers, then with one. Wall time is used because work done on worker threads does
// not show in the main thread's CPU time.
BENCHMARK(Particle_Update)->Arg(2)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
