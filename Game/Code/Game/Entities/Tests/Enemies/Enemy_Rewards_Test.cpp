// What an enemy's death gives beyond its coins, with a real player in the level: the achievements
// that killing some enemies near the local player unlocks (on the file-backed online layer), and
// the health pack a hurt player may get, never a second while one lies on screen.
#include "World_Fixture.h"

#include "Core/Scratch_Folder.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Tests/Attached_Test_Support.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Online/Online_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Every actor here stands still, with an empty Init and Update and no move mode, so the distance a
// case spawns it at is the distance it dies at. A health of 1 falls to one Sword_Hit of 100, while
// the guard's 5 outlasts the blows of 1 in the hit effect test. The medic pays no coins and
// multiplies its drop rate by 100, since the pack test expects a drop from a single kill.
const char k_Rewards_Definitions[] = R"(
    local still = { Init = function() end, Update = function() end }
    local body = { { dims = Vec3(1, 1, 0) } }
    for _, name in ipairs({ "kamikazer", "drop_bomb", "plain", "crawler" }) do
        ACTOR_Register_Def({ actor_type = name, move_mode = MOVE_MODE_NONE, health = 1, has_changing_dir_anim = false,
            col_bounds = Vec3(1, 1, 0), collisions = body, __main_actor_def__ = still })
    end
    ACTOR_Register_Def({ actor_type = "guard", move_mode = MOVE_MODE_NONE, health = 5, has_changing_dir_anim = false,
        flow_align = FLOW_ALIGN_LIGHT, collisions = { { dims = Vec3(1, 1, 0) }, { dims = Vec3(1, 1, 0), is_shield = true } },
        __main_actor_def__ = still })
    ACTOR_Register_Def({ actor_type = "medic", move_mode = MOVE_MODE_NONE, health = 1, has_changing_dir_anim = false,
        drop_rate_mult = 100, coin_drop = 0, collisions = body, __main_actor_def__ = still })
)";

// A spike strip of the level (entity type 12) that hurts.
class Spikes : public Entity_Base {
public:
    // The strip is built directly with a fixed id, outside the entity manager, so its lifetime is
    // that of the variable holding it.
    Spikes() : Entity_Base(901u, {0.0f, 0.0f}, 0.0f, 0u)
    {
        m_obj_type = 12;
        m_contact_damage = 1.0f;
    }
};

