// The benchmark: a frame callback that notices the first level frame and collects the frame times
// after it, a step observer on the cycler that times the steps, and one log line.
#include "Main/Benchmark.h"

#include "Core/Log.h"
#include "Engine/Game_Runner.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Game_Manager.h"
#include "Render/Frame_Stats.h"
#include "Render/Render_Sequence.h"
#include "Views/View_Manager.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;

// Seconds on the clock the kernel counts process start times on.
double Boot_Clock_Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The process's start on the same clock (to the clock tick), from its stat line; false when it
// cannot be read.
bool Read_Process_Start(double& seconds)
{
    FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return false;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = '\0';
    // The name in parentheses may hold spaces: the fields are counted from its closing one, which
    // ends field 2; the start time is field 22.
    const char* at = std::strrchr(line, ')');
    if (!at)
        return false;
    ++at;
    for (int field = 2; field < 21 && at != nullptr; ++field)
        at = std::strchr(at + 1, ' ');
    if (!at)
        return false;
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(at + 1, &end, 10);
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    if (end == at + 1 || ticks == 0 || ticks_per_second <= 0)
        return false;
    seconds = double(ticks) / double(ticks_per_second);
    return true;
}

struct Benchmark_State {
    double process_start = 0.0;
    double boot_ms = -1.0; // set once the first level frame is complete
    bool observing = false;
    int target_steps = Benchmark_Steps;
    int steps = 0;
    double step_total = 0.0;
    double step_longest = 0.0;
    // Set by the callback of a frame that ran measured steps: the next callback finds its timings.
    bool frame_pending = false;
    int frames = 0;
    double frame_total_ms = 0.0;
    double frame_longest_ms = 0.0;
    // The step hash computed once after each measured step, outside the step's own time: what a
    // step that co-op compares costs on top.
    int hashes = 0;
    double hash_total_ms = 0.0;
};

// What the level holds when the measuring ends.
struct Alive_Counts {
    unsigned entities = 0;
    unsigned bullets = 0;
    unsigned collision_objects = 0;
};

Alive_Counts Count_Alive()
{
    Alive_Counts counts;
    Game_Manager* game = Game_Manager::Get();
    if (game == nullptr)
        return counts;
    const Level_Services& level = game->Get_Level_Services();
    if (const Entity_Manager* entities = level.entities)
        for (JQZ_ORVO::u32 slot = 0; slot < Entity_Manager::max_entities; ++slot)
            if (entities->Get_Slot(slot) != nullptr)
                ++counts.entities;
    if (const Bullet_Manager* bullets = level.bullets)
        counts.bullets = bullets->Get_Used_Bullets();
    if (const Collision_Manager* collision = level.collision)
        counts.collision_objects = collision->Get_Object_Count();
    return counts;
}

Benchmark_State g_bench;
Game_Renderer_Factory g_create_renderer = nullptr;

JQZ_ORVO::Ref_Ptr<Render_Callback> g_callback;

void On_Step(float seconds)
{
    if (g_bench.boot_ms < 0.0 || g_bench.steps >= g_bench.target_steps)
        return;
    ++g_bench.steps;
    g_bench.step_total += seconds;
    if (seconds > g_bench.step_longest)
        g_bench.step_longest = seconds;
    if (Game_Manager* game = Game_Manager::Get()) {
        const auto begun = std::chrono::steady_clock::now();
        game->Compute_Step_Hash();
        g_bench.hash_total_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        ++g_bench.hashes;
    }
    if (g_bench.steps < g_bench.target_steps)
        return;
    const Alive_Counts alive = Count_Alive();
    const double frame_mean_ms = g_bench.frames > 0 ? g_bench.frame_total_ms / g_bench.frames : 0.0;
    JQZ_LOG("Benchmark: boot %.1f ms, step mean %.3f ms, max %.3f ms over %d steps, frame mean %.3f ms, max %.3f ms "
            "over %d frames; alive: %u entities, %u bullets, %u collision objects; step hash mean %.3f ms",
            g_bench.boot_ms, g_bench.step_total * 1000.0 / g_bench.target_steps, g_bench.step_longest * 1000.0,
            g_bench.target_steps, frame_mean_ms, g_bench.frame_longest_ms, g_bench.frames, alive.entities, alive.bullets,
            alive.collision_objects, g_bench.hashes > 0 ? g_bench.hash_total_ms / g_bench.hashes : 0.0);
    // Dropped by the renderer after its next frame.
    g_callback.Reset();
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Run at the end of every drawn frame.
class Benchmark_Callback final : public Render_Callback {
public:
    void Call(JQZ_ORVO::s32*) override
    {
        if (!g_bench.observing) {
            // The runner exists once frames are drawn; its cycler lives as long as it does.
            if (auto* runner = dynamic_cast<Game_Runner_Impl*>(Get_Current_Game_Runner())) {
                runner->Get_Cycler().Set_Step_Observer(On_Step);
                g_bench.observing = true;
            }
        }
        if (g_bench.frame_pending) {
            // The timings are the last complete frame's: its steps and frame update, its drawing and
            // its presenting, without the wait for the next step.
            const Frame_Timings& timings = Get_Frame_Timings();
            const double ms = double(timings.update_ms) + double(timings.render_ms) + double(timings.other_ms);
            ++g_bench.frames;
            g_bench.frame_total_ms += ms;
            if (ms > g_bench.frame_longest_ms)
                g_bench.frame_longest_ms = ms;
        }
        g_bench.frame_pending = g_bench.steps > 0 && g_bench.steps < g_bench.target_steps;
        if (g_bench.boot_ms >= 0.0)
            return;
        // The game view mode's sequence is what this frame drew, and the level is entered and playing
        // (the same view mode shows the level while it still loads): the level is on screen.
        const View_Manager* views = Get_View_Manager();
        const Game_Manager* game = Game_Manager::Get();
        if (views != nullptr && views->Get_View_Mode() == 1 && game != nullptr &&
            game->Get_State() == Game_Manager::state_gameplay) {
            g_bench.boot_ms = (Boot_Clock_Seconds() - g_bench.process_start) * 1000.0;
            JQZ_LOG("Benchmark: the level is on screen at %.1f ms; measuring", g_bench.boot_ms);
        }
    }
};

void Create_Renderer_With_Benchmark(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings* slots)
{
    g_create_renderer(out, slots);
    if (out) {
        g_callback.Reset(new Benchmark_Callback);
        out->Get_Callbacks().Append(g_callback);
    }
}

} // namespace

void Install_Benchmark_If_Asked(Game_Renderer_Factory& create_renderer)
{
    const char* asked = std::getenv("TESSERY_BENCHMARK");
    if (asked == nullptr || std::strcmp(asked, "1") != 0)
        return;
    if (!Read_Process_Start(g_bench.process_start)) {
        JQZ_LOG_ERROR("Benchmark: the process start cannot be read; boot counts from here");
        g_bench.process_start = Boot_Clock_Seconds();
    }
    if (const char* steps = std::getenv("TESSERY_BENCHMARK_STEPS")) {
        char* end = nullptr;
        const long n = std::strtol(steps, &end, 10);
        if (end != steps && *end == '\0' && n >= 1 && n <= Benchmark_Max_Steps)
            g_bench.target_steps = int(n);
        else
            JQZ_LOG_ERROR("Benchmark: TESSERY_BENCHMARK_STEPS must be a count from 1 to %d; %d steps are measured",
                          Benchmark_Max_Steps, Benchmark_Steps);
    }
    g_create_renderer = create_renderer;
    create_renderer = Create_Renderer_With_Benchmark;
}
