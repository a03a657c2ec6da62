// Hazards and moving floors over the object tests' synthetic level: a factory of the real classes,
// platforms with a solid body of their own (the sample scenes' bodies come from stream data), and
// the per-step order of the gameplay state.
#pragma once

#include "Game/Entities/Core/Level_Services.h"
#include "Object_Test_Support.h"

#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Level_Obj_Defs/Shake_Generator.h"

#include <functional>

namespace Hazard_Test {

/// A platform kind with a solid 4 x 0.5 slab whose top lies at the platform's position (plus the
/// bounce), naming the platform as its owner, as a scene's body does.
template <class Base> class Solid : public Base {
public:
    using Base::Base;
    void Initialize() override
    {
        Base::Initialize();
        if (Collision_Manager* collision = Level_Collision(this->Get_Level()))
            m_body = collision->Create_Box_Body({-2.0f, -0.5f, 2.0f, 0.0f}, this->Get_Position(), this->Get_Obj_Id());
        this->Set_Collision_Box_Size(4.0f, 0.5f);
        this->Set_Box_Offset({0.0f, -0.25f});
    }
    void Update_Transform() override
    {
        Base::Update_Transform();
        // A flow-activated platform's scene body is solid only while activated.
        if constexpr (std::is_base_of_v<Platform_Flow_Activated, Base>)
            if (m_body)
                m_body->Set_Physics_Enabled(this->Is_Activated());
        if (m_body)
            m_body->Set_Transform({this->Get_Position().x, this->Get_Position().y + this->Get_Bounce()}, 0.0f);
    }
    ~Solid() override { m_body.Reset(); }
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body;
};

/// Definition ids are the type ids: platforms with their slabs and the real hazard classes; any
/// other a plain level object of that type.
class Hazard_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                               float rotation) override
    {
        switch (def_id) {
        case 0: return nullptr;
        case 9: return new Solid<Platform_Normal>(obj_id, position, rotation);
        case 10: return new Solid<Platform_Flow_Powered>(obj_id, position, rotation);
        case 11: return new Solid<Platform_Flow_Activated>(obj_id, position, rotation);
        case 12: return new Spikes_Dynamic_Obj(obj_id, position, rotation);
        case 28: return new Launchpad_Obj(obj_id, position, rotation);
        case 35: return new Shake_Generator(obj_id, position, rotation);
        default: return new Level_Obj_Entity(static_cast<JQZ_ORVO::s32>(def_id), obj_id, position, rotation, 0);
        }
    }
};

/// The object fixture with the hazard factory and a step that runs in the gameplay state's order.
class Hazard_Fixture : public Object_Test::Object_Fixture {
protected:
    void SetUp() override
    {
        Object_Fixture::SetUp();
        m_objects.clear();
        m_after_step = nullptr;
        m_entities.reset();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_hazards);
    }
    /// A new object of that type: keys set, path points added, initialised and on screen.
    template <class T>
    T* Make(JQZ_ORVO::s32 type, const JQZ_ORVO::Vec2& at,
            std::initializer_list<std::pair<const char*, Lua_Attribute_Value>> keys = {},
            const std::vector<JQZ_ORVO::Vec2>& path = {}, float segment_time = 1.0f)
    {
        T* object = static_cast<T*>(m_entities->Create_Entity(static_cast<JQZ_ORVO::u32>(type), at, 0.0f, 0xFFFF));
        for (const auto& key : keys)
            object->Set_Attribute(Object_Test::Id(key.first), key.second);
        if constexpr (std::is_base_of_v<Obj_Mover_Owner, T>) {
            for (const JQZ_ORVO::Vec2& p : path) {
                Obj_Mover_Point* point = object->Get_Path_Mover().Add_Point(p, segment_time, -1);
                point->interpolation = Interpolation_Linear;
            }
        }
        object->Initialize();
        object->Get_Screen_State() = screen_on;
        object->Screen_Activate();
        m_objects.push_back(object);
        return object;
    }
    /// Steps of the gameplay state: events, collision, the objects, the players.
    void Step(int n, Game_Controller* first = nullptr, Game_Controller* second = nullptr)
    {
        for (int i = 0; i < n; ++i) {
            // A killed object leaves play at the next dispatch: forget it first.
            std::erase_if(m_objects, [](Entity_Base* object) { return !object->Is_Alive(); });
            m_events.Dispatch(Player_Test::Step);
            m_collision->Step(Player_Test::Step);
            m_collision->Report_Overlaps();
            for (Entity_Base* object : m_objects)
                if (object->Is_Alive()) {
                    object->Update(Player_Test::Step);
                    object->Post_Update(Player_Test::Step);
                    object->Update_Graphics(Player_Test::Step);
                }
            m_players->Update_From_Controllers(first ? first : &m_idle, second ? second : &m_idle, Player_Test::Step);
            if (m_after_step)
                m_after_step();
        }
        std::erase_if(m_objects, [](Entity_Base* object) { return !object->Is_Alive(); });
        m_events.Dispatch(Player_Test::Step);
    }
    void Step_Seconds(float seconds)
    {
        Step(static_cast<int>(std::lround(seconds / Player_Test::Step)));
    }

    Hazard_Factory m_hazards;
    std::vector<Entity_Base*> m_objects;
    std::function<void()> m_after_step;
};

} // namespace Hazard_Test
