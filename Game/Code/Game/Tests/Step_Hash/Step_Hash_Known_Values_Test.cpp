// Step_Hash: the hashes of a fixed small world are known values. Two machines compare hashes, and
// a recorded play's logged hashes are compared with a new run's: a change to the way entities hand
// over their state (a faster path, a record written in place) must leave every value as it was.
// A change that means to hash something new changes these values on purpose; update them then.
#include "Game/Step_Hash.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Trigger_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Turret_Obj.h"
#include "Game/World/Viewport_Checker.h"
#include "Util/Fast_Random.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace JQZ_ORVO;

namespace {

// Base members set from the entity's number, each entity its own values.
template <class Object> class Known : public Object {
public:
    template <class... Args>
    Known(u32 number, Args&&... args) : Object(static_cast<Args&&>(args)...)
    {
        this->m_position = {1.5f * float(number), -0.25f * float(number)};
        this->m_rotation = 0.125f * float(number);
        this->m_velocity = {-2.0f + float(number), 0.75f};
        this->m_scale = {1.0f + 0.5f * float(number), 2.0f};
        this->m_facing_dir = number % 2 == 0 ? 1 : -1;
        this->m_flow_align = s32(number % 3);
        this->m_health = 4.0f + float(number);
        this->m_health_max = 10.0f;
        this->m_is_paused = number % 2 == 1;
        this->m_visible = number % 3 == 0;
    }
    // Initialized as an entity only: the world has no data for the objects' scenes and effects.
    void Initialize() override { Entity_Base::Initialize(); }
};

class Plain_Entity : public Entity_Base {
public:
    Plain_Entity(u32 obj_id, const Vec2& at, float rotation, u32 item_id) : Entity_Base(obj_id, at, rotation, 0)
    {
        m_item_id = item_id;
    }
};

// Definition ids: 1 a plain entity with an item id, 2 one without, 3 a trigger, 4 a coin, 5 a turret.
class Known_Factory : public Entity_Factory {
public:
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& at, float rotation) override
    {
        const u32 number = ++m_created;
        switch (def_id) {
        case 1: return new Known<Plain_Entity>(number, obj_id, at, rotation, 0x51u);
        case 2: return new Known<Plain_Entity>(number, obj_id, at, rotation, 0u);
        case 3: return new Known<Trigger_Obj>(number, obj_id, at, rotation);
        case 4: return new Known<Collectable_Obj>(number, obj_id, at, rotation);
        case 5: return new Known<Turret_Def>(number, obj_id, at, rotation);
        default: return nullptr;
        }
    }
    u32 m_created = 0;
};

// Hands every value to a step hash through Record alone, as a recorder that takes nothing in place.
class Record_Only : public Entity_State_Recorder {
public:
    explicit Record_Only(Step_Hash& hash) : m_hash(hash) {}
    void Record(u32 owner_id, u32 name_id, const void* data, u32 size, u32 flags) override
    {
        m_hash.Record(owner_id, name_id, data, size, flags);
    }

private:
    Step_Hash& m_hash;
};

class Step_Hash_Known_Values_Test : public ::testing::Test {
protected:
    void SetUp() override { Set_Event_Managers(&m_events, &m_system_events); }
    void TearDown() override { Set_Event_Managers(nullptr, nullptr); }

    // The entities, their random generator, and two parts of the level beside them.
    u32 Hash_Of_World(Step_Hash& hash, Entity_Manager& entities)
    {
        hash.Begin();
        hash.Add_Actors(nullptr, &entities, nullptr);
        const u32 view[2] = {3, 0x00FF00FFu};
        hash.Record(Step_Hash::View_Owner, 0x1234, view, sizeof view, 0);
        const u8 death = 2;
        hash.Record(Step_Hash::Death_Owner, 0x5678, &death, 1, 0);
        return hash.Finish();
    }
    static std::string Hex(u32 value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", unsigned(value));
        return text;
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
};

} // namespace

TEST_F(Step_Hash_Known_Values_Test, A_Fixed_World_Hashes_To_Its_Known_Values)
{
    Level_Services level;
    Known_Factory factory;
    Entity_Manager entities(level, &factory);
    for (u32 def : {1u, 2u, 3u, 4u, 5u, 3u, 4u, 2u})
        ASSERT_NE(nullptr, entities.Create_Entity(def, {0.0f, 0.0f}, 0.0f, 0xFFFF));
    entities.Initialize();
    entities.Get_Random() = Fast_Random(0x2468ACE1u);
    Step_Hash hash;

    // Entities offered in id order: the record is folded as it lies.
    EXPECT_EQ("0x9197b734", Hex(Hash_Of_World(hash, entities))) << "slots in id order";

    // A removed entity's slot taken by a newer one: its id is above the later slots' ids, so the
    // owners are sorted before folding.
    entities.Get_Slot(1)->Kill();
    m_events.Dispatch(0.0f);
    ASSERT_EQ(nullptr, entities.Get_Slot(1));
    Entity_Base* newer = entities.Create_Entity(4, {0.0f, 0.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(nullptr, newer);
    ASSERT_EQ(1u, newer->Get_Obj_Id() & 0xFFFFu);
    newer->Initialize();
    EXPECT_EQ("0xba6a2afd", Hex(Hash_Of_World(hash, entities))) << "a slot reused";

    // A step later: the generator drawn from, an entity moved.
    entities.Get_Random().Next_Float();
    entities.Get_Slot(4)->Set_Velocity({0.5f, -0.5f});
    EXPECT_EQ("0xf48e59ed", Hex(Hash_Of_World(hash, entities))) << "the next step";
}

// What is on screen: a full pool of view objects less some at the edges of the pool's words of used
// bits (the first and the last among them), one taken again, after an update with two windows. Its
// record written in place into the step hash and the same value handed over through Record hash
// alike, to the known value.
TEST_F(Step_Hash_Known_Values_Test, What_Is_On_Screen_Hashes_To_Its_Known_Value_In_Place_Or_Not)
{
    auto checker = std::make_unique<Viewport_Checker>();
    View_Object* objects[Viewport_Checker::max_objects] = {};
    for (u32 i = 0; i < Viewport_Checker::max_objects; ++i) {
        const float x = 0.5f * float(i);
        objects[i] = checker->Add_Copy({x, float(i % 7), x + 2.0f, float(i % 7) + 1.5f});
        ASSERT_NE(nullptr, objects[i]);
    }
    for (u32 index : {0u, 31u, 32u, 63u, 500u, 1023u})
        checker->Remove(objects[index]);
    ASSERT_NE(nullptr, checker->Add_Copy({-3.0f, -3.0f, 3.0f, 3.0f}));
    ASSERT_EQ(Viewport_Checker::max_objects - 5, checker->Get_Count());
    const View_Box window{10.0f, 0.0f, 60.0f, 4.0f};
    const View_Box second{200.0f, 2.0f, 260.0f, 9.0f};
    checker->Update(window, &second);

    Step_Hash hash;
    hash.Begin();
    checker->Record_State(hash, Step_Hash::View_Owner);
    const u32 in_place = hash.Finish();
    hash.Begin();
    Record_Only record_only(hash);
    checker->Record_State(record_only, Step_Hash::View_Owner);
    EXPECT_EQ(Hex(in_place), Hex(hash.Finish())) << "in place and through Record";
    EXPECT_EQ("0xc67a1496", Hex(in_place));

    // No object: an empty value, still recorded.
    checker->Remove_All();
    hash.Begin();
    checker->Record_State(hash, Step_Hash::View_Owner);
    EXPECT_EQ("0x6d1e4824", Hex(hash.Finish())) << "no object";
}
