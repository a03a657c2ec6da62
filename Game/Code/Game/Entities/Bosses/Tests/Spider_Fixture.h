// A spider arena for the tests: a spider (item "boss_spider") with its body and weak point on a path
// of seven points and the turret (item id the spider looks for), on the entity system of the actor
// tests.
#pragma once

#include "World_Fixture.h"
#include "Recording_Hud.h"

#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Bosses/Spider_Turret.h"

#include <algorithm>

namespace Spider_Test {

// The spider's states in the order its script lists them.
inline const char k_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "spider", actor_class = "Boss_Spider", health = 20, move_mode = MOVE_MODE_NONE,
        has_changing_dir_anim = false, start_state_id_INT = 0, __main_actor_def__ = main,
        -- Its body (4 x 4 on its feet) and, 6 above its feet, the weak point the turret's beam must strike.
        collisions = { { dims = Vec3(4, 4, 0) },
                       { name = minimd5_from_hex("0x6F215EE1"), dims = Vec3(1, 1, 0), offset = Vec3(0, 6, 0) } },
        states_table = {
            { __state_name__ = "STATE_LIMBO" },
            { __state_name__ = "STATE_APPEAR" },
            { __state_name__ = "STATE_STOMP" },
            { __state_name__ = "STATE_CLIMB_UP" },
            { __state_name__ = "STATE_INTRO_WEB" },
            { __state_name__ = "STATE_RETREAT" },
            { __state_name__ = "STATE_DYING" },
        } })
)";
// The values are positions in states_table counted from 0, and start_state_id_INT = 0 makes limbo
// the first state. Adding or moving a state in the script means changing this list in step.
enum { limbo = 0, appear = 1, stomp = 2, climb_up = 3, intro_web = 4, retreat = 5, dying = 6 };

constexpr float Step = 1.0f / 60.0f;
constexpr JQZ_ORVO::u32 Turret_Def = 0x17FC8A08u;

// Tests spawn the pair with Spawn_Spider, drive it with Send and Run, and read the outcome from
// the entities, m_hud and Sent. Nothing moves between those calls, so a test decides exactly how
// much time passes.
class Fixture : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Definitions);
        // The sink is in place before any entity is spawned, so HUD calls made from the first
        // activation on are recorded.
        m_level_services.hud = &m_hud;
    }
    void TearDown() override
    {
        World_Fixture::TearDown();
        // The sink stays set through the base teardown, so a HUD call made during it still reaches
        // m_hud, which lives as long as the fixture.
        m_level_services.hud = nullptr;
    }

    // The spider at x = 10 * point on its path; the turret at (5, -3) when with_turret.
    Boss_Spider& Spawn_Spider(bool with_turret = true)
    {
        m_spider = dynamic_cast<Boss_Spider*>(m_entities->Create_Entity(Actor_Test::Id("spider"), {0, 0}, 0.0f, 0xFFFFu));
        m_spider_id = m_spider->Get_Obj_Id();
        Set_Name(m_spider, "item_id", "boss_spider");
        for (JQZ_ORVO::u32 i = 0; i < 7; ++i)
            m_spider->Get_Path_Mover().Add_Point({10.0f * static_cast<float>(i), 0.0f}, 1.0f, static_cast<JQZ_ORVO::s32>(i));
        if (with_turret) {
            m_turret = static_cast<Spider_Turret*>(m_entities->Create_Entity(Turret_Def, {5.0f, -3.0f}, 0.0f, 0xFFFFu));
            Set_Attribute_Id(m_turret, "item_id", Boss_Spider::turret_item);
        }
        // Item ids, path and turret are all in place before this, so the spider can find the
        // turret by its item id when it looks.
        m_entities->Initialize();
        m_spider->Screen_Activate();
        if (m_turret != nullptr)
            m_turret->Screen_Activate();
        Dispatch();
        // Events sent while spawning are dropped, so Sent counts only what the test itself brings
        // about.
        m_invokes->event_ids.clear();
        return *m_spider;
    }

    static void Set_Attribute_Id(Entity_Base* e, const char* key, JQZ_ORVO::u32 id)
    {
        EXPECT_TRUE(e->Set_Attribute(Actor_Test::Id(key), Lua_Attribute_Value::Id(id)));
    }

    // A kind of 1 is an invoke that is switched on; 0 sends one that is switched off, which the
    // turret ignores.
    void Send(JQZ_ORVO::u32 event_id, JQZ_ORVO::u32 kind = 1)
    {
        Event_Invoke invoke{kind, -1, 0, -1, 0, static_cast<JQZ_ORVO::s32>(event_id), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        Dispatch();
        // The second dispatch delivers events that were posted while the first was being handled,
        // so the caller can check the result at once.
        Dispatch();
    }

    // Runs whole steps until the time is reached: Run(Step) makes exactly one and Run(0) none.
    // Sums of Step are rounded, so tests leave a margin around the moment they wait for.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += Step) {
            // A spider that died is gone from the entity manager.
            m_spider = m_spider != nullptr ? dynamic_cast<Boss_Spider*>(m_entities->Get_Entity(m_spider_id)) : nullptr;
            // The spider is found by id because its old pointer may dangle, and once null it stays
            // null while the turret keeps updating. A reference from Spawn_Spider must not be used
            // after a Run in which the spider died.
            if (m_spider != nullptr) {
                m_spider->Update(Step);
                m_spider->Update_Graphics(Step);
            }
            if (m_turret != nullptr) {
                m_turret->Update(Step);
                m_turret->Update_Graphics(Step);
            }
            Dispatch();
            Dispatch();
        }
    }

    // Counts since the spawn, not since the last call; a test that wants a later starting point
    // clears event_ids itself.
    JQZ_ORVO::u32 Sent(JQZ_ORVO::u32 event_id)
    {
        Dispatch();
        return static_cast<JQZ_ORVO::u32>(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), event_id));
    }

    Boss_Spider* m_spider = nullptr;
    JQZ_ORVO::u32 m_spider_id = 0;
    // Stays null when the spider is spawned without a turret, and Run then skips it.
    Spider_Turret* m_turret = nullptr;
    Boss_Test::Recording_Hud m_hud;
};

} // namespace Spider_Test
