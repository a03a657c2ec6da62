// The built data's entities run in-process: the first level's locator-export script places a
// generator, which releases the drifter of the entity definitions, and the drifter floats back and
// forth along the generator's path, step by step, the same way every run.
#include "Boot_Data_Test.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actor_Enemy.h"
#include "Game/Entities/Entity_Definition_Manager.h"
#include "Game/Entities/Entity_Generator.h"
#include "Game/Entities/Entity_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/Viewport_Checker.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "System/Master_Stream_Container.h"

#include <algorithm>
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

// The level manager's script table as the spawner run sees it: maths, engine functions, helpers,
// enumerations and the spawner functions.
class Spawner_Script : public Script_Instance {
public:
    void Register_Functions(lua_State* state) override
    {
        Set_Owner_Pointer(this);
        Level_Manager::Register_Level_Script_Functions(*this, state);
    }
};

// The game-wide scripts of the built "stream.dat" loaded, as at boot.
class World_Entity_Test : public Boot_Data_Test {
protected:
    void TearDown() override
    {
        Close_Level();
        Boot_Data_Test::TearDown();
    }

    // The entity side of the first level as the game builds it: the entity definitions, then the
    // level's spawner run, then the entities' start.
    void Open_Level()
    {
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        Set_Entity_View_Source(&m_view);
        m_definitions = Entity_Def_Manager::Create();
        m_definitions->Initialize();
        m_entities = std::make_unique<Entity_Manager>();
        m_spawner = std::make_unique<Spawner_Script>();
        m_scripting->Start_Instance(Generate_MiniMD5("level_spawner.lua"), m_spawner.get());
        m_scripting->Run_Script(Generate_MiniMD5("levels.meadow_gate.locator_export.lua"), m_spawner.get());
        m_entities->Initialize();
    }
    void Close_Level()
    {
        m_entities.reset();
        // A script instance goes before the scripting service that ran it.
        m_spawner.reset();
        m_definitions.Reset();
        Set_Entity_View_Source(nullptr);
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
    }

    // One gameplay step of the entities, the screen test last, as in the game: the window is what
    // the start camera sees of the gameplay layer.
    void Step_Level()
    {
        m_events->Dispatch(Step);
        m_entities->Update(Step);
        m_view.Update(View_Box{-13.0f, -7.5f, 13.0f, 7.5f}, nullptr);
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
    Owner_Ptr<Event_Manager> m_events;
    Viewport_Checker m_view;
    Owner_Ptr<Entity_Def_Manager> m_definitions;
    std::unique_ptr<Entity_Manager> m_entities;
    std::unique_ptr<Spawner_Script> m_spawner;
};

} // namespace

TEST_F(World_Entity_Test, The_First_Levels_Generator_Releases_One_Drifter_At_Its_Place)
{
    Open_Level();
    ASSERT_TRUE(m_definitions->Has_Definition(Generate_MiniMD5("entities.drifter")));
    Entity_Generator* generator = Only_Generator();
    ASSERT_NE(nullptr, generator);
    EXPECT_EQ(-10.0f, generator->Get_Position().x);
    EXPECT_EQ(1.0f, generator->Get_Position().y);
    for (int i = 0; i < 10; ++i)
        Step_Level();
    ASSERT_EQ(1u, generator->Get_Active_Entities().Size());
    auto* drifter = dynamic_cast<Actor_Enemy*>(m_entities->Get_Entity(generator->Get_Active_Entities()[0]));
    ASSERT_NE(nullptr, drifter);
    EXPECT_EQ(Generate_MiniMD5("entities.drifter"), drifter->Get_Definition_Id());
    EXPECT_TRUE(drifter->Is_Initialized());
    EXPECT_TRUE(drifter->Is_On_Screen());
    EXPECT_EQ(behavior_move_path, drifter->Get_Behavior());
    // One at a time: however long the level runs, the generator keeps to its one drifter.
    for (int i = 0; i < 600; ++i)
        Step_Level();
    EXPECT_EQ(1u, generator->Get_Active_Entities().Size());
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Entity_Test, The_Drifter_Floats_Back_And_Forth_Along_Its_Path_The_Same_Way_Every_Run)
{
    // Thirteen seconds: the half-second wait at each end and 8 units each way at 1.5 a second.
    constexpr int Steps = 800;
    Open_Level();
    const std::vector<Vec2> track = Drifter_Track(Steps);
    Close_Level();
    ASSERT_GT(track.size(), static_cast<size_t>(Steps - 10));

    float lowest = track[0].x, highest = track[0].x;
    int turns = 0;
    float direction = 0.0f;
    for (size_t i = 1; i < track.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        EXPECT_EQ(1.0f, track[i].y);
        const float dx = track[i].x - track[i - 1].x;
        lowest = std::min(lowest, track[i].x);
        highest = std::max(highest, track[i].x);
        if (dx == 0.0f)
            continue;
        // Between the ends it moves at its definition's speed.
        if (track[i].x > -9.9f && track[i].x < -2.1f && track[i - 1].x > -9.9f && track[i - 1].x < -2.1f) {
            EXPECT_NEAR(1.5f * Step, std::abs(dx), 1e-4f);
        }
        const float now = dx > 0.0f ? 1.0f : -1.0f;
        if (direction != 0.0f && now != direction)
            ++turns;
        direction = now;
    }
    EXPECT_EQ(-10.0f, track[0].x) << "released at the generator, at the path's first point";
    EXPECT_NEAR(-2.0f, highest, 1e-3f);
    EXPECT_NEAR(-10.0f, lowest, 1e-3f);
    EXPECT_EQ(2, turns) << "out to the east end, back to the west end, and out again";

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
