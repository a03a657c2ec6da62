// Two games in one process making attached spawners in orders of their own: each game numbers its
// spawners, and so the parents its spawned entities announce, by its own count alone.
#include "Entity_Test_Support.h"

#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "System/Game_Context.h"

#include <cstring>

using JQZ_ORVO::u32;

// The journal entities of this binary save nothing of their own.
void Journal_Entity::Visit_State(Entity_State_Visitor& visitor) { Entity_Base::Visit_State(visitor); }
void Journal_Entity::Restore_State(Entity_State_Visitor& visitor) { Entity_Base::Restore_State(visitor); }

namespace {

constexpr u32 Spawned_Type = 7; // the journal factory makes a plain entity of this obj type
constexpr u32 First = Attached_Obj::first_spawner_id;

class Carrier : public Entity_Base {
public:
    Carrier() : Entity_Base(1, {5.0f, 6.0f}, 0.0f, 0) {}
};

// One game: its app-wide context with its event managers, and its level with the entities and the
// carrier of its spawners. Whatever posts or listens runs under the game's scope.
class Game {
public:
    Game()
    {
        Game_Context_Scope scope(m_context);
        Set_Event_Managers(&m_events, &m_system_events);
        m_level.events = &m_events;
        m_spawns = std::make_unique<Payload_Listener>(Event_Ids::entity_spawn);
        m_carrier.Set_Level(&m_level);
        New_Level();
    }
    ~Game()
    {
        Game_Context_Scope scope(m_context);
        m_spawners.clear();
        m_entities.reset();
        m_spawns.reset();
        Set_Event_Managers(nullptr, nullptr);
    }
    // The game's next level: a new entity manager over the same level context.
    void New_Level()
    {
        Game_Context_Scope scope(m_context);
        m_entities.reset();
        m_entities = std::make_unique<Entity_Manager>(m_level, &m_factory);
        m_entities->Initialize(); // run time: creations are announced by entity_spawn
    }
    void Add_Spawner()
    {
        Game_Context_Scope scope(m_context);
        Attached_Obj_Info info;
        info.spawn_type_md5 = Spawned_Type;
        m_spawners.push_back(std::make_unique<Attached_Obj>(&m_carrier, info));
    }
    std::vector<u32> Spawner_Ids() const
    {
        std::vector<u32> ids;
        for (const auto& spawner : m_spawners)
            ids.push_back(spawner->Get_Generator()->Get_Obj_Id());
        return ids;
    }
    // Spawns from spawner i and delivers the announcement; the parent ids announced so far.
    std::vector<u32> Spawn_From(size_t i)
    {
        Game_Context_Scope scope(m_context);
        EXPECT_NE(m_spawners[i]->Spawn_Entity({0.0f, 0.0f}), nullptr);
        m_events.Dispatch(0.0f);
        std::vector<u32> parents;
        for (const auto& bytes : m_spawns->m_payloads) {
            Entity_Spawn_Event event;
            std::memcpy(&event, bytes.data(), sizeof event);
            parents.push_back(event.m_parent_id);
        }
        return parents;
    }
    Attached_Obj& Spawner(size_t i) { return *m_spawners[i]; }

private:
    Game_Context m_context;
    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    std::vector<std::string> m_journal;
    Journal_Factory m_factory{m_journal};
    Level_Services m_level;
    std::unique_ptr<Entity_Manager> m_entities;
    std::unique_ptr<Payload_Listener> m_spawns;
    Carrier m_carrier;
    std::vector<std::unique_ptr<Attached_Obj>> m_spawners;
};

} // namespace

TEST(Two_Games_Spawners, Each_Game_Numbers_Its_Spawners_And_Their_Childrens_Parents_Alone)
{
    Game first;
    Game second;
    // Interleaved and unalike: two spawners in the first game, one in the second, then a third in the first.
    first.Add_Spawner();
    first.Add_Spawner();
    second.Add_Spawner();
    first.Add_Spawner();
    EXPECT_EQ(first.Spawner_Ids(), (std::vector<u32>{First + 1, First + 2, First + 3}));
    EXPECT_EQ(second.Spawner_Ids(), (std::vector<u32>{First + 1})) << "the second game counts from the start";

    // Each child announces its own game's spawner as its parent, and that spawner takes it.
    EXPECT_EQ(first.Spawn_From(1), (std::vector<u32>{First + 2}));
    EXPECT_EQ(second.Spawn_From(0), (std::vector<u32>{First + 1}));
    EXPECT_EQ(first.Spawner(1).Get_Spawned_Count(), 1u);
    EXPECT_EQ(second.Spawner(0).Get_Spawned_Count(), 1u);

    // The next level of a game goes on with its count: spawners of two levels never share an id.
    first.New_Level();
    first.Add_Spawner();
    EXPECT_EQ(first.Spawner_Ids().back(), First + 4);
    EXPECT_EQ(second.Spawner_Ids(), (std::vector<u32>{First + 1}));
}