// Adds collision, one real player and a store of achievements to the entity world.
// m_level_services is the link between them: the player manager receives its address, and the
// tests swap parts of it while the world runs.
class Enemy_Rewards_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        // The order matters: the world must exist before a definition can be changed, and the
        // collision manager must be in the services before the player manager is built on them.
        // The players enter the services once they are initialized.
        World_Fixture::SetUp();
        Set_Event_Managers(m_events.Get(), &m_system_events);
        Build_World(k_Rewards_Definitions);
        // The crawler wears the scene whose death on spikes counts.
        Actor_Def crawler = *m_manager->Find_Definition(Actor_Test::Id("crawler"));
        // The Lua table gives the crawler no scene, so the id is written into a copy of its
        // definition, which is then stored again for Spawn_Enemy to find.
        crawler.protoscene_id = 0x3D55BD9Du;
        m_manager->Store_Definition(crawler, L());
        Create_Collision_Manager(m_collision);
        m_level_services.collision = m_collision.Get();
        // The floor runs from x -50 to 50 with its top at y 0, the height at which the player and
        // the enemies are placed, so the farthest case at x 25 is still above ground.
        m_level.push_back(m_collision->Create_Box_Body({-50.0f, -1.0f, 50.0f, 0.0f}, {0.0f, 0.0f}, 0));
        m_players = std::make_unique<Player_Manager>(&m_level_services);
        m_players->Set_Spawn_Pos({0.0f, 0.0f}, 1);
        m_players->Create_Players(false);
        m_players->Initialize_Players();
        m_level_services.players = m_players.get();
        Open_Achievements();
    }
    void TearDown() override
    {
        // Taken down against the order of SetUp: the players go while the world and the collision
        // manager still stand, and the level's bodies are released before the manager that made
        // them.
        Close_Achievements();
        m_players.reset();
        World_Fixture::TearDown();
        m_level.clear();
        m_collision.Reset();
    }

    // A fresh store of achievements: nothing unlocked.
    void Open_Achievements()
    {
        // A new folder on each call is what makes the store fresh, because unlocks are kept in
        // files. Both directories lie below m_root, so removing that one tree removes everything.
        m_root = Testing::Make_Scratch_Folder("tessery-enemy-rewards-");
        ASSERT_FALSE(m_root.empty());
        Online_Config config;
        config.m_rendezvous_dir = m_root + "/rendezvous";
        config.m_pref_dir = m_root + "/pref/";
        m_context = std::make_unique<Online_Context>(config);
        ASSERT_TRUE(m_context->Is_Ready());
        // The context must be current before the achievements are created, as they work through
        // whichever context is current. Running the callbacks afterwards hands over what is
        // already queued before a test kills anything.
        m_context->Make_Current();
        Create_Achievements(m_achievements);
        SteamAPI_RunCallbacks();
    }
    void Close_Achievements()
    {
        // The achievements go before the context they work through, and the folder goes last, when
        // nothing uses its files. Clearing m_root lets a second close without an open in between
        // skip the removal, as it does when no folder could be made.
        m_achievements.Reset();
        m_context.reset();
        Online_Context::Clear_Current();
        if (!m_root.empty())
            Testing::Remove_Tree(m_root);
        m_root.clear();
    }

    // A player 0 sword hit that takes more than all the health.
    static Damage_Info Sword_Hit() { return Enemy_Hit(3, 1, 0, 100.0f, 0); }

    // The enemy's bounds box touches live spikes.
    void Touch_Spikes(Actor_Enemy& enemy)
    {
        // Contact damage takes two steps: Report_Overlaps finds the 2 by 2 hazard box lying over
        // the enemy, and Dispatch delivers what follows from it. By the return the enemy has taken
        // the damage.
        Spikes spikes;
        Ref_Ptr<Collision_Object> box = m_collision->Create_Object(group_hazard, &spikes);
        box->Set_Box_Size(2.0f, 2.0f);
        box->Set_Transform(enemy.Get_Position(), 0.0f);
        box->Enable();
        m_collision->Report_Overlaps();
        Dispatch();
        // The spikes live on this stack frame, so the box is switched off and loses its owner
        // before they are destroyed; otherwise a remaining reference to the box would lead to a
        // dead object.
        box->Disable();
        box->Set_Owner(nullptr);
    }

    Event_Manager m_system_events{true};
    Owner_Ptr<Collision_Manager> m_collision;
    // These references keep the level's bodies in being; TearDown clears them before m_collision
    // is reset.
    std::vector<Ref_Ptr<Collision_Body>> m_level;
    std::unique_ptr<Player_Manager> m_players;
    // Empty while no store is open, which Close_Achievements relies on.
    std::string m_root;
    std::unique_ptr<Online_Context> m_context;
    Owner_Ptr<Achievements> m_achievements;
};

// One kill and its expected result. The definition is an actor_type from k_Rewards_Definitions.
struct Achievement_Case {
    const char* name;
    const char* definition;
    float x;           ///< the enemy's place; the local player stands at 0
    int sword_hits;    ///< 0: it dies on spikes
    s32 achievement;   ///< the one unlocked, -1 none
};

