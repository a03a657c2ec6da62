// A game of the built world played in-process, its levels built by the game as the program builds
// them: the level's pool holds the walkers' figures, which the walkers take and give back; the
// spider's eye-beam lens looks at the nearest player; the walker's strike sounds where its arm is;
// and an enemy that takes over from an enemy copies its path and movement.
#include "World_Game_Test.h"
#include "Figure_Views.h"
#include "Loopback_Test_Hooks.h"

#include "Audio/Audio_System.h"
#include "Audio_System_Impl.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Bosses/Boss_Spider.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Attached_Obj.h"
#include "Game/Entities/Proto/Proto_Pool.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Game_Manager.h"
#include "Game/World/Particle_Manager.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "System/Audio/Audio_Event.h"
#include "System/Game_Context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// The world's data loaded as at boot, the built sound project on an output nobody hears, and one
// story game with the app-wide services a running game needs.
class World_Pool_Test : public World_Game_Test {
protected:
    void SetUp() override
    {
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Load_Boot_Sets(true));
        const char* audio_dir = std::getenv("TESSERY_AUDIO_DIR");
        ASSERT_NE(nullptr, audio_dir);
        JQZ_Sound_AL::Use_Manual_Loopback(44100);
        JQZ_PLAT_Audio_Oct_2004::Create_Audio_System(m_audio_owner);
        m_audio = static_cast<JQZ_PLAT_Audio_Oct_2004::Audio_System_Impl*>(m_audio_owner.Get());
        m_audio->Init((std::string(audio_dir) + "/").c_str());
        ASSERT_TRUE(m_audio->Is_Initialized());
        m_audio->Load_Event_File("tessery.fev", false);
        Audio_Event::Reset_Event_Table();
        Audio_Event::Init_Event_Table();

        Open_Game_Services();
        m_views.m_game = &m_game;
        Default_Game_Context().m_game_views = &m_views;
    }
    void TearDown() override
    {
        m_game.Reset();
        Default_Game_Context().m_game_views = nullptr;
        Close_Game_Services();
        Audio_Event::Reset_Event_Table();
        m_audio_owner.Reset();
        m_audio = nullptr;
        JQZ_Sound_AL::Use_Manual_Loopback(0);
        m_sets.clear();
        if (HasFailure())
            for (const std::string& line : m_log->Texts())
                std::printf("log: %s\n", line.c_str());
        Boot_Data_Test::TearDown();
    }

    Level_Services& Level() { return m_game->Get_Level_Services(); }
    Entity_Manager& Entities() { return *m_game->Get_Entity_Manager(); }

    // The live enemies of a definition, in slot order.
    std::vector<Actor_Enemy*> Enemies(const char* definition)
    {
        Entity_Base* found[Entity_Manager::max_entities];
        u32 count = 0;
        Entities().Collect_By_Type(entity_type_enemy, found, count);
        std::vector<Actor_Enemy*> enemies;
        for (u32 i = 0; i < count; ++i)
            if (auto* enemy = dynamic_cast<Actor_Enemy*>(found[i]);
                enemy != nullptr && enemy->Is_Alive() && enemy->Get_Definition_Id() == Generate_MiniMD5(definition))
                enemies.push_back(enemy);
        return enemies;
    }

    // Where the bone of an enemy's figure is in the world now.
    static Vec3 Bone_At(const Protoscene_Helper& proto, const char* bone)
    {
        const s32 index = proto.Find_Bone_Index(Generate_MiniMD5(bone));
        EXPECT_GE(index, 0) << bone;
        const Mtx44 world = proto.Get_Bone_Matrix(index) * proto.Get_Root_Transform();
        return {world.m[12], world.m[13], world.m[14]};
    }

    // Where the playing instances of a sound event are.
    std::vector<FMOD_VECTOR> Sounding(const char* event)
    {
        const s32 index = Audio_Event::Find_By_Name(event);
        EXPECT_GE(index, 0) << event;
        return JQZ_Sound_AL::Playing_Positions(m_audio->Get_Event_System(), Audio_Event::Get_System_Id(index));
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Owner_Ptr<JQZ_PLAT_Audio_Oct_2004::Audio_System> m_audio_owner;
    JQZ_PLAT_Audio_Oct_2004::Audio_System_Impl* m_audio = nullptr;
    Figure_Views m_views;
};

} // namespace

