// The built data read by the game's own loaders: the world's topology and both levels' resources.
#include "Core/Poll_Until.h"
#include "Recording_Test_Device.h"
#include "Stream_Test_Support.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World_Topology.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Resources/Resource_Set.h"
#include "Scripting/Scripting.h"
#include "System/Master_Stream_Container.h"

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

namespace {

class World_Data_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        const char* stream = getenv("TESSERY_STREAM_FILE");
        ASSERT_NE(nullptr, stream);
        const std::filesystem::path source = std::filesystem::absolute(stream);
        Scratch_Dir_Test::SetUp();
        std::filesystem::copy_file(source, "stream.dat");
        // The data's shaders are made on a device as they arrive.
        ASSERT_EQ(D3D_OK, m_device.Create());
        Shutdown_Parameter_Mappings();
        Initialize_Parameter_Mappings();
        Create_Scripting(m_scripting);
        Create_Resource_Manager(m_manager);
        m_container = std::make_unique<Master_Stream_Container>();
        ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) != Master_Stream_Container::Stream_Opening; }));
        ASSERT_EQ(Master_Stream_Container::Stream_Ready, m_container->Get_Stream_State(0));
        Ref_Ptr<Stream> stream_0;
        m_container->Get_Stream(stream_0, 0);
        m_scripting->Request_Scripts_Of(stream_0.Get());
        ASSERT_TRUE(Step_Until([&] { return !m_scripting->Has_Pending_Loads(); }));
    }
    void TearDown() override
    {
        m_level.Reset();
        m_container.reset();
        m_manager.Reset();
        m_scripting.Reset();
        Shutdown_Parameter_Mappings();
        m_device.Release();
        Scratch_Dir_Test::TearDown();
    }
    template <class F>
    bool Step_Until(F done)
    {
        return Testing::Poll_Until([&] {
            m_container->Update();
            m_scripting->Update();
            m_manager->Update_All(1.0f / 60);
            if (m_level)
                m_level->Update();
            return done();
        });
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Test_Device::Recording_Device m_device;
    Owner_Ptr<Scripting> m_scripting;
    Owner_Ptr<Resource_Manager> m_manager;
    std::unique_ptr<Master_Stream_Container> m_container;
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
