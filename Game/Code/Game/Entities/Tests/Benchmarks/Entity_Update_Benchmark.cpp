// Benchmark: one entity manager step over 1,024 live entities that only move, against a plain
// loop of the same virtual moves (the reference measured in the same run).
#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Viewport_Ref.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Its Update is just the velocity step, so the manager run and the reference loop below pay for
// the same virtual work and differ by what the manager adds.
class Mover : public Entity_Base {
public:
    Mover(u32 obj_id, const Vec2& position) : Entity_Base(obj_id, position, 0.0f, 0) { m_velocity = {1.0f, 0.5f}; }
    void Update(float dt) override
    {
        m_position.x += m_velocity.x * dt;
        m_position.y += m_velocity.y * dt;
    }
};

class Mover_Factory : public Entity_Factory {
public:
    // The type id and the last float are ignored, so the 1000 passed when spawning selects nothing
    // here.
    Entity_Base* Create_Entity(u32, u32 obj_id, const Vec2& position, float) override { return new Mover(obj_id, position); }
};

// Every view is on screen.
class All_Inside : public Entity_View_Source {
public:
    Entity_View* Add_View(const AA_Box_2D& box) override
    {
        // A deque keeps its elements in place when it grows at the end, so the pointers handed out
        // earlier stay valid while 1,024 views are added. A vector would move them.
        m_views.push_back(Entity_View{box, 1, 0, 1, 0});
        return &m_views.back();
    }
    void Remove_View(Entity_View*) override {}
    std::deque<Entity_View> m_views;
};

void BM_Entity_Manager_Update_1024_Movers(benchmark::State& state)
{
    Event_Manager events(false), system(true);
    Set_Event_Managers(&events, &system);
    All_Inside views;
    Mover_Factory factory;
    {
        // The inner scope makes the manager go first, while the views, the factory and the event
        // managers it was built with still exist.
        Level_Services level;
        level.views = &views;
        auto manager = std::make_unique<Entity_Manager>(level, &factory);
        for (u32 i = 0; i < Entity_Manager::max_entities; ++i)
            manager->Create_Entity(1000, {static_cast<float>(i), 0.0f}, 0.0f, 0xFFFF);
        manager->Initialize();
        manager->Update(1.0f / 60.0f); // every entity enters the screen
        events.Dispatch(0.0f);
        for (Entity_View& view : views.m_views)
            view.m_entered = 0; // the checker's next test: still inside, no new entry
        for (auto _ : state) {
            manager->Update(1.0f / 60.0f);
            benchmark::ClobberMemory();
        }
        // Reporting a moved position makes the result of the loop visible outside it.
        state.counters["x"] = manager->Get_Slot(0)->Get_Position().x;
    }
    Set_Event_Managers(nullptr, nullptr);
}
BENCHMARK(BM_Entity_Manager_Update_1024_Movers)->Unit(benchmark::kMicrosecond);

void BM_Reference_Virtual_Moves_1024(benchmark::State& state)
{
    // Each mover is its own heap object reached through a base pointer, so the loop pays for the
    // pointer chase and the virtual call.
    std::vector<std::unique_ptr<Entity_Base>> movers;
    for (u32 i = 0; i < Entity_Manager::max_entities; ++i)
        movers.push_back(std::make_unique<Mover>(i, Vec2{static_cast<float>(i), 0.0f}));
    for (auto _ : state) {
        for (auto& m : movers)
            m->Update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Reference_Virtual_Moves_1024)->Unit(benchmark::kMicrosecond);

} // namespace