TEST_F(World_Pool_Test, The_Levels_Walkers_Take_Pooled_Figures_And_A_New_Walker_Takes_A_Fallen_Ones)
{
    ASSERT_TRUE(Start_In("levels.hollow_camp"));
    const u32 walker_scene = Generate_MiniMD5("entities.walker");
    const Actor_Def* def = Level().entity_defs->Find_Definition(Generate_MiniMD5("entities.walker"));
    ASSERT_NE(nullptr, def);
    ASSERT_GT(def->pool_count, 0) << "the sample world pools its commonest enemy";

    // The level's preload filled the game's pool for this level with the walker's figures.
    Proto_Pool* pool = m_game->Get_Proto_Pool();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(pool, Level().proto_pool);
    const std::vector<Proto_Pool_Entry>* entries = pool->Get_Entries(walker_scene);
    ASSERT_NE(nullptr, entries);
    ASSERT_EQ(static_cast<std::size_t>(def->pool_count), entries->size());

    // Each walker of the camp shows a pooled figure; an enemy of another kind makes its own.
    for (const char* other : {"entities.shooter", "entities.shooter_light"}) {
        std::vector<Actor_Enemy*> shooters = Enemies(other);
        ASSERT_EQ(1u, shooters.size()) << other;
        ASSERT_NE(nullptr, shooters[0]->Get_Proto());
        EXPECT_TRUE(shooters[0]->Get_Proto()->Has_Proto()) << other;
        EXPECT_EQ(Proto_Pool::no_serial, shooters[0]->Get_Proto()->Get_Pool_Serial()) << other;
    }
    std::vector<Actor_Enemy*> walkers = Enemies("entities.walker");
    ASSERT_EQ(2u, walkers.size());
    u32 in_use = 0;
    for (const Proto_Pool_Entry& entry : *entries)
        in_use += entry.m_in_use;
    EXPECT_EQ(2u, in_use);
    for (Actor_Enemy* walker : walkers) {
        Protoscene_Helper* figure = walker->Get_Proto();
        ASSERT_NE(nullptr, figure);
        EXPECT_TRUE(figure->Has_Proto());
        EXPECT_NE(Proto_Pool::no_serial, figure->Get_Pool_Serial());
        EXPECT_EQ(nullptr, figure->Get_Collision_Object()) << "an enemy's figure is no solid body";
        EXPECT_EQ(1, m_log->Count("ASSIGNED proto: " + std::to_string(figure->Get_Pool_Serial())));
    }
    EXPECT_EQ(0, m_log->Count("Ran out of pooled protos"));

    // The first walker falls and leaves the level: its figure goes back, hidden.
    Actor_Enemy* fallen = walkers[0];
    const u32 fallen_id = fallen->Get_Obj_Id();
    Ref_Ptr<Protoscene_Helper> figure(fallen->Get_Proto());
    const u32 serial = figure->Get_Pool_Serial();
    fallen->Kill();
    ASSERT_TRUE(Run_Until([&] { return Entities().Get_Entity(fallen_id) == nullptr; }));
    EXPECT_EQ(1, m_log->Count("RELEASED proto: " + std::to_string(serial)));
    EXPECT_EQ(Proto_Pool::no_serial, figure->Get_Pool_Serial());
    EXPECT_FALSE(figure->Is_Visible());

    // A walker that comes later takes that figure again, with the next serial.
    const u32 highest = std::max(serial, walkers[1]->Get_Proto()->Get_Pool_Serial());
    Entity_Base* next = Entities().Create_Entity(Generate_MiniMD5("entities.walker"), {4.0f, -6.0f}, 0.0f, 0xFFFF);
    ASSERT_NE(nullptr, next);
    const u32 next_id = next->Get_Obj_Id();
    ASSERT_TRUE(Run_Until([&] {
        Entity_Base* made = Entities().Get_Entity(next_id);
        return made != nullptr && made->Is_Initialized();
    }));
    EXPECT_EQ(figure.Get(), Entities().Get_Entity(next_id)->Get_Proto()) << "the fallen walker's figure, reused";
    EXPECT_EQ(highest + 1, figure->Get_Pool_Serial());
    EXPECT_EQ(1, m_log->Count("ASSIGNED proto: " + std::to_string(highest + 1)));
    EXPECT_EQ(0, m_log->Count("Ran out of pooled protos"));

    // The effects the definitions list are ready in front of the gameplay layer.
    EXPECT_FALSE(Level().entity_defs->Get_Particles().Is_Empty());
    for (const u32 effect : Level().entity_defs->Get_Particles())
        EXPECT_TRUE(Level().particles->Get_Effect(Level().particles->Get_Gameplay_Layer(), effect, 10)) << effect;

    // The level goes with its pool; the walkers gave their figures back first.
    const int released = m_log->Count("RELEASED proto: ");
    m_game.Reset();
    EXPECT_EQ(released + 2, m_log->Count("RELEASED proto: "));
}

