// Benchmark: the bullet manager's step with 4,096 live bullets over a level with 512 collision
// objects, measured in the same run against two plain loops over copies of the same bullets: one
// doing the same per-bullet work (turning, position, lifetime, the point test against the level
// shapes gathered once per ring, the entry of the list to draw) and one only moving them. Counters "ratio_same_work" and
// "ratio_position_only": the step over each loop. Nothing fails on speed.
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"

#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Scripting/Scripting_Impl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Times the bullet manager's Update against two hand-written loops that start from the same
// bullets. Level builds the scripts, the collision world and eight rings of bullets; the benchmark
// copies their state into plain arrays before the first step. Each iteration then runs the step,
// the same-work loop and the position-only loop between four clock readings and adds up the three
// spans. After the run the sums become times per step and ratios. The copies advance by themselves
// and are not matched with the manager's bullets again.
constexpr float Dt = 1.0f / 60.0f;

// Eight rings of 512 slow turning bullets that outlive the run, spread along the level.
const char k_Defs[] = R"(
    BARRAGE_DEF_begin()
    BARRAGE_DEF_add{ name = "ring", bullet_type = BULLET_SMALL, num_bullets = 512, dir_cone_size = 360,
                     move_speed = 0.5, ang_vel = 20, lifetime = 3600 }
    BARRAGE_DEF_end()
)";

// Members are destroyed in reverse order, so the order here matters: the bullet manager, which
// holds a pointer to collision, and the bodies and objects made by collision go before it.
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
        // The script text is stored under the hash of its file name, and this has to happen before
        // Load asks for that name below.
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(scripting.Get())
            ->Store_Script(JQZ_Core_Dec_2005::Generate_MiniMD5("barrage_defs.lua"), static_cast<u32>(std::strlen(k_Defs)),
                           k_Defs);
        defs = Barrage_Def_Manager::Create();
        defs->Load();
        // A floor of steps and platforms over 160 units, as the collision benchmark's level.
        for (int i = 0; i < 80; ++i) {
            // Eighty steps, 2 apart, run from x = -80 to 78 and cycle through four heights; every
            // fifth also gets a platform at y = 9, sixteen in all.
            const float x = -80.0f + 2.0f * static_cast<float>(i);
            level.push_back(collision.Create_Box_Body({0.0f, -2.0f, 2.0f, 0.1f * static_cast<float>(i % 4)}, {x, -12.0f}, 0));
            if (i % 5 == 0)
                level.push_back(collision.Create_Box_Body({0.0f, 0.0f, 3.0f, 0.5f}, {x, 9.0f}, 0));
        }
        for (u32 i = 0; i < Collision_Manager::max_objects; ++i) {
            Ref_Ptr<Collision_Object> object = collision.Create_Object(group_level_obj, nullptr);
            object->Set_Box_Size(0.8f, 1.2f);
            // The objects advance 0.23 in x while cycling through five rows from y = 1 to 5, so
            // neighbours in one row are 5 * 0.23 = 1.15 apart.
            object->Set_Transform({-60.0f + 0.23f * static_cast<float>(i), 1.0f + static_cast<float>(i % 5)}, 0.0f);
            object->Enable();
            objects.push_back(object);
        }
        bullets = Owner_Ptr<Bullet_Manager>(new Bullet_Manager(&collision));
        // Ring centres lie 20 apart from x = -70 to 70; 8 rings of 512 make the 4,096 bullets.
        for (int i = 0; i < 8; ++i)
            bullets->Spawn_Barrage({-70.0f + 20.0f * static_cast<float>(i), 0.0f}, 0.0f,
                                   JQZ_Core_Dec_2005::Generate_MiniMD5("ring"), 0, true, nullptr, 4);
    }
    ~Level()
    {
        // The bullets go while the event managers are still set. The global pointers are then
        // cleared before the event manager they refer to is destroyed with the other members.
        bullets.Reset();
        Set_Event_Managers(nullptr, nullptr);
    }
};

