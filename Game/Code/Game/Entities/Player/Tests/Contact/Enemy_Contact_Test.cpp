// An enemy's shapes against the player's body: which of them hurt by touch, with what damage,
// damage type and push, by the shape's group and the enemy's collision mode.
#include "World_Fixture.h"

#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "System/Input/Controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Shapes: 0 its body, 1 a strike that deals attack damage with a push, 2 an explosion, 3 a body
// part that does no damage.
const char k_Definitions[] = R"(
    local still = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "toucher", move_mode = MOVE_MODE_NONE, health = 5, damage = 1,
        has_changing_dir_anim = false, col_bounds = Vec3(1, 1, 0), __main_actor_def__ = still,
        collisions = {
            { dims = Vec3(1, 1, 0), damage = 2, damage_type = 16 },
            { dims = Vec3(1, 1, 0), is_attack = true, do_atk_damage = true, damage = 1.5, hit_impulse = Vec3(3, 4, 0) },
            { dims = Vec3(1, 1, 0), is_explosion = true, damage = 0.5 },
            { dims = Vec3(1, 1, 0), damage = 0 },
        } })
)";

// Every damage posted to an entity.
class Damage_Log : public Event_Listener {
public:
    // The event's own id goes unread, so the payload is recognised by its size alone: anything
    // that isn't exactly as long as an Entity_Damage_Event is dropped. The bytes are copied out
    // rather than cast, so the payload needs no particular alignment. Damage aimed at enemies or
    // objects isn't kept.
    void Handle_Event(u32, const Event_Payload_View& payload) override
    {
        Entity_Damage_Event event{};
        if (payload.m_end - payload.m_begin == sizeof(event)) {
            std::memcpy(&event, payload.m_begin, sizeof(event));
            if (event.m_obj_type == entity_type_player)
                posted.push_back(event);
        }
    }
    u32 Get_Event_Id() const override { return Event_Ids::entity_damage; }
    // Grows until a test clears it. The tests clear it right before a step, so its size afterwards
    // is the number of hits of that step.
    std::vector<Entity_Damage_Event> posted;
};

// Owns the collision manager, the players and the damage log, and lends them to the base world by
// raw pointer. That is why the order of set-up and tear-down matters here.
class Enemy_Contact_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Set_Event_Managers(m_events.Get(), &m_system_events);
        Build_World(k_Definitions);
        Create_Collision_Manager(m_collision);
        // The services borrow this pointer. TearDown therefore resets m_collision last, after the
        // players and the base world that may still reach it.
        m_level_services.collision = m_collision.Get();
        m_events->Add_Listener(&m_damage);
    }
    void TearDown() override
    {
        // The log is a member of the fixture, so it has to leave the event manager before the
        // fixture is destroyed, or the manager would keep a dangling listener.
        m_events->Remove_Listener(&m_damage);
        m_players.reset();
        World_Fixture::TearDown();
        m_collision.Reset();
    }
    // A fresh player standing at the origin.
    Player_Actor& New_Player()
    {
        // The services let go of the old manager before it is destroyed, and get the new one once
        // its player is created and initialized. The reference returned is good until the next
        // call or TearDown.
        m_level_services.players = nullptr;
        m_players.reset();
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_players->Set_Spawn_Pos({0.0f, 0.0f}, 1);
        m_players->Create_Players(false);
        m_players->Initialize_Players();
        m_level_services.players = m_players.get();
        return *m_players->Get_Player(0);
    }
    // One step of the overlap pass and the players.
    void Step()
    {
        // Overlaps are reported before the players update, and the dispatch comes last so that
        // damage posted in this step has reached the log when Step returns.
        m_collision->Report_Overlaps();
        m_players->Update_From_Controllers(&m_idle, &m_idle, 1.0f / 60.0f);
        Dispatch();
    }

    Event_Manager m_system_events{true};
    Owner_Ptr<Collision_Manager> m_collision;
    std::unique_ptr<Player_Manager> m_players;
    Null_Controller m_idle;
    Damage_Log m_damage;
};