TEST_F(World_Pool_Test, The_Spiders_Beam_Lens_Looks_At_The_Nearest_Player_While_The_Spider_Lives)
{
    ASSERT_TRUE(Start_In("levels.spider_arena"));
    std::vector<Actor_Enemy*> spiders = Enemies("entities.spider");
    ASSERT_EQ(1u, spiders.size());
    auto* spider = dynamic_cast<Boss_Spider*>(spiders[0]);
    ASSERT_NE(nullptr, spider);
    Attached_Obj* head = nullptr;
    Attached_Obj* lens = nullptr;
    for (u32 i = 0; i < spider->Get_Attached_Count(); ++i) {
        Attached_Obj* object = spider->Get_Attached_Obj(i);
        if (object->Get_Def().name == Boss_Spider::head_name)
            head = object;
        if (object->Get_Def().name == Boss_Spider::eye_beam_bone)
            lens = object;
    }
    ASSERT_NE(nullptr, head);
    ASSERT_NE(nullptr, lens) << "the spider carries its eye beam's lens";
    ASSERT_NE(nullptr, lens->Get_Proto());
    ASSERT_TRUE(lens->Get_Proto()->Has_Proto());

    // Wherever the player stands, the lens sits on the eye and its z axis runs from the eye towards
    // the player (and out of the picture): the frame the spider aims its beam with.
    for (const float x : {-6.0f, 4.0f}) {
        SCOPED_TRACE(x);
        Player().Teleport({spider->Get_Position().x + x, Player().Get_Position().y}, true);
        for (int i = 0; i < 3; ++i)
            Run_Frame();
        const Mtx44 placed = lens->Get_Proto()->Get_Root_Transform();
        const Vec3 eye = [&] {
            const Protoscene_Helper& face = *head->Get_Proto();
            const Mtx44 world = face.Get_Bone_Matrix(face.Find_Bone_Index(Boss_Spider::eyeball_bone)) *
                                face.Get_Root_Transform();
            return Vec3{world.m[12], world.m[13], world.m[14]};
        }();
        EXPECT_NEAR(eye.x, placed.m[12], 1e-3f);
        EXPECT_NEAR(eye.y, placed.m[13], 1e-3f);
        EXPECT_NEAR(eye.z, placed.m[14], 1e-3f);
        const Vec2 to_player = {Player().Get_Position().x - eye.x, Player().Get_Position().y - eye.y};
        const float cross = placed.m[8] * to_player.y - placed.m[9] * to_player.x;
        const float along = placed.m[8] * to_player.x + placed.m[9] * to_player.y;
        EXPECT_NEAR(0.0f, cross, 1e-3f * std::hypot(to_player.x, to_player.y));
        EXPECT_GT(along, 0.0f) << "towards the player";
        EXPECT_LT(placed.m[10], 0.0f) << "out of the picture, towards the viewer";
        // The spider's own transform of the lens is the one it is placed by.
        Mtx44 supplied;
        ASSERT_TRUE(spider->Get_Attached_Transform(*lens, supplied));
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(supplied.m[k], lens->Get_World_Transform().m[k], 1e-4f) << k;
    }

    // The head is no beam: it keeps to its bone.
    Mtx44 ignored;
    EXPECT_FALSE(spider->Get_Attached_Transform(*head, ignored));

    // Beaten, the spider aims nothing: the lens keeps to the head bone as any attached object.
    spider->Set_Health(0.0f);
    for (int i = 0; i < 3; ++i)
        Run_Frame();
    EXPECT_FALSE(spider->Get_Attached_Transform(*lens, ignored));
    const Mtx44 rested = lens->Get_Proto()->Get_Root_Transform();
    const Vec3 bone = Bone_At(*spider->Get_Proto(), "head");
    EXPECT_NEAR(bone.x, rested.m[12], 1e-3f);
    EXPECT_NEAR(bone.y, rested.m[13], 1e-3f);
}

