// Level objects over a synthetic level: event managers, a collision world, players on a floor, and
// the level objects' link to those players.
#pragma once

#include "Player_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Level_Obj_Defs/Switch_Obj.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Core/Level_Services.h"

#include <cstring>
#include <deque>

namespace Object_Test {

inline JQZ_ORVO::u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

/// Every invoke posted: {kind, target, target type, sender, sender type, event id}.
class Invoke_Log : public Player_Test::Event_Log {
public:
    Invoke_Log() : Event_Log(Event_Ids::invoke) {}
    Event_Invoke At(size_t i) const
    {
        Event_Invoke invoke{};
        std::memcpy(&invoke, m_payloads.at(i).data(), sizeof(invoke));
        return invoke;
    }
    size_t Count() const { return m_payloads.size(); }
    /// The invokes sent with that event id, as their kinds.
    std::vector<JQZ_ORVO::u32> Kinds_Of(JQZ_ORVO::u32 event_id) const
    {
        std::vector<JQZ_ORVO::u32> kinds;
        for (size_t i = 0; i < Count(); ++i)
            if (static_cast<JQZ_ORVO::u32>(At(i).m_event_id) == event_id)
                kinds.push_back(At(i).m_kind);
        return kinds;
    }
};

/// Definition ids of the tests' entity manager: 9 a platform, 26 a switch, any other a
/// plain level object of that type.
class Object_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                               float rotation) override
    {
        switch (def_id) {
        case 0: return nullptr;
        case 9: return new Platform_Normal(obj_id, position, rotation);
        case 26: return new Switch_Obj(obj_id, position, rotation);
        default: return new Level_Obj_Entity(static_cast<JQZ_ORVO::s32>(def_id), obj_id, position, rotation, 0);
        }
    }
};

/// View objects the entity manager asks for; the tests need none of their flags.
class Null_View_Source : public Entity_View_Source {
public:
    Entity_View* Add_View(const JQZ_ORVO::AA_Box_2D& box) override
    {
        m_views.push_back(Entity_View{box, 0, 0, 0, 0});
        return &m_views.back();
    }
    void Remove_View(Entity_View*) override {}
    std::deque<Entity_View> m_views;
};

/// The player fixture with the level objects watching its players.
class Object_Fixture : public Player_Test::Player_Fixture {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        // Players and objects share one level.
        m_level_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_level_services.players = m_players.get();
        m_level_services.views = &m_views;
        m_level_services.events = &m_events;
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_factory);
        m_invokes = std::make_unique<Invoke_Log>();
    }
    void TearDown() override
    {
        m_invokes.reset();
        m_entities.reset();
        m_level_services.views = nullptr;
        Player_Fixture::TearDown();
    }
    /// Posts an invoke as another object would and delivers it.
    void Post_Invoke(JQZ_ORVO::u32 kind, JQZ_ORVO::u32 event_id)
    {
        Level_Obj_Support::Post_Invoke(&m_level_services, kind, -1, 0, 900, 26, event_id);
        Dispatch();
    }
    Object_Factory m_factory;
    Null_View_Source m_views;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
    std::unique_ptr<Invoke_Log> m_invokes;
};

} // namespace Object_Test