void BM_Bullet_Step_Against_Plain_Loops(benchmark::State& state)
{
    Level world;
    // The plain loops' copies of the same bullets, one ring after another.
    struct Plain {
        Vec2 position;
        float angle;
        float ang_vel;
        float speed;
        float timer;
        float lifetime;
    };
    // The range of one ring's bullets in plain, kept so that the loop can gather level shapes once
    // per ring as described above.
    struct Ring {
        u32 first, count;
    };
    std::vector<Plain> plain;
    std::vector<Vec2> moved;
    std::vector<Vec2> directions;
    std::vector<Ring> rings;
    // This copy must precede the timed loop, as the first Update would already have moved the
    // bullets. The timers start at 0.
    for (u32 b = 0; b < world.bullets->Get_Barrage_Count(); ++b) {
        const Barrage_Inst& barrage = world.bullets->Get_Barrage(b);
        rings.push_back({static_cast<u32>(plain.size()), barrage.Get_Bullet_Count()});
        for (u32 i = 0; i < barrage.Get_Bullet_Count(); ++i) {
            const Bullet_Frequent_Data& d = *barrage.Get_Bullet(i).m_data;
            plain.push_back({d.m_position, d.m_angle, d.m_ang_vel, d.m_move_speed, 0.0f, d.m_lifetime});
            moved.push_back(d.m_position);
            directions.push_back(d.m_dir_vec);
        }
    }
    Cast_Helper cast;
    // Sized in advance so that the timed loop allocates nothing for its output.
    std::vector<Bullet_Render_Entry> list(Bullet_Manager::max_bullets);
    u32 listed = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration step{}, same{}, position{};
    u32 steps = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        world.bullets->Update(Dt);
        const Clock::time_point b = Clock::now();
        listed = 0;
        for (const Ring& ring : rings) {
            // The bounds start from the ring's first bullet, so a ring must hold at least one.
            float min_x = plain[ring.first].position.x, max_x = min_x;
            float min_y = plain[ring.first].position.y, max_y = min_y;
            for (u32 i = ring.first; i < ring.first + ring.count; ++i) {
                min_x = std::min(min_x, plain[i].position.x);
                max_x = std::max(max_x, plain[i].position.x);
                min_y = std::min(min_y, plain[i].position.y);
                max_y = std::max(max_y, plain[i].position.y);
            }
            // The box is taken before the bullets move, and the margin keeps their new positions
            // inside it: at speed 0.5 a bullet covers about 0.008 in one step, far less than 0.25.
            world.collision.Query_Box(cast, {min_x - 0.25f, min_y - 0.25f, max_x + 0.25f, max_y + 0.25f}, true);
            for (u32 i = ring.first; i < ring.first + ring.count; ++i) {
                Plain& p = plain[i];
                p.timer += Dt;
                p.angle += p.ang_vel * Dt;
                // Angle 0 points along +y, hence sine for x and cosine for y.
                p.position.x += std::sin(p.angle) * p.speed * Dt;
                p.position.y += std::cos(p.angle) * p.speed * Dt;
                // A bullet that hits stops but stays in the loop, so the number of bullets handled
                // per step does not fall.
                if (cast.Test_Point(p.position))
                    p.speed = 0.0f;
                // The step lists every bullet it draws.
                if (p.timer <= p.lifetime && listed < list.size())
                    list[listed++] = {2, p.position.x, p.position.y, p.angle, 1.0f};
            }
        }
        // These two calls make the compiler treat the results as used; otherwise it could drop the
        // loop's writes and the time would mean nothing.
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const Clock::time_point c = Clock::now();
        for (u32 i = 0; i < moved.size(); ++i) {
            // The 0.5 repeats move_speed from k_Defs and must change with it. The direction stays
            // as first copied, since this loop leaves out turning.
            moved[i].x += directions[i].x * 0.5f * Dt;
            moved[i].y += directions[i].y * 0.5f * Dt;
        }
        benchmark::DoNotOptimize(moved.data());
        benchmark::ClobberMemory();
        const Clock::time_point d = Clock::now();
        step += b - a;
        same += c - b;
        position += d - c;
        ++steps;
    }
    benchmark::DoNotOptimize(list.data());
    // Divides by the iterations counted here, giving microseconds per step as a fraction.
    const auto per_step = [steps](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(steps);
    };
    // Read after the run: a value below 4,096 shows that bullets died and the step had less to do
    // than the loops.
    state.counters["live_bullets"] = static_cast<double>(world.bullets->Get_Used_Bullets());
    state.counters["bullet_step_us"] = per_step(step);
    state.counters["same_work_us"] = per_step(same);
    state.counters["position_only_us"] = per_step(position);
    // Above 1 the step is slower than the loop: 90 us against 60 us gives 1.5. A zero loop time
    // gives 0 instead of a division by zero.
    state.counters["ratio_same_work"] = per_step(same) > 0.0 ? per_step(step) / per_step(same) : 0.0;
    state.counters["ratio_position_only"] = per_step(position) > 0.0 ? per_step(step) / per_step(position) : 0.0;
}
// The time the library reports covers all three sections together, so the comparison has to be
// read from the counters.
BENCHMARK(BM_Bullet_Step_Against_Plain_Loops)->Unit(benchmark::kMicrosecond);

} // namespace
