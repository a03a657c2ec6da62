// The boss base: the one active boss, restarting at a boss checkpoint, checkpoints reached in the
// fight, and clearing the other enemies.
#include "World_Fixture.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Bosses/Boss_Golem.h"
#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Online/Online_Context.h"

#include "Core/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Tests the shared boss behaviour through the golem and the spider in a small world built from
// these script definitions. Each world test spawns enemies with Spawn, calls the boss directly and
// then uses Dispatch to deliver the posted events before checking the results. Those are read from
// the recorded invokes, the Checkpoint_Recorder, the log, a tip sink or the achievement
// statistics. The last test needs no world and compares name ids only.
const char k_Boss_Base_Definitions[] = R"(
    local main = { Init = function() end, Update = function() end }
    ACTOR_Register_Def({ actor_type = "golem", actor_class = "Boss_Golem", health = 10, __main_actor_def__ = main })
    ACTOR_Register_Def({ actor_type = "spider", actor_class = "Boss_Spider", health = 10, __main_actor_def__ = main })
    ACTOR_Register_Def({ actor_type = "rat", health = 1, __main_actor_def__ = main })
)";

// Records the checkpoint activations posted.
class Checkpoint_Recorder : public Game_Event_Handler<Checkpoint_Activation_Event> {
public:
    // Ids and flags are pushed together, so equal indices in the two vectors belong to the same
    // event.
    void On_Event(const Checkpoint_Activation_Event* payload) override
    {
        ids.push_back(payload->m_checkpoint_id);
        flags.push_back(payload->m_flag);
    }
    std::vector<u32> ids;
    std::vector<u32> flags;
};

class Boss_Base_Test : public Actor_Test::World_Fixture {
protected:
    void SetUp() override
    {
        World_Fixture::SetUp();
        Build_World(k_Boss_Base_Definitions);
        m_checkpoints = std::make_unique<Checkpoint_Recorder>();
    }
    void TearDown() override
    {
        // The recorder is an event handler, so it goes before the fixture takes down the world it
        // listens in.
        m_checkpoints.reset();
        World_Fixture::TearDown();
    }

    // Brings an enemy to the point where a level would run it: created, initialised and activated
    // on screen. EXPECT_NE records a failed creation without ending the test, hence the separate
    // null check before use.
    Actor_Enemy* Spawn(const char* definition)
    {
        auto* enemy = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Actor_Test::Id(definition), {0, 0}, 0.0f, 0xFFFFu));
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) {
            m_entities->Initialize();
            enemy->Screen_Activate();
        }
        return enemy;
    }

    // Counts repeats as well, which lets a test tell an invoke sent once from one sent on every
    // update.
    u32 Invokes_Of(u32 event_id) const
    {
        return static_cast<u32>(std::count(m_invokes->event_ids.begin(), m_invokes->event_ids.end(), event_id));
    }

    std::unique_ptr<Checkpoint_Recorder> m_checkpoints;
};

TEST_F(Boss_Base_Test, The_Active_Boss_Is_The_First_Boss_Alive_Until_It_Goes)
{
    EXPECT_EQ(Boss_Base::Get_Current_Boss(m_level_services), nullptr);
    Actor_Enemy* golem = Spawn("golem");
    EXPECT_EQ(Boss_Base::Get_Current_Boss(m_level_services), golem);
    // A second boss while one lives is refused the role, and its end leaves the first in place.
    Actor_Enemy* spider = Spawn("spider");
    EXPECT_EQ(Boss_Base::Get_Current_Boss(m_level_services), golem);
    EXPECT_TRUE(Logged("a boss is already active"));
    spider->Kill();
    // The kill takes full effect only when events are delivered, so the active boss is checked
    // after this call.
    Dispatch();
    EXPECT_EQ(Boss_Base::Get_Current_Boss(m_level_services), golem);
    golem->Kill();
    Dispatch();
    EXPECT_EQ(Boss_Base::Get_Current_Boss(m_level_services), nullptr);
}

