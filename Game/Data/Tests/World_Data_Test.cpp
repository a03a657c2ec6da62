// The built data read by the game's own loaders: the world's topology and both levels' resources.
#include "Boot_Data_Test.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World_Topology.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::u32;

namespace {

class World_Data_Test : public Boot_Data_Test {
protected:
    void TearDown() override
    {
        m_level.Reset();
        Boot_Data_Test::TearDown();
    }
    void Step_More() override
    {
        if (m_level)
            m_level->Update();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Ref_Ptr<Level_Resources> m_level;
};

} // namespace

TEST_F(World_Data_Test, Topology_Defines_Two_Levels_Joined_Both_Ways_Starting_In_The_First)
{
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    const u32 meadow = Generate_MiniMD5("levels.meadow_gate"), quarry = Generate_MiniMD5("levels.quarry_steps");
    EXPECT_EQ(meadow, topology->Get_Startup_Level());
    EXPECT_TRUE(topology->Is_Level_Defined(meadow));
    EXPECT_TRUE(topology->Is_Level_Defined(quarry));
    EXPECT_TRUE(topology->Has_Connection(meadow, Generate_MiniMD5("portal_east")));
    EXPECT_TRUE(topology->Has_Connection(quarry, Generate_MiniMD5("portal_west")));
    u32 connected[World_Topology::Max_Connections];
    ASSERT_EQ(1u, topology->Get_Connected_Levels(meadow, connected));
    EXPECT_EQ(quarry, connected[0]);
    ASSERT_EQ(1u, topology->Get_Connected_Levels(quarry, connected));
    EXPECT_EQ(meadow, connected[0]);
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Data_Test, Each_Level_Loads_Five_Layers_Its_Scripts_And_Its_Colour_Key)
{
    for (const char* name : {"levels.meadow_gate", "levels.quarry_steps"}) {
        m_level = Create_Level_Resources(name);
        ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); })) << name;
        const u32* begin;
        const u32* end;
        m_level->Get_Layer_Ids(begin, end);
        EXPECT_EQ(5, end - begin) << name;
        EXPECT_EQ(2, m_level->Get_Gameplay_Layer()) << name;
        EXPECT_NE(0u, m_level->Get_Gameplay_Script_Id()) << name;
        EXPECT_NE(0u, m_level->Get_Locator_Export_Id()) << name;
        EXPECT_NE(0u, m_level->Get_Color_Key_Id()) << name;
        m_level.Reset();
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}