TEST_F(World_Pool_Test, A_Walkers_Swing_And_Blow_Sound_Where_Its_Arm_Is)
{
    ASSERT_TRUE(Start_In("levels.hollow_camp"));
    std::vector<Actor_Enemy*> walkers = Enemies("entities.walker");
    ASSERT_FALSE(walkers.empty());
    Actor_Enemy* walker = walkers[0];
    // The player steps up beside the walker, which turns and strikes.
    ASSERT_TRUE(Run_Until([&] {
        if (std::fabs(Player().Get_Position().x - walker->Get_Position().x) > 1.0f)
            Player().Teleport({walker->Get_Position().x - 1.0f, walker->Get_Position().y}, true);
        return !Sounding("enemy_walker_swing_loop").empty();
    })) << "the walker never swung";
    // The swing's loop follows the arm each frame: after the frame, it is where the arm was.
    const Vec3 arm_before = Bone_At(*walker->Get_Proto(), "arm");
    Run_Frame();
    std::vector<FMOD_VECTOR> swing = Sounding("enemy_walker_swing_loop");
    ASSERT_EQ(1u, swing.size());
    EXPECT_NEAR(arm_before.x, swing[0].x, 0.02f);
    EXPECT_NEAR(arm_before.y, swing[0].y, 0.02f);
    EXPECT_GT(std::fabs(swing[0].y - walker->Get_Position().y), 0.5f) << "at the arm, not the body";

    // The blow lands where the arm is as it strikes.
    Vec3 arm_at_blow = arm_before;
    ASSERT_TRUE(Run_Until(
        [&] {
            if (!Sounding("enemy_walker_strike").empty())
                return true;
            arm_at_blow = Bone_At(*walker->Get_Proto(), "arm");
            return false;
        },
        120));
    const std::vector<FMOD_VECTOR> blow = Sounding("enemy_walker_strike");
    ASSERT_EQ(1u, blow.size());
    EXPECT_NEAR(arm_at_blow.x, blow[0].x, 0.02f);
    EXPECT_NEAR(arm_at_blow.y, blow[0].y, 0.02f);
    EXPECT_GT(std::fabs(blow[0].y - walker->Get_Position().y), 0.5f) << "at the arm, not the body";

    // The strike over, the swing stops.
    ASSERT_TRUE(Run_Until([&] { return Sounding("enemy_walker_swing_loop").empty(); }, 120));
    EXPECT_EQ(0u, walker->Get_Sfx_Loop_Count());
}

TEST_F(World_Pool_Test, An_Enemy_Taking_Over_From_An_Enemy_Takes_Its_Path_Speed_Way_Event_And_Flow)
{
    ASSERT_TRUE(Start_In("levels.hollow_camp"));
    std::vector<Actor_Enemy*> walkers = Enemies("entities.walker");
    ASSERT_EQ(2u, walkers.size());
    Actor_Enemy& parent = *walkers[0];
    // The parent came from a spawner that marks what it makes as event-triggered.
    Entity_Generator spawner(Attached_Obj::first_spawner_id - 1, parent.Get_Position(), 0.0f);
    spawner.Set_Attribute(Generate_MiniMD5("entity_event_triggered"), Lua_Attribute_Value::Bool(true));
    parent.Inherit_From(&spawner);
    ASSERT_TRUE(parent.Get_Event_Triggered());
    Obj_Mover& path = parent.Get_Path_Mover();
    path.Add_Point({1.0f, -6.0f}, 1.0f, -1);
    path.Add_Point({5.0f, -6.0f}, 1.0f, -1);
    parent.Set_Rotation(0.25f);
    float* parent_dir = static_cast<float*>(parent.Get_Accessor().Find(Generate_MiniMD5("move_dir"))->m_address);

    struct Case {
        float parent_dir;
        s32 parent_flow;
        float child_dir;
        s32 child_flow;
    };
    // The way by the parent's sign; the flow the parent's, or the child's own when the parent's is
    // undefined (the walker's own is light).
    const Case cases[] = {{-3.0f, -1, -1.0f, -1}, {0.0f, 0, 0.0f, 0}, {2.5f, 4, 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent_dir);
        *parent_dir = c.parent_dir;
        parent.Set_Flow_Align_Raw(c.parent_flow);
        Entity_Base* made = Entities().Create_Entity(Generate_MiniMD5("entities.walker"), {9.0f, -6.0f}, 0.0f, 0xFFFF);
        auto* child = dynamic_cast<Actor_Enemy*>(made);
        ASSERT_NE(nullptr, child);
        child->Inherit_From(&parent);
        EXPECT_TRUE(child->Is_Spawned_By_Parent());
        EXPECT_FALSE(child->Is_Spawned_By_Generator());
        EXPECT_TRUE(child->Get_Event_Triggered());
        EXPECT_EQ(2u, child->Get_Path_Mover().Data().num_points) << "the parent's path";
        EXPECT_EQ(5.0f, child->Get_Path_Mover().Point(1).position.x);
        EXPECT_EQ(parent.Get_Def().move_speed, child->Get_Path_Mover().Point(0).speed) << "the parent's speed";
        EXPECT_EQ(0.25f, child->Get_Rotation());
        EXPECT_EQ(c.child_dir,
                  *static_cast<float*>(child->Get_Accessor().Find(Generate_MiniMD5("move_dir"))->m_address));
        EXPECT_EQ(c.child_flow, child->Get_Flow_Align());
        child->Kill();
    }
}
