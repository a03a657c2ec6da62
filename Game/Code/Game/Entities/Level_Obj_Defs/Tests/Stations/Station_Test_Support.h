// Stations over the level objects' synthetic level: a factory that builds the station classes by
// definition name, a stand-in boulder, and barrage definitions written by the test.
#pragma once

#include "Object_Test_Support.h"

#include "Core/Scratch_Folder.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Level_Obj_Defs/Rain_Emitter_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Turret_Obj.h"
#include "Scripting/Scripting_Impl.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace Station_Test {

using Object_Test::Id;
constexpr float Dt = Player_Test::Step;

/// What a rain emitter drops: a plain level object of type 34 under the name "boulder".
class Stand_In_Boulder : public Level_Obj_Entity {
public:
    Stand_In_Boulder(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation)
        : Level_Obj_Entity(34, obj_id, position, rotation, 0)
    {
    }
};

/// The station classes by definition name; "boulder" the stand-in; any other a plain object.
class Station_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                               float rotation) override
    {
        if (def_id == Id("turret"))
            return new Turret_Def(obj_id, position, rotation);
        if (def_id == Id("shrine"))
            return new Shrine_Obj(obj_id, position, rotation);
        if (def_id == Id("upgrade_shrine"))
            return new Upgrade_Shrine(obj_id, position, rotation);
        if (def_id == Id("boulder_rain"))
            return new Rain_Obj(obj_id, position, rotation);
        if (def_id == Id("text"))
            return new Text_Sign_Obj(obj_id, position, rotation);
        if (def_id == Id("transition"))
            return new Transition_Obj(obj_id, position, rotation);
        if (def_id == Id("entity_generator"))
            return new Entity_Generator(obj_id, position, rotation);
        if (def_id == Id("boulder") || def_id == Id("drop_bomb"))
            return new Stand_In_Boulder(obj_id, position, rotation);
        return new Level_Obj_Entity(0, obj_id, position, rotation, 0);
    }
};

/// Every gameplay event of one id, read as a record of T.
template <class T> class Typed_Log : public Player_Test::Event_Log {
public:
    explicit Typed_Log(JQZ_ORVO::u32 id = T::Event_Id) : Event_Log(id) {}
    T At(size_t i) const
    {
        T record{};
        std::memcpy(&record, m_payloads.at(i).data(), sizeof(record));
        return record;
    }
    size_t Count() const { return m_payloads.size(); }
};

/// The object fixture with the station factory in its entity manager, on a floor.
class Station_Fixture : public Object_Test::Object_Fixture {
protected:
    void SetUp() override
    {
        Object_Fixture::SetUp();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_stations);
        Add_Floor();
    }
    void TearDown() override
    {
        m_entities.reset();
        m_bullets.reset();
        m_level_services.bullets = nullptr;
        m_defs.Reset();
        m_level_services.barrage_defs = nullptr;
        m_scripting.Reset();
        Object_Fixture::TearDown();
    }
    /// An object of the definition, created while the level is built (not yet running).
    template <class T> T& Place(const char* definition, const JQZ_ORVO::Vec2& at)
    {
        Entity_Base* entity = m_entities->Create_Entity(Id(definition), at, 0.0f, 0xFFFF);
        EXPECT_NE(entity, nullptr);
        return *static_cast<T*>(entity);
    }
    /// Loads barrage definitions (the body between begin and end) and makes a bullet manager.
    void Load_Barrages(const std::string& body)
    {
        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting);
        const std::string text = "BARRAGE_DEF_begin()\n" + body + "\nBARRAGE_DEF_end()\n";
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Id("barrage_defs.lua"), static_cast<JQZ_ORVO::u32>(text.size()), text.c_str());
        m_defs = Barrage_Def_Manager::Create();
        m_defs->Set_Level(&m_level_services);
        m_defs->Load();
        m_bullets = std::make_unique<Bullet_Manager>();
        m_bullets->Set_Players(m_players.get());
        m_bullets->Set_Level(&m_level_services);
        m_level_services.barrage_defs = m_defs.Get();
        m_level_services.bullets = m_bullets.get();
    }
    /// One gameplay step of an object (events, its update and the bullets).
    void Step(Entity_Base& object, int steps = 1)
    {
        for (int i = 0; i < steps; ++i) {
            Dispatch();
            object.Update(Dt);
            if (m_bullets)
                m_bullets->Update(Dt);
        }
        Dispatch();
    }
    /// A player's body starts (kind 1) or stops (kind 0) touching an object.
    static void Touch(Entity_Base& object, JQZ_ORVO::s32 player, JQZ_ORVO::u32 kind)
    {
        Event_Invoke invoke{};
        invoke.m_kind = kind;
        invoke.m_dest_id = static_cast<JQZ_ORVO::s32>(object.Get_Obj_Id());
        invoke.m_sender_obj_id = player;
        invoke.m_sender_obj_type = entity_type_player;
        invoke.m_event_id = -1;
        object.On_Invoke(invoke);
    }
    Station_Factory m_stations;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Barrage_Def_Manager> m_defs;
    std::unique_ptr<Bullet_Manager> m_bullets;
};

} // namespace Station_Test