// Distance and the manner of death are varied one at a time: the kamikazer counts at 5 units but
// not at 25, and the drop bomb counts only when a second hit meets it already dead.
TEST_F(Enemy_Rewards_Test, Killing_Some_Enemies_Near_The_Local_Player_Unlocks_Their_Achievement)
{
    const Achievement_Case cases[] = {
        {"a kamikazer killed close by", "kamikazer", 5.0f, 1, achievement_thats_teamwork},
        {"a kamikazer killed out of sight", "kamikazer", 25.0f, 1, -1},
        {"a drop bomb killed", "drop_bomb", 5.0f, 1, -1},
        {"a dead drop bomb hit again", "drop_bomb", 5.0f, 2, achievement_two_birds},
        {"an enemy of no achievement hit twice", "plain", 5.0f, 2, -1},
        {"the marked crawler on spikes close by", "crawler", 5.0f, 0, achievement_environmental_exterminator},
        {"the marked crawler on spikes out of sight", "crawler", 25.0f, 0, -1},
        {"another enemy on spikes", "plain", 5.0f, 0, -1},
    };
    for (const Achievement_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already opened a store, and an unlock would last into the following cases, so
        // each case replaces it.
        Close_Achievements();
        Open_Achievements();
        Actor_Enemy* enemy = Spawn_Enemy(c.definition, {c.x, 0.0f});
        ASSERT_NE(enemy, nullptr);
        if (c.sword_hits == 0)
            Touch_Spikes(*enemy);
        // The hits of one moment arrive together, in the same dispatch.
        for (int i = 0; i < c.sword_hits; ++i) {
            // Posting instead of calling Receive_Damage puts both hits in one dispatch. With
            // health 1 the first hit of 100 kills, and the second finds the dead enemy still in
            // its slot, which is the "two birds" case.
            Entity_Damage_Event damage{};
            damage.m_obj_type = enemy->Get_Obj_Type();
            damage.m_obj_id = enemy->Get_Obj_Id();
            damage.m_info = Sword_Hit();
            m_events->Post(Event_Ids::entity_damage, &damage, sizeof(damage), 0x1);
        }
        Dispatch();
        EXPECT_TRUE(enemy->m_is_dead);
        // All three are checked each time, so a case also fails when it unlocks one too many; with
        // -1 none may be unlocked.
        for (const s32 achievement :
             {achievement_environmental_exterminator, achievement_thats_teamwork, achievement_two_birds})
            EXPECT_EQ(Is_Achievement_Unlocked(achievement), achievement == c.achievement) << achievement;
        // Death leaves the entity in the manager. Kill asks for its removal and the dispatch
        // carries it out, so the next case starts without it.
        enemy->Kill();
        Dispatch();
    }
}

TEST_F(Enemy_Rewards_Test, A_Hurt_Player_Gets_A_Health_Pack_But_Not_A_Second_While_One_Lies_On_Screen)
{
    // Finds the live packs by walking the slots. A slot may be empty, and the type test has to
    // come before the cast because the slots hold entities of other kinds too.
    auto packs = [this] {
        std::vector<Collectable_Obj*> found;
        for (u32 i = 0; i < m_entities->Get_Entities_Count(); ++i) {
            Entity_Base* entity = m_entities->Get_Slot(i);
            if (entity != nullptr && entity->Is_Alive() && entity->Is_Obj_Type(Collectable_Obj::type_id) &&
                static_cast<Collectable_Obj*>(entity)->Get_Kind() == Collectable_Kind::health_pack)
                found.push_back(static_cast<Collectable_Obj*>(entity));
        }
        return found;
    };
    Player_Actor& player = *m_players->Get_Player(0);
    Actor_Enemy* first = Spawn_Enemy("medic", {3.0f, 0.0f});
    ASSERT_NE(first, nullptr);
    first->Receive_Damage(Sword_Hit());
    Dispatch();
    EXPECT_TRUE(packs().empty()) << "a player at full health gets none";

    // The health is the only thing changed in the player between the first medic, which gives
    // nothing, and the second, which drops a pack.
    player.Set_Health(player.Get_Health_Max() * 0.5f);
    Actor_Enemy* second = Spawn_Enemy("medic", {4.0f, 0.0f});
    ASSERT_NE(second, nullptr);
    second->Receive_Damage(Sword_Hit());
    Dispatch();
    std::vector<Collectable_Obj*> dropped = packs();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]->Get_Velocity().y, 8.5f) << "thrown up";

    // The pack lies on screen: the next kill drops none; once it is off screen, one drops again.
    dropped[0]->Get_Screen_State() = screen_on;
    Actor_Enemy* third = Spawn_Enemy("medic", {5.0f, 0.0f});
    ASSERT_NE(third, nullptr);
    third->Receive_Damage(Sword_Hit());
    Dispatch();
    // Still the one pack from the second medic, so the third dropped nothing.
    EXPECT_EQ(packs().size(), 1u);
    // The screen state is written by hand in place of a moving view. The old pack stays alive, so
    // the count of 2 below is that pack and the fourth medic's.
    dropped[0]->Get_Screen_State() = screen_off;
    Actor_Enemy* fourth = Spawn_Enemy("medic", {6.0f, 0.0f});
    ASSERT_NE(fourth, nullptr);
    fourth->Receive_Damage(Sword_Hit());
    Dispatch();
    EXPECT_EQ(packs().size(), 2u);
}

} // namespace

