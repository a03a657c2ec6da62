// Benchmark: one gameplay step of the collision world with 512 collision objects over a level of
// static boxes: the overlap pass and 64 character-mover moves, against Box2D's own Step of the
// same world measured in the same run (counter "ratio": ours over Box2D's; "pass_ratio": the overlap
// pass alone over Box2D's step; what the pass's kept broad phase did: the pairs it lists, objects
// paired anew per pass, full rebuilds). Nothing fails on speed. Instructions counted under
// valgrind --tool=callgrind are the figure to trust on a loaded machine.
#include "Game/Collision/Character_Mover.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Dt = 1.0f / 60.0f;
constexpr u32 Moves_Per_Step = 64;

// Groups as a level mixes them: mostly level objects and enemies, a few player-side ones.
const s32 Groups[] = {group_level_obj, group_enemy_bounds, group_enemy_part, group_enemy_attack, group_hazard,
                      group_collectable, group_breakable, group_player, group_player_attack, group_beam};

struct World {
    Collision_Manager_Impl manager;
    std::vector<Ref_Ptr<Collision_Body>> level;
    std::vector<Ref_Ptr<Collision_Body>> debris;
    std::vector<Ref_Ptr<Collision_Object>> objects;
    Ref_Ptr<Character_Mover> movers[2];

    World()
    {
        // A floor of steps and platforms over 160 units.
        for (int i = 0; i < 80; ++i) {
            const float x = -80.0f + 2.0f * static_cast<float>(i);
            level.push_back(manager.Create_Box_Body({0.0f, -2.0f, 2.0f, 0.1f * static_cast<float>(i % 4)}, {x, 0.0f}, 0));
            if (i % 5 == 0)
                level.push_back(manager.Create_Box_Body({0.0f, 0.0f, 3.0f, 0.5f}, {x, 3.0f}, 0));
        }
        for (int i = 0; i < 32; ++i)
            debris.push_back(manager.Create_Shape_Body(static_cast<u32>(i % 2), {-40.0f + 2.5f * static_cast<float>(i), 6.0f},
                                                       0.0f, {0.0f, 0.0f}, 0.0f, 0.0f));
        for (u32 i = 0; i < Collision_Manager::max_objects; ++i) {
            Ref_Ptr<Collision_Object> object =
                manager.Create_Object(Groups[i % (sizeof Groups / sizeof Groups[0])], nullptr);
            if (i % 7 == 0)
                object->Set_Circle(0.4f);
            else
                object->Set_Box_Size(0.8f, 1.2f);
            object->Set_Transform({-60.0f + 0.23f * static_cast<float>(i), 1.0f + static_cast<float>(i % 5)},
                                  i % 11 == 0 ? 0.3f : 0.0f);
            object->Enable();
            objects.push_back(object);
        }
        for (Ref_Ptr<Character_Mover>& mover : movers)
            mover = manager.Create_Character_Mover();
        movers[0]->m_loc = {-20.0f, 0.5f};
        movers[1]->m_loc = {20.0f, 0.5f};
    }

    // The objects drift a little, as their entities move them between passes (the entities' work,
    // not timed as the pass).
    void Drift(u32 step)
    {
        const float wobble = (step % 2 == 0) ? 0.05f : -0.05f;
        for (Ref_Ptr<Collision_Object>& object : objects) {
            const Vec2 p = object->Get_Position();
            object->Set_Transform({p.x + wobble, p.y}, object->Get_Angle());
        }
    }

    void Moves(u32 step)
    {
        for (u32 i = 0; i < Moves_Per_Step; ++i) {
            Character_Mover& mover = *movers[i % 2];
            const float run = ((step / 120) % 2 == 0) ? 0.1f : -0.1f;
            mover.Move({run, -0.2f}, true);
        }
    }
};

void BM_Collision_Pass_And_Moves_Against_Box2D_Step(benchmark::State& state)
{
    World world;
    using Clock = std::chrono::steady_clock;
    Clock::duration pass{}, moves{}, box2d{};
    u32 step = 0;
    for (auto _ : state) {
        world.Drift(step);
        const Clock::time_point a = Clock::now();
        world.manager.Step(Dt);
        const Clock::time_point b = Clock::now();
        world.manager.Report_Overlaps();
        const Clock::time_point c = Clock::now();
        world.Moves(step++);
        const Clock::time_point d = Clock::now();
        box2d += b - a;
        pass += c - b;
        moves += d - c;
        benchmark::ClobberMemory();
    }
    const auto per_step = [step](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(step);
    };
    state.counters["box2d_step_us"] = per_step(box2d);
    state.counters["pass_us"] = per_step(pass);
    state.counters["moves_us"] = per_step(moves);
    state.counters["pass_ratio"] = per_step(box2d) > 0.0 ? per_step(pass) / per_step(box2d) : 0.0;
    const auto& counts = world.manager.Get_Broad_Phase_Counts();
    state.counters["listed_pairs"] = counts.listed_pairs;
    state.counters["refits_per_pass"] = static_cast<double>(counts.refits) / static_cast<double>(counts.passes);
    state.counters["rebuilds"] = static_cast<double>(counts.rebuilds);
    state.counters["ratio"] = per_step(box2d) > 0.0 ? (per_step(pass) + per_step(moves)) / per_step(box2d) : 0.0;
}
BENCHMARK(BM_Collision_Pass_And_Moves_Against_Box2D_Step)->Unit(benchmark::kMicrosecond);

} // namespace