TEST_F(Boss_Base_Test, A_Restart_At_A_Boss_Checkpoint_Reaches_The_Script_Once_And_Is_Not_Activated_Again)
{
    auto* boss = static_cast<Boss_Base*>(Spawn("golem"));
    const u32 phase = Actor_Test::Id("boss_checkpoint_test_02");
    EXPECT_FALSE(boss->Has_Start_Checkpoint());
    boss->Start_From_Checkpoint(phase);
    EXPECT_TRUE(boss->Has_Start_Checkpoint());
    // Three updates with a delivery after each would show a repeated hand-over as a count of 2 or
    // 3.
    for (int i = 0; i < 3; ++i) {
        boss->Update(1.0f / 60.0f);
        Dispatch();
    }
    EXPECT_EQ(Invokes_Of(phase), 1u) << "only the first update hands the checkpoint on";

    // The boss started from this checkpoint, so reaching it again must leave only log lines and no
    // activation event.
    boss->Checkpoint(phase);
    Dispatch();
    EXPECT_TRUE(Logged("Boss::Checkpoint("));
    EXPECT_TRUE(Logged("Ignoring checkpoint. Started from it."));
    EXPECT_TRUE(m_checkpoints->ids.empty());

    const u32 next = Actor_Test::Id("boss_checkpoint_test_03");
    boss->Checkpoint(next);
    Dispatch();
    // Comparing the whole vector also proves that the ignored checkpoint did not arrive late.
    EXPECT_EQ(m_checkpoints->ids, std::vector<u32>{next});
    EXPECT_EQ(m_checkpoints->flags, std::vector<u32>{1u});
}

// The counterpart of the restart test: with no start checkpoint set, an update sends no invoke,
// and both checkpoints are posted in the order they were reached.
TEST_F(Boss_Base_Test, A_Fresh_Level_Posts_Every_Checkpoint_And_No_Start_Invoke)
{
    auto* boss = static_cast<Boss_Base*>(Spawn("spider"));
    boss->Update(1.0f / 60.0f);
    Dispatch();
    EXPECT_TRUE(m_invokes->event_ids.empty());
    boss->Checkpoint(7);
    boss->Checkpoint(9);
    Dispatch();
    EXPECT_EQ(m_checkpoints->ids, (std::vector<u32>{7, 9}));
}

TEST_F(Boss_Base_Test, Kill_Other_Enemies_Leaves_The_Boss_Alone)
{
    auto* boss = static_cast<Boss_Base*>(Spawn("golem"));
    // Ids are kept instead of pointers because the rats are removed from the entity manager, and a
    // lookup by id then gives null.
    const u32 a = Spawn("rat")->Get_Obj_Id();
    const u32 b = Spawn("rat")->Get_Obj_Id();
    boss->Kill_Other_Enemies();
    Dispatch();
    EXPECT_EQ(m_entities->Get_Entity(a), nullptr);
    EXPECT_EQ(m_entities->Get_Entity(b), nullptr);
    EXPECT_EQ(m_entities->Get_Entity(boss->Get_Obj_Id()), boss);
    EXPECT_TRUE(boss->Is_Alive());
}

// The HUD's tips as the local player is shown them.
class Tip_Hud : public Null_Level_Sinks {
public:
    void Show_Tip(u32 tip, u32 player) override { tips.push_back({tip, player}); }
    std::vector<std::pair<u32, u32>> tips;
};

TEST_F(Boss_Base_Test, The_First_Checkpoint_Reached_Shows_Its_Tip_And_Later_Ones_The_Other)
{
    // Tips go to the local player, so this test needs real players, and the collision manager is
    // put in the services before they are created.
    JQZ_ORVO::Owner_Ptr<Collision_Manager> collision;
    Create_Collision_Manager(collision);
    m_level_services.collision = collision.Get();
    Player_Manager players;
    players.Set_Spawn_Pos({0.0f, 0.0f}, 1);
    players.Create_Players(false);
    players.Initialize_Players();
    m_level_services.players = &players;
    Tip_Hud hud;
    m_level_services.hud = &hud;

    auto* boss = static_cast<Boss_Base*>(Spawn("golem"));
    boss->Checkpoint(7);
    Dispatch();
    boss->Checkpoint(9);
    Dispatch();
    // The second number of each pair is the player the tip is shown to, here player 0.
    const std::vector<std::pair<u32, u32>> expected = {{Boss_Base::tip_first_checkpoint, 0},
                                                       {Boss_Base::tip_checkpoint_again, 0}};
    EXPECT_EQ(hud.tips, expected);

    // The boss goes while the players and the HUD still exist. Both are locals of this test, so
    // the services must let go of them before it returns, as the fixture's teardown runs later.
    boss->Kill();
    Dispatch();
    m_level_services.hud = nullptr;
    m_level_services.players = nullptr;
}