TEST_F(Enemy_Rewards_Test, Hit_Effects_Show_The_Special_Weapon_And_Turn_A_Blocked_Spark_To_The_Attacker)
{
    // The recorder is a local that the services point to, so the pointer is cleared at the end of
    // the test, before TearDown runs with the recorder gone.
    Attached_Test::Recording_Particles particles;
    m_level_services.particles = &particles;
    Player_Actor* player = m_players->Get_Player(0);
    ASSERT_NE(player, nullptr);
    // Searches from the newest effect backwards and answers null when the id was not spawned.
    const auto last = [&particles](u32 id) -> const Attached_Test::Recording_Particles::Spawn* {
        for (auto it = particles.m_one_shots.rbegin(); it != particles.m_one_shots.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    };
    struct Case {
        bool special;
        const char* effect;
    };
    for (const Case& c : {Case{false, "MeleeHitRightLight"}, Case{true, "MeleeHitRightLightSotG"}}) {
        SCOPED_TRACE(c.effect);
        // The unlock in the player's progress is the only difference between the two hits, so it
        // alone decides which effect name appears.
        player->Get_Progress().m_meta_unlocks[Player_Progression::meta_turbo_weapon] = c.special ? 1 : 0;
        Actor_Enemy* guard = Spawn_Enemy("guard", {3.0f, 0.0f});
        ASSERT_NE(guard, nullptr);
        // Emptied before the hit, so that a match can't come from spawning the guard or from the
        // previous case.
        particles.m_one_shots.clear();
        guard->Receive_Damage(Enemy_Hit(-1, 1, 0, 1.0f, 0));
        EXPECT_NE(last(Actor_Test::Id(c.effect)), nullptr);
        guard->Kill();
        Dispatch();
    }
    // A blow on the shield from either side: the spark turns a quarter toward that side.
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        Actor_Enemy* guard = Spawn_Enemy("guard", {3.0f, 0.0f});
        ASSERT_NE(guard, nullptr);
        particles.m_one_shots.clear();
        // The third argument is 1 where the hits above have 0, matching the place of the is_shield
        // box in the guard's list, counted from 0.
        Damage_Info blow = Enemy_Hit(-1, 1, 1, 1.0f, 0);
        blow.m_attack_dir = side;
        guard->Receive_Damage(blow);
        const auto* spark = last(Actor_Test::Id("MeleeHitShield"));
        ASSERT_NE(spark, nullptr);
        // A quarter turn has a cosine of 0 in m[0] and sines of opposite sign in m[1] and m[4].
        // Side 1 gives m[4] = 1 and m[1] = -1, and side -1 swaps the signs. The tolerance is there
        // because a float cosine of a quarter turn isn't exactly 0.
        EXPECT_NEAR(spark->transform.m[0], 0.0f, 1e-6f);
        EXPECT_NEAR(spark->transform.m[4], side, 1e-6f);
        EXPECT_NEAR(spark->transform.m[1], -side, 1e-6f);
        guard->Kill();
        Dispatch();
    }
    m_level_services.particles = nullptr;
}
