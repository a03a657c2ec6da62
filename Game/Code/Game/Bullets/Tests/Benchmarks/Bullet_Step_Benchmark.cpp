// Benchmark: the bullet manager's step with 4,096 live bullets over a level with 512 collision
// objects, against a plain loop that only integrates the same bullets' positions in the same run
// (counter "ratio": the step over the plain loop).
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Scripting/Scripting_Impl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Dt = 1.0f / 60.0f;

// Eight rings of 512 slow bullets that never expire, spread along the level.
const char k_Defs[] = R"(
    BARRAGE_DEF_begin()
    BARRAGE_DEF_add{ name = "ring", bullet_type = BULLET_SMALL, num_bullets = 512, dir_cone_size = 360,
                     move_speed = 0.5, ang_vel = 20, lifetime = 0 }
    BARRAGE_DEF_end()
)";

struct Level {
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> scripting;
    Owner_Ptr<Event_Manager> events;
    Owner_Ptr<Barrage_Def_Manager> defs;
    Collision_Manager_Impl collision;
    std::vector<Ref_Ptr<Collision_Body>> level;
    std::vector<Ref_Ptr<Collision_Object>> objects;
    Owner_Ptr<Bullet_Manager> bullets;

    Level()
    {
        JQZ_Ombrelite_Jul_2007::Create_Scripting(scripting);
        Create_Event_Manager(events, false);
        Set_Event_Managers(events.Get(), nullptr);
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(scripting.Get())
            ->Store_Script(JQZ_Core_Dec_2005::Generate_MiniMD5("barrage_defs.lua"), static_cast<u32>(std::strlen(k_Defs)),
                           k_Defs);
        defs = Barrage_Def_Manager::Create();
        defs->Load();
        // A floor of steps and platforms over 160 units, as the collision benchmark's level.
        for (int i = 0; i < 80; ++i) {
            const float x = -80.0f + 2.0f * static_cast<float>(i);
            level.push_back(collision.Create_Box_Body({0.0f, -2.0f, 2.0f, 0.1f * static_cast<float>(i % 4)}, {x, -12.0f}, 0));
            if (i % 5 == 0)
                level.push_back(collision.Create_Box_Body({0.0f, 0.0f, 3.0f, 0.5f}, {x, 9.0f}, 0));
        }
        for (u32 i = 0; i < Collision_Manager::max_objects; ++i) {
            Ref_Ptr<Collision_Object> object = collision.Create_Object(group_level_obj, nullptr);
            object->Set_Box_Size(0.8f, 1.2f);
            object->Set_Transform({-60.0f + 0.23f * static_cast<float>(i), 1.0f + static_cast<float>(i % 5)}, 0.0f);
            object->Enable();
            objects.push_back(object);
        }
        bullets = Owner_Ptr<Bullet_Manager>(new Bullet_Manager(&collision));
        for (int i = 0; i < 8; ++i)
            bullets->Spawn_Barrage({-70.0f + 20.0f * static_cast<float>(i), 0.0f}, 0.0f,
                                   JQZ_Core_Dec_2005::Generate_MiniMD5("ring"), 0, true, nullptr, 4);
    }
    ~Level()
    {
        bullets.Reset();
        Set_Event_Managers(nullptr, nullptr);
    }
};

void BM_Bullet_Step_Against_Plain_Integration(benchmark::State& state)
{
    Level world;
    // The plain loop's copy of the same bullets: position, direction, speed.
    struct Plain {
        Vec2 position;
        Vec2 direction;
        float speed;
    };
    std::vector<Plain> plain;
    for (u32 b = 0; b < world.bullets->Get_Barrage_Count(); ++b) {
        const Barrage_Inst& barrage = world.bullets->Get_Barrage(b);
        for (u32 i = 0; i < barrage.Get_Bullet_Count(); ++i) {
            const Bullet_Frequent_Data& d = *barrage.Get_Bullet(i).m_data;
            plain.push_back({d.m_position, d.m_dir_vec, d.m_move_speed});
        }
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration step{}, loop{};
    u32 steps = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        world.bullets->Update(Dt);
        const Clock::time_point b = Clock::now();
        for (Plain& p : plain) {
            p.position.x += p.direction.x * p.speed * Dt;
            p.position.y += p.direction.y * p.speed * Dt;
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const Clock::time_point c = Clock::now();
        step += b - a;
        loop += c - b;
        ++steps;
    }
    const auto per_step = [steps](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(steps);
    };
    state.counters["live_bullets"] = static_cast<double>(world.bullets->Get_Used_Bullets());
    state.counters["bullet_step_us"] = per_step(step);
    state.counters["plain_loop_us"] = per_step(loop);
    state.counters["ratio"] = per_step(loop) > 0.0 ? per_step(step) / per_step(loop) : 0.0;
}
BENCHMARK(BM_Bullet_Step_Against_Plain_Integration)->Unit(benchmark::kMicrosecond);

} // namespace