TEST_F(Boss_Base_Test, Statistics_Bits_Reach_The_Platforms_Record_And_Survive_A_Restart)
{
    const std::string root = Testing::Make_Scratch_Folder("tessery-boss-stats-");
    ASSERT_FALSE(root.empty());
    Online_Config config;
    config.m_rendezvous_dir = root + "/rendezvous";
    config.m_pref_dir = root + "/pref/";
    // Starts from -1 so that a failed read cannot pass for a record with no bits set.
    auto flags = [] {
        s32 value = -1;
        Get_Achievement_Stat(achievement_stat_boss_flags, &value);
        return value;
    };
    {
        Online_Context context(config);
        ASSERT_TRUE(context.Is_Ready());
        context.Make_Current();
        JQZ_ORVO::Owner_Ptr<Achievements> achievements;
        Create_Achievements(achievements);
        SteamAPI_RunCallbacks();
        auto* boss = static_cast<Boss_Base*>(Spawn("golem"));
        boss->Set_Stat_Bit(0);
        boss->Set_Stat_Bit(3);
        boss->Set_Stat_Bit(3);
        // Bit 0 gives 1 and bit 3 gives 8, together 0x9. Adding instead of combining bits would
        // have made the repeated bit 3 yield 0x11.
        EXPECT_EQ(flags(), 0x9) << "bits add up; a bit set twice stays one bit";
        boss->Set_Stat_Bit(31);
        EXPECT_TRUE(Logged("statistics bit 31 is out of range"));
        // The refused bit must leave the record as it was, not only write the log line.
        EXPECT_EQ(flags(), 0x9);
        // The record is stored with the next unlock.
        Unlock_Achievement(achievement_untouchable);
        // Lets the platform finish its pending work before the achievements object and the context
        // are released.
        SteamAPI_RunCallbacks();
        achievements.Reset();
        Online_Context::Clear_Current();
    }
    {
        // A later session reads the stored record.
        Online_Context context(config);
        ASSERT_TRUE(context.Is_Ready());
        context.Make_Current();
        JQZ_ORVO::Owner_Ptr<Achievements> achievements;
        Create_Achievements(achievements);
        SteamAPI_RunCallbacks();
        EXPECT_EQ(flags(), 0x9);
        achievements.Reset();
        Online_Context::Clear_Current();
    }
    // Runs after both contexts have left their scopes, so neither is still using the folder.
    Testing::Remove_Tree(root);
}

TEST(Boss_Names, Shared_Names_Give_The_Same_Id_And_Ids_Follow_Their_Names)
{
    // Separate members that stand for one name must hold one id, so an event sent under either is
    // recognised under the other.
    EXPECT_EQ(g_boss_names.golem_state_dying, g_boss_names.spider_state_dying);
    EXPECT_EQ(g_boss_names.chaos_node_active, g_boss_names.chaos_node_active_2);
    EXPECT_EQ(g_boss_names.spider_checkpoint_03_01, Actor_Test::Id("boss_checkpoint_03_01"));
    EXPECT_EQ(g_boss_names.dragon_end, Actor_Test::Id("boss_end"));
    // Guards against ids that are all alike, for instance all left at zero, which would satisfy
    // the first two comparisons.
    EXPECT_NE(g_boss_names.golem_state_attack, g_boss_names.golem_state_dead);
}

} // namespace
