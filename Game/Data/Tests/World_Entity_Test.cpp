// The built data's entities run in-process over the first level's collision: the level's
// locator-export script places a generator, which releases the drifter of the entity definitions,
// and the drifter crawls along the solid surfaces, up over the red block and on, step by step, the
// same way every run. The trial's wardens pace, swap their flow, stun, burst and fall.
#include "Built_World_Test.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Events/Event_Manager.h"
#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Actor_Definition.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Bosses/Boss_Chaos.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Challenge_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Door_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Platform_Normal.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Entity_Kinds.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/World_Topology.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/World/Viewport_Checker.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "Streaming/Streaming_Database.h"
#include "System/Game_Resources.h"
#include "System/Input/Controller.h"
#include "System/Master_Stream_Container.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;

namespace {

constexpr float Step = 1.0f / 60;
// The game resource that names the resource script of the game-wide resources.
constexpr u32 World_Resource_Script = 1;

// The game-wide scripts of the built "stream.dat" loaded, as at boot; entities find their scenes in
// it and place them in a level of their own.
class World_Entity_Test : public Built_World_Test {
protected:
    // The entity side of a level (the first level's unless told), as the game builds it.
    void Open_Level(const std::string& level = "levels.meadow_gate") { Built_World_Test::Open_Level(level); }
    // A player standing at x on the ground, and the barrages the enemies fire, with the world's
    // barrage definitions: what an enemy needs to see a target and shoot at it.
    void Add_Player_And_Bullets(float x)
    {
        Add_Bullets();
        Add_Players_At({x, -6.0f});
    }

    // One gameplay step of the collision world and the entities, the screen test last, as in the
    // game: the window is what the start camera sees of the gameplay layer.
    void Step_Level(const View_Box& view = View_Box{-13.0f, -7.5f, 13.0f, 7.5f})
    {
        m_events->Dispatch(Step);
        m_collision->Step(Step);
        m_collision->Report_Overlaps();
        m_entities->Update(Step);
        if (m_bullets)
            m_bullets->Update(Step);
        m_view.Update(view, nullptr);
    }

    // The one enemy of the definition in the level, or null.
    Actor_Enemy* Only_Enemy(const char* definition)
    {
        Entity_Base* found[Entity_Manager::max_entities];
        u32 count = 0;
        m_entities->Collect_By_Type(entity_type_enemy, found, count);
        Actor_Enemy* only = nullptr;
        for (u32 i = 0; i < count; ++i)
            if (auto* enemy = dynamic_cast<Actor_Enemy*>(found[i]);
                enemy != nullptr && enemy->Is_Alive() && enemy->Get_Definition_Id() == Generate_MiniMD5(definition)) {
                EXPECT_EQ(nullptr, only) << "more than one " << definition;
                only = enemy;
            }
        return only;
    }

    Entity_Generator* Only_Generator()
    {
        Entity_Base* found[Entity_Manager::max_entities];
        u32 count = 0;
        m_entities->Collect_By_Type(entity_type_generator, found, count);
        EXPECT_EQ(1u, count);
        return count == 1 ? dynamic_cast<Entity_Generator*>(found[0]) : nullptr;
    }

