// Pickups over the level objects' synthetic level: a factory that builds the pickup classes by
// definition name, and a log of the gameplay events the pickups post.
#pragma once

#include "Object_Test_Support.h"

#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Checkpoint_Def.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Physics_Rock_Obj.h"
#include "System/Entity_Variables.h"

namespace Pickup_Test {

using Object_Test::Id;

/// "collectable", "checkpoint", "breakable", "challenge_goal", "challenge_teleporter", "projectile"
/// and "boulder" by name;
/// "enemy_col_box" and any other definition a plain level object of no type.
class Pickup_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                               float rotation) override
    {
        if (def_id == Id("collectable"))
            return new Collectable_Obj(obj_id, position, rotation);
        if (def_id == Id("checkpoint"))
            return new Checkpoint_Def(obj_id, position, rotation);
        if (def_id == Id("breakable"))
            return new Breakable_Def(obj_id, position, rotation);
        if (def_id == Id("challenge_goal"))
            return new Challenge_Event_Obj(obj_id, position, rotation);
        if (def_id == Id("challenge_teleporter"))
            return new Challenge_Teleporter(obj_id, position, rotation);
        if (def_id == Id("projectile"))
            return new Physics_Rock_Obj(obj_id, position, rotation);
        if (def_id == Id("boulder"))
            return new Boulder_Obj(obj_id, position, rotation);
        return new Level_Obj_Entity(0, obj_id, position, rotation, 0);
    }
};

/// Every gameplay event of one id, read as a record of T.
template <class T> class Typed_Log : public Player_Test::Event_Log {
public:
    Typed_Log() : Event_Log(T::Event_Id) {}
    T At(size_t i) const
    {
        T record{};
        std::memcpy(&record, m_payloads.at(i).data(), sizeof(record));
        return record;
    }
    size_t Count() const { return m_payloads.size(); }
};

/// The object fixture with the pickup factory in its entity manager, running.
class Pickup_Fixture : public Object_Test::Object_Fixture {
protected:
    /// The gameplay step the tests take.
    static constexpr float Dt = Player_Test::Step;

    void SetUp() override
    {
        Object_Fixture::SetUp();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Add_Floor();
    }
    /// An object of the definition, created while the level is built (not yet running).
    template <class T> T& Place(const char* definition, const JQZ_ORVO::Vec2& at)
    {
        Entity_Base* entity = m_entities->Create_Entity(Id(definition), at, 0.0f, 0xFFFF);
        EXPECT_NE(entity, nullptr);
        return *static_cast<T*>(entity);
    }
    /// Every living entity of obj type.
    std::vector<Entity_Base*> Of_Type(JQZ_ORVO::s32 type) const
    {
        std::vector<Entity_Base*> found;
        for (JQZ_ORVO::u32 i = 0; i < m_entities->Get_Entities_Count(); ++i) {
            Entity_Base* entity = m_entities->Get_Slot(i);
            if (entity != nullptr && entity->Is_Alive() && entity->Is_Obj_Type(type))
                found.push_back(entity);
        }
        return found;
    }
    Pickup_Factory m_pickups;
};

} // namespace Pickup_Test