// Each row gets a fresh player and enemy, switches on one shape, runs one step and reads the log.
// A fresh player matters because a hit leaves the old one blinking, which would hide a later touch
// by a body.
TEST_F(Enemy_Contact_Test, Which_Shapes_Hurt_By_Touch_And_How)
{
    struct Row {
        const char* name;
        u32 shape;
        s32 collision_mode;
        s32 facing;
        bool hurts;
        float damage;
        u32 damage_type;
        // The damage, type and push are compared only in rows that hurt; the zeros in the others
        // are fillers.
        Vec2 impulse;
    };
    // Shape 0 asks for type 16 and is posted with 8 added, 24 in all. The explosion names no type
    // and gets the same 24, while the strike, also without one, gets 0x2008. Facing left turns the
    // push (3, 4) into (-3, 4): x is mirrored, y is kept.
    const Row rows[] = {
        {"its body while it may touch players", 0, col_mode_all, 1, true, 2.0f, 16u | 8u, {0.0f, 0.0f}},
        {"its body while it only strikes", 0, col_mode_attack, 1, false, 0.0f, 0u, {0.0f, 0.0f}},
        {"a strike while it attacks, pushed its way", 1, col_mode_attack, 1, true, 1.5f, 0x2008u, {3.0f, 4.0f}},
        {"a strike of an enemy facing left", 1, col_mode_all, -1, true, 1.5f, 0x2008u, {-3.0f, 4.0f}},
        {"a strike while it does not attack", 1, col_mode_player, 1, false, 0.0f, 0u, {0.0f, 0.0f}},
        {"an explosion in any mode", 2, col_mode_none, 1, true, 0.5f, 16u | 8u, {0.0f, 0.0f}},
        {"a part that does no damage", 3, col_mode_all, 1, false, 0.0f, 0u, {0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Player_Actor& player = New_Player();
        Actor_Enemy* enemy = Spawn_Enemy("toucher", {0.3f, 0.5f});
        ASSERT_NE(enemy, nullptr);
        enemy->Set_Facing_Dir(row.facing);
        enemy->Enable_Col_Obj_Safe(row.shape, true);
        enemy->m_collision_mode = row.collision_mode;
        m_damage.posted.clear();
        Step();
        if (!row.hurts) {
            EXPECT_TRUE(m_damage.posted.empty());
        } else {
            ASSERT_EQ(m_damage.posted.size(), 1u) << "at most one contact damage a step";
            const Damage_Info& info = m_damage.posted[0].m_info;
            EXPECT_EQ(m_damage.posted[0].m_obj_id, player.Get_Obj_Id());
            EXPECT_FLOAT_EQ(info.m_damage, row.damage);
            EXPECT_EQ(info.m_damage_type, row.damage_type);
            EXPECT_FLOAT_EQ(info.m_attack_impulse.x, row.impulse.x);
            EXPECT_FLOAT_EQ(info.m_attack_impulse.y, row.impulse.y);
            EXPECT_EQ(info.m_attacker_id, static_cast<s32>(enemy->Get_Obj_Id()));
            EXPECT_EQ(info.m_attack_type, entity_type_enemy);
            // The direction follows from where the enemy stands, not from where it faces: the row
            // with facing -1 expects 1 as well, since its enemy is also at x 0.3.
            EXPECT_FLOAT_EQ(info.m_attack_dir, 1.0f) << "the enemy stands to the right";
            EXPECT_LT(player.Get_Health(), player.Get_Health_Max()) << "the player was hurt";
        }
        // The enemy must be gone before the next row, or its shape would touch the next player
        // too.
        enemy->Kill();
        Dispatch();
    }
}

// Three steps with one enemy: the body hits, the body is let through, then the strike hits. The
// log is empty after the second step, so the single entry at the end belongs to the third, in
// which both shapes are enabled.
TEST_F(Enemy_Contact_Test, A_Blinking_Player_Is_Not_Hurt_By_A_Body_But_Is_By_A_Strike)
{
    Player_Actor& player = New_Player();
    Actor_Enemy* enemy = Spawn_Enemy("toucher", {0.3f, 0.5f});
    ASSERT_NE(enemy, nullptr);
    enemy->Enable_Col_Obj_Safe(0, true);
    Step();
    ASSERT_EQ(m_damage.posted.size(), 1u);
    ASSERT_NE(player.Get_Blink_Kind() & 1u, 0u) << "a hit makes the player blink";
    m_damage.posted.clear();
    Step();
    EXPECT_TRUE(m_damage.posted.empty()) << "the body passes a blinking player";
    enemy->Enable_Col_Obj_Safe(1, true);
    Step();
    EXPECT_EQ(m_damage.posted.size(), 1u) << "a strike still lands";
}

} // namespace