    // The drifter's position after each of steps steps (from the level's start), or none when
    // the generator released no drifter.
    std::vector<Vec2> Drifter_Track(int steps)
    {
        std::vector<Vec2> track;
        Entity_Generator* generator = Only_Generator();
        if (generator == nullptr)
            return track;
        for (int i = 0; i < steps; ++i) {
            Step_Level();
            if (generator->Get_Active_Entities().Is_Empty())
                continue;
            Entity_Base* drifter = m_entities->Get_Entity(generator->Get_Active_Entities()[0]);
            if (drifter == nullptr || !drifter->Is_Initialized())
                continue;
            track.push_back(drifter->Get_Position());
        }
        return track;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
};

} // namespace

TEST_F(World_Entity_Test, The_Trials_Ground_On_Nested_Nodes_Lies_Where_Its_Picture_Is_Drawn)
{
    // The trial's meshes sit on a child and a grandchild node: each must land by every parent's
    // matrix, on the arena's drawn ground line (y = -6), ledges (y = -4) and west wall.
    Open_Collision("levels.quarry_trial");
    struct Case {
        const char* what;
        JQZ_ORVO::Vec2 from, to, hit;
    };
    const Case cases[] = {
        {"ground in the middle", {0.0f, 10.0f}, {0.0f, -40.0f}, {0.0f, -6.0f}},
        {"ground past the east end", {46.0f, 10.0f}, {46.0f, -40.0f}, {46.0f, -6.0f}},
        {"west ledge", {-19.0f, 10.0f}, {-19.0f, -40.0f}, {-19.0f, -4.0f}},
        {"east ledge", {19.0f, 10.0f}, {19.0f, -40.0f}, {19.0f, -4.0f}},
        {"west wall from the east", {-30.0f, 5.0f}, {-45.0f, 5.0f}, {-38.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        const Ray_Hit hit = m_collision->Ray_Cast(c.from, c.to);
        ASSERT_TRUE(hit.hit) << c.what;
        EXPECT_NEAR(c.hit.x, hit.point.x, 0.01f) << c.what;
        EXPECT_NEAR(c.hit.y, hit.point.y, 0.01f) << c.what;
    }
    JQZ_ORVO::AA_Box_2D box{};
    ASSERT_TRUE(m_collision->Get_Level_Box(box));
    EXPECT_FLOAT_EQ(-30.0f, box.min_y) << "the ground's underside";
}

TEST_F(World_Entity_Test, The_First_Levels_Generator_Releases_One_Drifter_At_Its_Place)
{
    Open_Level();
    ASSERT_TRUE(m_definitions->Has_Definition(Generate_MiniMD5("entities.drifter")));
    // Its body and its bite hurt a player who touches them.
    const Actor_Def* def = m_definitions->Find_Definition(Generate_MiniMD5("entities.drifter"));
    ASSERT_NE(nullptr, def);
    ASSERT_EQ(2u, def->collisions.Size());
    for (u32 i = 0; i < def->collisions.Size(); ++i)
        EXPECT_EQ(1.0f, def->collisions[i].damage) << "shape " << i;
    Entity_Generator* generator = Only_Generator();
    ASSERT_NE(nullptr, generator);
    EXPECT_EQ(-2.0f, generator->Get_Position().x);
    EXPECT_EQ(-6.0f, generator->Get_Position().y);
    for (int i = 0; i < 10; ++i)
        Step_Level();
    ASSERT_EQ(1u, generator->Get_Active_Entities().Size());
    auto* drifter = dynamic_cast<Actor_Enemy*>(m_entities->Get_Entity(generator->Get_Active_Entities()[0]));
    ASSERT_NE(nullptr, drifter);
    EXPECT_EQ(Generate_MiniMD5("entities.drifter"), drifter->Get_Definition_Id());
    EXPECT_TRUE(drifter->Is_Initialized());
    EXPECT_TRUE(drifter->Is_On_Screen());
    ASSERT_TRUE(drifter->Has_Proto());
    // Its scene is no solid body: it would stand in the way of its own crawl.
    EXPECT_EQ(nullptr, drifter->Get_Proto()->Get_Collision_Object());
    EXPECT_EQ(behavior_move_surface, drifter->Get_Behavior());
    EXPECT_EQ(move_mode_hugger, drifter->Get_Move_Mode());
    // One at a time: however long the level runs, the generator keeps to its one drifter.
    for (int i = 0; i < 600; ++i)
        Step_Level();
    EXPECT_EQ(1u, generator->Get_Active_Entities().Size());
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// Every enemy the story's levels place hurts a player who touches it: its body with the actor's
// damage, a walker's arm too while it strikes. None is a harmless block to lean on.
TEST_F(World_Entity_Test, The_Story_Enemies_Hurt_A_Player_Who_Touches_Them)
{
    Open_Level();
    struct Kind {
        const char* name;
        u32 shapes;
    };
    const Kind kinds[] = {
        {"entities.drifter", 2}, {"entities.walker", 2}, {"entities.shooter", 1}, {"entities.shooter_light", 1},
        {"entities.bulwark", 2}, {"entities.burster", 2}, {"entities.stalker", 2}, {"entities.pacer", 2},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Actor_Def* def = m_definitions->Find_Definition(Generate_MiniMD5(kind.name));
        ASSERT_NE(nullptr, def);
        ASSERT_EQ(kind.shapes, def->collisions.Size());
        EXPECT_LT(0.0f, def->damage);
        for (u32 i = 0; i < def->collisions.Size(); ++i)
            EXPECT_EQ(def->damage, def->collisions[i].damage) << "shape " << i;
    }
}

// A standing player's sword sweeps a band from 1.0 to 2.0 above its feet (its ground blow's box):
// every enemy kind the world places has a body that reaches well into that band, so that a plain
// blow in front of it lands instead of passing over its head.
TEST_F(World_Entity_Test, A_Standing_Sword_Blow_Reaches_Every_Enemys_Body)
{
    Open_Level();
    constexpr float Blow_Bottom = 1.0f;
    constexpr float Overlap = 0.1f;
    for (const char* kind : {"entities.drifter", "entities.walker", "entities.shooter", "entities.shooter_light",
                             "entities.pacer", "entities.stalker", "entities.turncoat", "entities.bulwark",
                             "entities.burster", "entities.warder"}) {
        SCOPED_TRACE(kind);
        const Actor_Def* def = m_definitions->Find_Definition(Generate_MiniMD5(kind));
        ASSERT_NE(nullptr, def);
        float top = 0.0f;
        for (u32 i = 0; i < def->collisions.Size(); ++i) {
            const Collision_Info& shape = def->collisions[i];
            if (!shape.is_attack && !shape.is_explosion && !shape.is_shield && shape.bone_id == 0)
                top = std::max(top, shape.offset.y + shape.size.y);
        }
        EXPECT_LT(Blow_Bottom + Overlap, top) << "its body's top above its feet";
    }
}

TEST_F(World_Entity_Test, The_Drifter_Crawls_Over_The_Red_Block_The_Same_Way_Every_Run)
{
    // Thirteen seconds at 1.5 a second: 2 along the ground to the block, up its 4-high side, over
    // its 4-wide top, down and on along the ground.
    constexpr int Steps = 800;
    Open_Level();
    const std::vector<Vec2> track = Drifter_Track(Steps);
    Close_Level();
    ASSERT_GT(track.size(), static_cast<size_t>(Steps - 10));
    EXPECT_NEAR(-2.0f, track[0].x, 0.05f) << "released at the generator";

    // Where it went, in order: the ground right of the block, the block's right side, its top,
    // its left side, the ground left of it. The block spans x -8 to -4, y -6 to -2.
    enum Stretch { ground_east, side_east, top, side_west, ground_west };
    auto stretch_of = [](const Vec2& p) {
        if (p.y < -5.9f)
            return p.x > -6.0f ? ground_east : ground_west;
        if (p.y > -2.1f)
            return top;
        return p.x > -6.0f ? side_east : side_west;
    };
    std::vector<Stretch> visited;
    for (size_t i = 0; i < track.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << " at (" << track[i].x << ", " << track[i].y << ")");
        // On the surface: never inside the block or the ground, never far from them.
        const Vec2& p = track[i];
        EXPECT_FALSE(p.x > -7.95f && p.x < -4.05f && p.y < -2.05f) << "inside the block";
        EXPECT_GE(p.y, -6.05f) << "inside the ground";
        EXPECT_TRUE(p.y < -5.9f || (p.x > -8.1f && p.x < -3.9f && p.y < -1.9f)) << "off the surface";
        if (i > 0) {
            const float dx = p.x - track[i - 1].x, dy = p.y - track[i - 1].y;
            // A crawl's step, or the few hundredths a corner adds as it turns.
            EXPECT_LE(std::sqrt(dx * dx + dy * dy), 1.5f * Step + 0.05f) << "a jump";
        }
        const Stretch now = stretch_of(p);
        if (visited.empty() || visited.back() != now)
            visited.push_back(now);
    }
    EXPECT_EQ(std::vector<Stretch>({ground_east, side_east, top, side_west, ground_west}), visited);
    EXPECT_LT(track.back().x, -9.0f);

    // A second run of the same level goes through the very same positions.
    Open_Level();
    const std::vector<Vec2> again = Drifter_Track(Steps);
    ASSERT_EQ(track.size(), again.size());
    for (size_t i : {size_t{0}, size_t{60}, size_t{300}, size_t{600}, track.size() - 1}) {
        EXPECT_EQ(track[i].x, again[i].x) << "step " << i;
        EXPECT_EQ(track[i].y, again[i].y) << "step " << i;
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Entity_Test, The_Drifter_Dies_On_The_Spikes_West_Of_The_Block_And_The_Next_One_Comes)
{
    // The spikes span x -17 to -15 on the ground; the drifter crawls into them some fourteen seconds in.
    Open_Level();
    Entity_Generator* generator = Only_Generator();
    ASSERT_NE(nullptr, generator);
    for (int i = 0; i < 10; ++i)
        Step_Level();
    ASSERT_EQ(1u, generator->Get_Active_Entities().Size());
    const u32 first_id = generator->Get_Active_Entities()[0];
    Vec2 last{0.0f, 0.0f};
    bool died = false;
    for (int i = 0; i < 1200 && !died; ++i) {
        Step_Level();
        auto* first = dynamic_cast<Actor_Enemy*>(m_entities->Get_Entity(first_id));
        ASSERT_NE(nullptr, first);
        died = first->m_is_dead;
        if (!died)
            last = first->Get_Position();
    }
    ASSERT_TRUE(died) << "last seen at (" << last.x << ", " << last.y << ")";
    EXPECT_NEAR(-14.4f, last.x, 0.2f) << "its box's west edge at the spikes";
    for (int i = 0; i < 120; ++i)
        Step_Level();
    ASSERT_EQ(1u, generator->Get_Active_Entities().Size());
    EXPECT_NE(first_id, generator->Get_Active_Entities()[0]) << "a new drifter";
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Entity_Test, A_Hit_Flashes_The_Drifter_Red_And_Its_Death_Fades_It_Out)
{
    Open_Level();
    Entity_Generator* generator = Only_Generator();
    ASSERT_NE(nullptr, generator);
    for (int i = 0; i < 10; ++i)
        Step_Level();
    ASSERT_EQ(1u, generator->Get_Active_Entities().Size());
    auto* drifter = dynamic_cast<Actor_Enemy*>(m_entities->Get_Entity(generator->Get_Active_Entities()[0]));
    ASSERT_NE(nullptr, drifter);
    ASSERT_TRUE(drifter->Has_Proto());
    const Proto_Mesh_Set& meshes = drifter->Get_Proto()->Get_Mesh_Data();
    ASSERT_GT(meshes.Get_Count(), 0u);
    const Proto_Mesh_Entry& mesh = meshes.Get_Entry(0);

    Damage_Info hit{};
    hit.m_damage = 1.0f;
    hit.m_reserved_id = -1;
    hit.m_attacker_id = 0;
    hit.m_attack_dir = 1.0f;
    hit.m_attack_type = 1;
    hit.m_damage_type = 8;
    hit.m_flow_align = 3;
    drifter->Receive_Damage(hit);
    ASSERT_TRUE(drifter->Is_Alive());
    drifter->Update_Graphics(Step);
    EXPECT_GT(mesh.m_applied_add[0], 0.5f) << "red";
    EXPECT_EQ(0.0f, mesh.m_applied_add[1]);
    EXPECT_EQ(0.0f, mesh.m_applied_add[2]);
    EXPECT_LT(mesh.m_applied_multiply[0], 1.0f) << "the body darkened under the glow";
    for (int i = 0; i < 30; ++i)
        drifter->Update_Graphics(Step);
    EXPECT_EQ(0.0f, mesh.m_applied_add[0]) << "the flash is over";
    EXPECT_EQ(1.0f, mesh.m_applied_multiply[0]);

    // The second hit kills: the body fades toward a fifth of its opacity, then the drifter leaves.
    drifter->Receive_Damage(hit);
    ASSERT_TRUE(drifter->Is_Death_Fading());
    float alpha = 1.0f;
    for (int steps = 0; steps < 200 && drifter->Is_Alive(); ++steps) {
        drifter->Update(Step);
        if (drifter->Is_Alive()) {
            EXPECT_LE(mesh.m_applied_multiply[3], alpha) << "step " << steps;
            alpha = mesh.m_applied_multiply[3];
        }
    }
    EXPECT_FALSE(drifter->Is_Alive());
    EXPECT_NEAR(0.2f, alpha, 0.02f);
}

// A sound tied to a bone plays at the bone's joint: the walker's head sits about 1.25 above its
// feet. Bone 0 and a bone its skeleton lacks leave the sound at the body.
TEST_F(World_Entity_Test, A_Sound_Tied_To_The_Walkers_Head_Plays_There)
{
    Open_Level("levels.quarry_steps");
    Actor_Enemy* walker = Only_Enemy("entities.walker");
    ASSERT_NE(nullptr, walker);
    for (int i = 0; i < 10; ++i) {
        Step_Level();
        m_scene_level->Update(Step);
    }
    const Vec2 feet = walker->Get_Position();
    const Vec2 head = walker->Sound_Position(Generate_MiniMD5("head"));
    EXPECT_NEAR(feet.x, head.x, 0.1f);
    EXPECT_NEAR(feet.y + 1.25f, head.y, 0.1f);
    for (u32 none : {0u, Generate_MiniMD5("jaw")}) {
        const Vec2 at = walker->Sound_Position(none);
        EXPECT_EQ(feet.x, at.x) << none;
        EXPECT_EQ(feet.y, at.y) << none;
    }
}

TEST_F(World_Entity_Test, The_Quarry_Walker_Turns_Round_With_Its_Figure_And_Walks_On)
{
    Open_Level("levels.quarry_steps");
    Actor_Enemy* walker = nullptr;
    for (u32 i = 0; i < m_entities->Get_Entities_Count() && walker == nullptr; ++i) {
        auto* enemy = dynamic_cast<Actor_Enemy*>(m_entities->Get_Slot(i));
        if (enemy != nullptr && enemy->Get_Definition_Id() == Generate_MiniMD5("entities.walker"))
            walker = enemy;
    }
    ASSERT_NE(nullptr, walker);
    // Its figure's animations run with the scene graph, as in the game.
    auto step = [&] {
        Step_Level();
        m_scene_level->Update(Step);
    };
    step();
    ASSERT_TRUE(walker->Has_Anim_Script()) << "the figure has its script";
    const JQZ_ORVO::s32 first_facing = walker->Get_Facing_Dir();
    bool turned = false;
    int i = 0;
    for (; i < 1200 && !turned; ++i) {
        step();
        turned = walker->Get_Facing_Dir() != first_facing;
    }
    ASSERT_TRUE(turned) << "at (" << walker->Get_Position().x << ", " << walker->Get_Position().y << ")";
    EXPECT_TRUE(walker->m_changing_dir) << "it waits for its figure to turn";
    const float x = walker->Get_Position().x;
    for (int j = 0; j < 30; ++j)
        step();
    EXPECT_FALSE(walker->m_changing_dir) << "the figure's turn is over";
    for (int j = 0; j < 60; ++j)
        step();
    EXPECT_GT((walker->Get_Position().x - x) * static_cast<float>(walker->Get_Facing_Dir()), 0.5f) << "walking on";
    EXPECT_FALSE(m_log->Contains("unusual delay"));

    // Killed, it falls over while its body fades; its figure's fall raises the event that fades it.
    Damage_Info hit{};
    hit.m_damage = 100.0f;
    hit.m_reserved_id = -1;
    hit.m_attacker_id = 0;
    hit.m_attack_dir = 1.0f;
    hit.m_attack_type = 1;
    hit.m_damage_type = 8;
    hit.m_flow_align = 3;
    walker->Receive_Damage(hit);
    ASSERT_TRUE(walker->Is_Death_Fading());
    bool fade_event = false;
    for (int j = 0; j < 180 && walker->Is_Alive(); ++j) {
        step();
        fade_event = fade_event || walker->Has_Anim_Event(0x11822163u);
    }
    EXPECT_TRUE(fade_event);
    EXPECT_FALSE(walker->Is_Alive());
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The hollow camp's spawner run places every object and enemy of the level where its data puts
// them, of the kind it asks for, with no error on the way: the gates, the teleporter, the
// checkpoint, the upgrade shrine and its sign, the pickups, the walkers, the shooters and the pacer.
TEST_F(World_Entity_Test, The_Hollow_Camp_Places_Its_Objects_And_Enemies)
{
    Open_Level("levels.hollow_camp");
    for (int i = 0; i < 5; ++i)
        Step_Level();
    struct Placed {
        const char* name; // the item id of an object, the definition of an enemy
        JQZ_ORVO::s32 obj_type; // -1: an enemy
        float x;
    };
    const Placed placed[] = {
        {"portal_west", 15, -36.0f},          {"portal_east", 15, 38.0f},
        {"hollow_camp_teleporter", 7, -26.0f}, {"hollow_camp_checkpoint", 6, 2.0f},
        {"hollow_camp_upgrade", 42, 25.0f},    {"hollow_camp_coin_1", 18, -22.0f},
        {"hollow_camp_meta", 18, 14.0f},       {"hollow_camp_health", 18, 18.0f},
        {"entities.walker", -1, -6.0f},        {"entities.shooter", -1, 9.0f},
        {"entities.walker", -1, 20.0f},        {"entities.shooter_light", -1, -8.0f},
        {"entities.pacer", -1, 27.0f},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(p.x));
        const u32 id = Generate_MiniMD5(p.name);
        const Entity_Base* found = nullptr;
        for (u32 i = 0; i < m_entities->Get_Entities_Count() && found == nullptr; ++i) {
            const Entity_Base* entity = m_entities->Get_Slot(i);
            if (entity == nullptr || std::fabs(entity->Get_Position().x - p.x) > 1.0f)
                continue;
            const auto* enemy = dynamic_cast<const Actor_Enemy*>(entity);
            const bool match = p.obj_type < 0 ? enemy != nullptr && enemy->Get_Definition_Id() == id
                                              : entity->Get_Obj_Type() == p.obj_type && entity->Get_Item_Id() == id;
            if (match)
                found = entity;
        }
        EXPECT_NE(nullptr, found);
    }
    // The sign above the shrine.
    Entity_Base* signs[Entity_Manager::max_entities];
    u32 sign_count = 0;
    m_entities->Collect_By_Type(27, signs, sign_count);
    ASSERT_LT(0u, sign_count);
    EXPECT_NEAR(25.0f, signs[0]->Get_Position().x, 0.01f);
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// A blow of a player's kind of attack that counts against any flow.
Damage_Info Blow(float damage, JQZ_ORVO::s32 attack_type, JQZ_ORVO::s32 shape = 0)
{
    Damage_Info hit{};
    hit.m_damage = damage;
    hit.m_reserved_id = -1;
    hit.m_attacker_id = 0;
    hit.m_attack_dir = 1.0f;
    hit.m_attack_type = attack_type;
    hit.m_damage_type = 8;
    hit.m_col_obj_id = shape;
    hit.m_flow_align = 3;
    return hit;
}

TEST_F(World_Entity_Test, Every_Trial_Room_Has_An_Entrance_In_The_World_That_Unlocks_Its_Menu_Line)
{
    // A trial shows in the co-op trials menu only once its entrance was entered: a room without one
    // in the story's levels can never be played. The quarry's entrance stands in the quarry steps,
    // the four others at the meadow's west end.
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    std::set<JQZ_ORVO::s32> unlocked;
    for (const char* level : {"levels.meadow_gate", "levels.quarry_steps"}) {
        SCOPED_TRACE(level);
        Open_Level(level);
        Entity_Base* found[Entity_Manager::max_entities];
        JQZ_ORVO::u32 count = 0;
        m_entities->Collect_By_Type(Challenge_Teleporter::type_id, found, count);
        ASSERT_GT(count, 0u);
        for (JQZ_ORVO::u32 i = 0; i < count; ++i) {
            const JQZ_ORVO::u32 room = static_cast<Challenge_Teleporter*>(found[i])->Get_Level_Id();
            EXPECT_TRUE(topology->Is_Coop_Room(room)) << "an entrance into no trial";
            const JQZ_ORVO::s32 bit = Challenge_Teleporter::Challenge_Number(topology.Get(), room);
            EXPECT_EQ(32 + topology->Get_Coop_Room_Index(room), bit) << "the menu's line of its slot";
            EXPECT_TRUE(unlocked.insert(bit).second) << "two entrances into one trial";
        }
        Close_Level();
    }
    EXPECT_EQ((std::set<JQZ_ORVO::s32>{32, 33, 34, 35, 36}), unlocked);
}

TEST_F(World_Entity_Test, The_Trials_Wardens_Pace_Swap_Stun_Burst_And_Fall)
{
    // The whole trial is on screen: every warden runs.
    const View_Box everything{-40.0f, -10.0f, 40.0f, 10.0f};
    Open_Level("levels.quarry_trial");
    for (int i = 0; i < 5; ++i)
        Step_Level(everything);
    Actor_Enemy* pacer = Only_Enemy("entities.pacer");
    Actor_Enemy* stalker = Only_Enemy("entities.stalker");
    Actor_Enemy* turncoat = Only_Enemy("entities.turncoat");
    Actor_Enemy* bulwark = Only_Enemy("entities.bulwark");
    Actor_Enemy* burster = Only_Enemy("entities.burster");
    Actor_Enemy* warder = Only_Enemy("entities.warder");
    for (Actor_Enemy* warden : {pacer, stalker, turncoat, bulwark, burster, warder}) {
        ASSERT_NE(nullptr, warden);
        EXPECT_TRUE(warden->Has_Proto()) << "its figure";
    }
    EXPECT_EQ(2u, pacer->Get_Path_Mover().Data().num_points) << "the level gave it its path";
    EXPECT_EQ(move_mode_pattern, pacer->Get_Move_Mode());
    const JQZ_ORVO::s32 first_flow = turncoat->Get_Flow_Align();
    const float pacer_x = pacer->Get_Position().x;
    for (int i = 0; i < 90; ++i)
        Step_Level(everything);
    // The pacer walks its path east, looking where it goes.
    EXPECT_GT(pacer->Get_Position().x, pacer_x + 1.0f);
    EXPECT_EQ(1, pacer->Get_Facing_Dir());
    for (int i = 0; i < 150; ++i)
        Step_Level(everything);
    EXPECT_EQ(-first_flow, turncoat->Get_Flow_Align()) << "four seconds: one swap every three";

    // The stalker flees a blow (once the blow's stop is over).
    stalker->Receive_Damage(Blow(1.0f, 1));
    for (int i = 0; i < 30; ++i)
        Step_Level(everything);
    EXPECT_EQ(behavior_evade_target, stalker->Get_Behavior());

    // The bulwark's body lets no sword blow through until a smite stuns it.
    const Vec2 at = bulwark->Get_Position();
    EXPECT_FALSE(bulwark->Accept_Hit(0, at, 1)) << "the sword glances off";
    EXPECT_TRUE(bulwark->Accept_Hit(0, at, 16)) << "a smite gets through";
    bulwark->Receive_Damage(Blow(0.5f, 16));
    for (int i = 0; i < 30; ++i)
        Step_Level(everything);
    ASSERT_TRUE(bulwark->Is_Stunned());
    EXPECT_TRUE(bulwark->Accept_Hit(0, at, 1)) << "stunned, it takes the sword";

    // Struck beside the bulwark (with no player to creep after it has wandered off), the burster
    // swells and bursts; its blast takes the bulwark.
    burster->Set_Position({bulwark->Get_Position().x + 1.5f, bulwark->Get_Position().y});
    Step_Level(everything);
    burster->Receive_Damage(Blow(0.5f, 1));
    for (int i = 0; i < 120 && burster->Is_Alive() && !burster->Is_Death_Fading(); ++i)
        Step_Level(everything);
    EXPECT_TRUE(burster->m_is_dead);
    EXPECT_TRUE(bulwark->m_is_dead) << "the blast hurts its friends";
    EXPECT_FALSE(burster->Get_Col_Obj_State(1).enabled) << "the blast ends with the burst, not with the fade";

    // Every other warden falls to blows.
    for (Actor_Enemy* warden : {pacer, stalker, turncoat, warder}) {
        warden->Receive_Damage(Blow(100.0f, 1));
        EXPECT_TRUE(warden->m_is_dead);
    }
    for (int i = 0; i < 120; ++i)
        Step_Level(everything);
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The warder, with a player eight units west of it: a warning, its ring of shots half a second
// later, then a beam held from 0.6 s to 2.1 s after the warning.
// The warder's held beam, a quarter second into its hold with the player `side` units east (or
// west) of it on the ground: where the beam starts and the way it points.
struct Held_Beam {
    bool held = false;
    float origin_dx = 0.0f; // from the warder
    Vec2 dir{0.0f, 0.0f};
};

class World_Entity_Warder_Test : public World_Entity_Test {
protected:
    Held_Beam Beam_With_Player_At(float side)
    {
        const View_Box everything{-40.0f, -10.0f, 40.0f, 10.0f};
        Open_Level("levels.quarry_trial");
        Held_Beam found;
        Actor_Enemy* warder = Only_Enemy("entities.warder");
        if (warder == nullptr)
            return found;
        Add_Player_And_Bullets(warder->Get_Position().x + side);
        int held_steps = 0;
        for (int step = 0; step < 60 * 4 && held_steps < 15; ++step) {
            Step_Level(everything);
            held_steps += warder->Get_Active_Attack_Count() == 1 ? 1 : 0;
        }
        if (held_steps < 15)
            return found;
        const Barrage_Inst* beam = m_bullets->Find_Barrage(warder->Get_Active_Attack(0).barrage_id);
        if (beam == nullptr || beam->Get_Bullet_Count() == 0)
            return found;
        const Bullet_Frequent_Data& bullet = *beam->Get_Bullet(0).m_data;
        found.held = true;
        found.origin_dx = bullet.m_position.x - warder->Get_Position().x;
        found.dir = bullet.m_dir_vec;
        return found;
    }
};

// The warder turns to the player and holds its beam level at them, on either side.
TEST_F(World_Entity_Warder_Test, The_Warders_Beam_Is_Held_Level_At_A_Player_West_Of_It)
{
    const Held_Beam beam = Beam_With_Player_At(-8.0f);
    ASSERT_TRUE(beam.held);
    EXPECT_LT(beam.dir.x, -0.95f) << "toward the player";
    EXPECT_NEAR(0.0f, beam.dir.y, 0.1f) << "level, not straight up";
    EXPECT_LT(beam.origin_dx, 0.0f) << "from the warder's face";
}

TEST_F(World_Entity_Warder_Test, The_Warders_Beam_Is_Held_Level_At_A_Player_East_Of_It)
{
    const Held_Beam beam = Beam_With_Player_At(6.0f);
    ASSERT_TRUE(beam.held);
    EXPECT_GT(beam.dir.x, 0.95f) << "toward the player";
    EXPECT_NEAR(0.0f, beam.dir.y, 0.1f) << "level, not straight up";
    EXPECT_GT(beam.origin_dx, 0.0f) << "from the warder's face";
}

TEST_F(World_Entity_Test, The_Warder_Warns_Sends_Its_Ring_Late_And_Holds_Its_Beam)
{
    const View_Box everything{-40.0f, -10.0f, 40.0f, 10.0f};
    Open_Level("levels.quarry_trial");
    Actor_Enemy* warder = Only_Enemy("entities.warder");
    ASSERT_NE(nullptr, warder);
    Add_Player_And_Bullets(warder->Get_Position().x - 8.0f);
    const u32 ring = Generate_MiniMD5("ring_dark");
    const u32 beam = Generate_MiniMD5("warder_beam");
    auto barrages_of = [&](u32 def) {
        int n = 0;
        for (u32 i = 0; i < m_bullets->Get_Barrage_Count(); ++i)
            n += m_bullets->Get_Barrage(i).Get_Def() != nullptr && m_bullets->Get_Barrage(i).Get_Def()->m_id == def;
        return n;
    };
    // The step of each first sight: the warning (the beam state entered), the ring, the beam
    // held by the warder, and the warder back in its watch after the beam.
    int warned = -1, ringed = -1, beamed = -1, ended = -1;
    u32 beam_barrage = Bullet_Manager::no_barrage;
    // Steps of the hold in which the beam's barrage was alive.
    int beam_alive = 0;
    for (int step = 0; step < 60 * 6 && ended < 0; ++step) {
        Step_Level(everything);
        const u32 state = warder->Get_State_Handler()->Get_Cur_State_Id();
        if (warned < 0 && state == 1) {
            warned = step;
            EXPECT_EQ(1u, warder->Get_Delayed_Attack_Count()) << "the ring waits";
            EXPECT_EQ(0, barrages_of(ring));
        }
        if (warned >= 0 && ringed < 0 && barrages_of(ring) > 0)
            ringed = step;
        if (warned >= 0 && beamed < 0 && warder->Get_Active_Attack_Count() == 1) {
            beamed = step;
            beam_barrage = warder->Get_Active_Attack(0).barrage_id;
        }
        if (beamed >= 0 && ended < 0 && state == 0)
            ended = step;
        if (beamed >= 0 && ended < 0 && m_bullets->Find_Barrage(beam_barrage) != nullptr && barrages_of(beam) == 1)
            ++beam_alive;
    }
    ASSERT_GE(warned, 0) << "the warder saw the player";
    ASSERT_GE(ringed, 0);
    ASSERT_GE(beamed, 0);
    ASSERT_GE(ended, 0);
    EXPECT_NEAR(ringed - warned, 30, 2) << "the ring leaves half a second after the warning";
    EXPECT_NEAR(beamed - warned, 36, 2) << "the beam at 0.6 s";
    EXPECT_NEAR(ended - warned, 126, 2) << "held until 2.1 s";
    EXPECT_GE(beam_alive, ended - beamed - 2) << "the beam is in the air all the time the warder holds it";
    EXPECT_EQ(0u, warder->Get_Active_Attack_Count()) << "the beam let go";
    for (int i = 0; i < 3; ++i)
        Step_Level(everything);
    EXPECT_EQ(0, barrages_of(beam)) << "and gone at once, not when its lifetime runs out";
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

// The first level's hook on the yellow step, with a player on the step: bare, it can be grabbed. A
// door standing on the step at the hook blocks it, and still does when the door's body is one the
// physics moves (the ray across the ledge passes such bodies: only the walk over the collidable
// entities finds it).
TEST_F(World_Entity_Test, A_Collidable_Entity_On_The_Ledge_Blocks_The_Hook_Be_Its_Body_Static_Or_Dynamic)
{
    Open_Level();
    Add_Players_At({5.5f, 1.0f});
    Entity_Base* found[Entity_Manager::max_entities];
    u32 count = 0;
    m_entities->Collect_By_Type(Ledge_Hook_Obj::type_id, found, count);
    Ledge_Hook_Obj* hook = nullptr;
    for (u32 i = 0; i < count; ++i)
        if (std::fabs(found[i]->Get_Position().x - 4.0f) < 0.01f && std::fabs(found[i]->Get_Position().y) < 0.01f)
            hook = static_cast<Ledge_Hook_Obj*>(found[i]);
    ASSERT_NE(hook, nullptr) << "the hook on the yellow step";
    for (int i = 0; i < 30; ++i)
        Step_Level();
    EXPECT_TRUE(hook->Is_Grabbable()) << "nothing on the step";

    Entity_Base* door = m_entities->Create_Entity(Generate_MiniMD5("door"), {4.0f, 0.0f}, 0.0f, 0xFFFFu);
    ASSERT_NE(door, nullptr);
    for (int i = 0; i < 5; ++i)
        Step_Level();
    ASSERT_TRUE(door->Has_Proto());
    ASSERT_NE(door->Get_Proto()->Get_Collision_Object(), nullptr);
    EXPECT_FALSE(hook->Is_Grabbable()) << "a door standing at the hook";
    // The body under the door is its figure's collision mesh: the shut slab.
    const Collision_Body* under = static_cast<const Door_Obj*>(door)->Get_Under_Door_Body();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->Get_Shape_Count(), 1u);
    const JQZ_ORVO::AA_Box_2D slab = under->Get_World_Box();
    EXPECT_NEAR(slab.min_x, 3.5f, 1e-4f);
    EXPECT_NEAR(slab.max_x, 4.5f, 1e-4f);
    EXPECT_NEAR(slab.min_y, 0.0f, 1e-4f);
    EXPECT_NEAR(slab.max_y, 4.0f, 1e-4f);

    door->Kill();
    for (int i = 0; i < 5; ++i)
        Step_Level();
    EXPECT_TRUE(hook->Is_Grabbable()) << "the door gone, the hook is free again";

    // A door standing two units up leaves the hook free; given a body the physics moves, that
    // reaches down to the step (a slab about the door's place), it blocks the hook again.
    Entity_Base* high = m_entities->Create_Entity(Generate_MiniMD5("door"), {4.0f, 2.0f}, 0.0f, 0xFFFFu);
    ASSERT_NE(high, nullptr);
    for (int i = 0; i < 5; ++i)
        Step_Level();
    ASSERT_TRUE(high->Has_Proto());
    EXPECT_TRUE(hook->Is_Grabbable()) << "a door above the hook's reach";
    const Ref_Ptr<Collision_Body> dynamic =
        m_collision->Create_Dynamic_Box_Body({4.0f, 2.0f}, 0.0f, {0.0f, 0.0f}, 0.0f, {-0.5f, -2.0f, 0.5f, 2.0f}, 1.0f, 0.3f, 0.0f);
    ASSERT_NE(dynamic.Get(), nullptr);
    high->Get_Proto()->Set_Collision_Obj(dynamic);
    for (int i = 0; i < 5; ++i)
        Step_Level();
    EXPECT_FALSE(hook->Is_Grabbable()) << "the dynamic body resting on the step blocks the hook";

    high->Get_Proto()->Set_Collision_Obj(Ref_Ptr<Collision_Body>());
    for (int i = 0; i < 5; ++i)
        Step_Level();
    EXPECT_TRUE(hook->Is_Grabbable()) << "a body no entity has does not block the hook";
}

// A node of the last boss's wheel in its arena plays its scene's halo pulse, looped.
TEST_F(World_Entity_Test, A_Wheel_Node_In_The_Last_Arena_Loops_Its_Halo_Pulse)
{
    Built_World_Test::Open_Level("levels.chaos_arena", 100.0f, true);
    // The game-wide resources of the resource script, where the node finds its scene's animation,
    // as at boot.
    const Ref_Ptr<Resource_Set> listed = Create_Game_Script_Resource_Set(Get_Game_Resource(World_Resource_Script));
    ASSERT_TRUE(listed);
    ASSERT_TRUE(Step_Until([&] { return !listed->Is_Loading(); }));
    Entity_Base* made = m_entities->Create_Entity(Boss_Chaos::node_definition, {0.0f, 0.0f}, 0.0f, 0xFFFFu);
    ASSERT_NE(made, nullptr);
    for (int i = 0; i < 3; ++i)
        Step_Level();
    auto* node = dynamic_cast<Chaos_Node*>(made);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Has_Proto()) << "its scene";
    ASSERT_NE(node->Get_Blend_Animation(), nullptr) << "the halo pulse found in the scene";
    for (int i = 0; i < 150; ++i)
        Step_Level();
    EXPECT_TRUE(node->Get_Blend_Animation()->Is_Playing()) << "still running after more than its 1.2 s: looped";
}

// The cellar's crumbling ledge under a player: with its pieces and the level's debris it breaks in
// three stages a third of its two seconds apart, its body goes with the last, and it leaves the
// level once its pieces have settled, the player dropping below.
TEST_F(World_Entity_Test, The_Crumbling_Ledge_Breaks_In_Three_Stages_Under_A_Player)
{
    Open_Level("levels.objects_cellar");
    const Owner_Ptr<Physical_Particle_Manager> debris = Create_Physical_Particle_Manager(m_collision.Get(), nullptr);
    m_level_services.physical_particles = debris.Get();
    struct Unset {
        Level_Services& level;
        ~Unset() { level.physical_particles = nullptr; }
    } unset{m_level_services};
    Null_Controller idle;
    Entity_Base* found[Entity_Manager::max_entities];
    u32 count = 0;
    m_entities->Collect_By_Type(Platform_Normal::type_id, found, count);
    Platform_Normal* ledge = nullptr;
    for (u32 i = 0; i < count; ++i)
        if (std::fabs(found[i]->Get_Position().x + 23.5f) < 0.01f)
            ledge = static_cast<Platform_Normal*>(found[i]);
    ASSERT_NE(ledge, nullptr) << "the crumbling ledge";
    EXPECT_FLOAT_EQ(ledge->Get_Health(), 3.0f) << "a health of three stages";
    const u32 ledge_id = ledge->Get_Obj_Id();
    Add_Players_At({-23.5f, -3.5f});
    const View_Box view{-36.0f, -12.0f, -11.0f, 2.0f};
    std::vector<int> drops;
    float health = 3.0f;
    int counting_from = -1;
    bool gone = false;
    for (int step = 0; step < 900 && !gone; ++step) {
        Step_Level(view);
        m_players->Update_From_Controllers(&idle, &idle, Step);
        debris->Update(Step);
        const Entity_Base* entity = m_entities->Get_Entity(ledge_id);
        if (entity == nullptr || !entity->Is_Alive()) {
            gone = true;
            break;
        }
        const auto* now = static_cast<const Platform_Normal*>(entity);
        if (counting_from < 0 && now->Get_Break_State() == 1)
            counting_from = step;
        if (now->Get_Health() < health - 0.5f)
            drops.push_back(step - counting_from);
        health = now->Get_Health();
        if (drops.size() == 3u) {
            const Collision_Body* body = now->Get_Proto()->Get_Collision_Object();
            EXPECT_TRUE(body == nullptr || !body->Has_Physics_Body()) << "no floor left after the last stage";
        }
    }
    ASSERT_GE(counting_from, 0) << "the player's weight starts the count";
    ASSERT_EQ(drops.size(), 3u) << "three stages";
    // 2/3 s, 4/3 s and 2 s of standing: 40, 80 and 120 steps, give or take the step that crosses.
    EXPECT_NEAR(drops[0], 40, 1);
    EXPECT_NEAR(drops[1], 80, 1);
    EXPECT_NEAR(drops[2], 120, 1);
    EXPECT_TRUE(gone) << "gone once its pieces settled";
    for (int i = 0; i < 60; ++i) {
        Step_Level(view);
        m_players->Update_From_Controllers(&idle, &idle, Step);
    }
    EXPECT_LT(m_players->Get_Player(0)->Get_Position().y, -4.5f) << "the player dropped below the ledge";
}
