// Tests of a level's resource set over a packed stream: layers found by name, the gameplay layer,
// the optional scenes and scripts, and the resource script loaded first.
#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Level_Resource_Set.h"
#include "Game/World/World_Topology.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Master_Stream_Container.h"

#include <cstdio>
#include <set>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace Stream_Test;

namespace {

// Hashes the full asset name, level prefix included, so "levels.x0.layer_1" and
// "levels.x1.layer_1" get different ids.
u32 Resource_Id(const std::string& name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name.c_str()); }

// A packed stream under construction: one block per asset.
struct Description {
    // Manifest entries and block bodies are collected in separate strings because Text() writes
    // the manifest section ahead of the blocks, whatever order the assets were added in.
    void Add(u32 category, const std::string& name, const char* tag, const std::string& body)
    {
        // The running count makes the label unique, and the same label ties the manifest entry to
        // its block.
        const std::string block = "b" + std::to_string(m_blocks_count++);
        m_manifest += "  entry " + std::to_string(category) + " \"" + name + "\" " + block + "\n";
        m_blocks += "block " + block + " " + tag + "\n" + body;
    }
    // The body is built before Add raises the count, so a scene's number matches its own label:
    // the scene in block b3 holds 3. That keeps the scenes of one stream distinct.
    void Add_Scene(const std::string& name) { Add(1, name, "SCNE", "  u32 " + std::to_string(m_blocks_count) + "\n"); }
    // The block holds the script's id, two pointers that bracket the text, then the text itself.
    // The text goes between double quotes as it is, so scripts passed in here quote their strings
    // with single quotes.
    void Add_Script(const std::string& name, const std::string& text)
    {
        // "0x" and eight hex digits take ten characters and a terminator, which fits in 16.
        char id[16];
        std::snprintf(id, sizeof id, "0x%08X", Resource_Id(name));
        Add(4, name, "SCRI",
            std::string("  u32 ") + id + "\n  pointer t\n  pointer t_end\n  label t\n  text \"" + text +
                "\"\n  label t_end\n");
    }
    std::string Text() const { return "manifest\n" + m_manifest + m_blocks; }

    std::string m_manifest;
    std::string m_blocks;
    int m_blocks_count = 0;
};

class Level_Resource_Set_Test : public Scratch_Dir_Test {
protected:
    // The stream starts with the genmesh entry in block b0, so assets added by a test are numbered
    // from b1.
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Create_Scripting(m_scripting);
        Create_Resource_Manager(m_manager);
        m_data.Add(6, "genmesh", "GEND", "  u32 1\n");
    }
    // Releases in the reverse order of creation: the level goes before the container and manager
    // it loads through, and scripting goes last, before the base fixture cleans up.
    void TearDown() override
    {
        m_level.Reset();
        m_container.reset();
        m_manager.Reset();
        m_scripting.Reset();
        Scratch_Dir_Test::TearDown();
    }
    // Packs the data, opens the master stream and waits until it is ready.
    void Open()
    {
        // Packs what m_data holds at this moment, so a test must add its assets before calling
        // Open.
        Pack(m_data.Text());
        m_container = std::make_unique<Master_Stream_Container>();
        ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready; }));
        // Drops what start-up logged, so later checks see only messages from the level under test.
        m_log->Clear();
    }
    // Polls until done() holds. One turn updates the container, scripting, the manager and the
    // level, and only then asks done(), so the condition sees the results of the same turn.
    template <class F>
    bool Step_Until(F done)
    {
        return Testing::Poll_Until([&] {
            m_container->Update();
            m_scripting->Update();
            m_manager->Update_All(1.0f / 60);
            // Open polls before a level has been created.
            if (m_level)
                m_level->Update();
            return done();
        });
    }
    // Creates the level's set and loads it.
    void Load(const char* name)
    {
        // Replaces the level of an earlier call, which lets one test load several levels in turn.
        m_level = Create_Level_Resources(name);
        ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));
    }
    // Copies the half-open range from begin to end, so the result can be compared with a plain
    // vector.
    std::vector<u32> Layers() const
    {
        const u32* begin;
        const u32* end;
        m_level->Get_Layer_Ids(begin, end);
        return std::vector<u32>(begin, end);
    }
    // Returns the captured lines unfiltered, so comparing with an empty vector checks that nothing
    // was logged at all.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> lines;
        for (const auto& line : m_log->Lines())
            lines.push_back(line.m_text);
        return lines;
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : Errors())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Stripping the time and newlines lets a line be compared with a literal message. As the first
    // member it is destroyed last, after the objects below it.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    Owner_Ptr<Scripting> m_scripting;
    Owner_Ptr<Resource_Manager> m_manager;
    std::unique_ptr<Master_Stream_Container> m_container;
    Ref_Ptr<Level_Resources> m_level;
    Description m_data;
};

TEST_F(Level_Resource_Set_Test, Layers_Scripts_And_Scenes_Are_Found_By_Name)
{
    const std::string L = "levels.ch1_a";
    // The depths 1, 3 and 4 leave a gap on purpose: the layer list is compact and the gameplay
    // layer is given as an index into it, so depth 3 is index 1.
    m_data.Add_Scene(L + ".layer_1");
    m_data.Add_Scene(L + ".layer_3_gameplay");
    m_data.Add_Scene(L + ".layer_4");
    m_data.Add_Scene(L + ".map");
    m_data.Add_Script(L + ".gameplay_script.lua", "x = 1");
    m_data.Add_Script(L + ".locator_export.lua", "y = 1");
    Open();
    Load(L.c_str());

    EXPECT_EQ(Layers(), (std::vector<u32>{Resource_Id(L + ".layer_1"), Resource_Id(L + ".layer_3_gameplay"), Resource_Id(L + ".layer_4")}));
    EXPECT_EQ(m_level->Get_Gameplay_Layer(), 1);
    EXPECT_EQ(m_level->Get_Gameplay_Script_Id(), Resource_Id(L + ".gameplay_script.lua"));
    EXPECT_EQ(m_level->Get_Locator_Export_Id(), Resource_Id(L + ".locator_export.lua"));
    EXPECT_EQ(m_level->Get_Map_Id(), Resource_Id(L + ".map"));
    // No camera hull or color key was packed, and an absent optional asset gives id 0 without a
    // message.
    EXPECT_EQ(m_level->Get_Camera_Hull_Id(), 0u);
    EXPECT_EQ(m_level->Get_Color_Key_Id(), 0u);
    EXPECT_EQ(Errors(), std::vector<std::string>());

    // The set holds what was found.
    Ref_Ptr<Resource_Set> set = m_level->Get_Resource_Set();
    JQZ_Streamer_Nov_2004::Resource_Handle scene;
    set->Find_Scene(scene, Resource_Id(L + ".layer_3_gameplay"));
    EXPECT_NE(scene.Value(), nullptr);
}

TEST_F(Level_Resource_Set_Test, Missing_And_Clashing_Layers_Are_Logged)
{
    // The scenes and layers are name suffixes. The gameplay value is an index into the layers, or
    // -1 when there is none.
    struct Case {
        std::vector<std::string> scenes;
        std::vector<std::string> layers;
        s32 gameplay;
        std::vector<std::string> errors;
    };
    const std::string L = "levels.x";
    // The second case shows that a clash at one depth empties the whole layer list, even for the
    // harmless layer 2, and also logs the missing gameplay layer. The third keeps its layers and
    // only lacks the gameplay one.
    const Case cases[] = {
        {{".layer_2_gameplay"}, {".layer_2_gameplay"}, 0, {}},
        {{".layer_1", ".layer_1_gameplay", ".layer_2"},
         {},
         -1,
         {"Cannot have a visualization layer at the same depth as the gameplay layer (layer 1 in level 'levels.x')",
          "ERROR: Didn't find gameplay layer in level 'levels.x'"}},
        {{".layer_1", ".layer_2"}, {".layer_1", ".layer_2"}, -1, {"ERROR: Didn't find gameplay layer in level 'levels.x'"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        const std::string level = L + std::to_string(round++);
        for (const std::string& s : c.scenes)
            m_data.Add_Scene(level + s);
    }
    // Without a locator script a level logs a message about it, which would upset the exact
    // comparison of the log below.
    m_data.Add_Script("levels.x0.locator_export.lua", "");
    m_data.Add_Script("levels.x1.locator_export.lua", "");
    m_data.Add_Script("levels.x2.locator_export.lua", "");
    Open();
    round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        const std::string level = L + std::to_string(round++);
        m_log->Clear();
        Load(level.c_str());
        std::vector<u32> expected;
        for (const std::string& s : c.layers)
            expected.push_back(Resource_Id(level + s));
        EXPECT_EQ(Layers(), expected);
        EXPECT_EQ(m_level->Get_Gameplay_Layer(), c.gameplay);
        std::vector<std::string> errors;
        for (std::string e : c.errors) {
            // The expected texts name 'levels.x', which is 8 characters. Replacing them with the
            // round's level gives, for round 1, 'levels.x1'.
            const size_t at = e.find("levels.x");
            e.replace(at, 8, level);
            errors.push_back(e);
        }
        EXPECT_EQ(Errors(), errors);
    }
}

TEST_F(Level_Resource_Set_Test, A_Resource_Script_Loads_First_And_Its_Resources_Join)
{
    const std::string L = "levels.scripted";
    m_data.Add_Scene(L + ".layer_1_gameplay");
    m_data.Add_Scene("props.crate");
    m_data.Add_Script(L + ".resource_script.lua", "add_resource(RES_PROTO, 'props.crate', 'crate')");
    Open();
    // Created by hand instead of through Load, because the state before the first update is
    // checked too: not loaded yet, with the missing locator script already logged.
    m_level = Create_Level_Resources(L.c_str());
    EXPECT_FALSE(m_level->Is_Loaded());
    EXPECT_TRUE(Logged("Locator script (locator_export.lua) does not exist for level 'levels.scripted'."));
    ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));
    EXPECT_EQ(Layers(), (std::vector<u32>{Resource_Id(L + ".layer_1_gameplay")}));
    EXPECT_EQ(m_level->Get_Gameplay_Layer(), 0);
    EXPECT_EQ(m_level->Get_Locator_Export_Id(), 0u);
    JQZ_Streamer_Nov_2004::Resource_Handle crate;
    // The crate's name lacks the level's prefix, so it can be in the set only because the resource
    // script asked for it.
    m_level->Get_Resource_Set()->Find_Scene(crate, Resource_Id("props.crate"));
    EXPECT_NE(crate.Value(), nullptr);
}

TEST_F(Level_Resource_Set_Test, The_Topology_Names_Only_Defined_Levels_And_The_Name_Gives_Their_Set)
{
    m_data.Add_Scene("levels.known.layer_1_gameplay");
    Open();
    const char* script = "define_level('levels.known')";
    // Stores the script directly under the id of its name, so it need not be packed. The length
    // leaves out the terminator.
    static_cast<Scripting_Impl*>(m_scripting.Get())
        ->Store_Script(Resource_Id("resources.world_topology.lua"), static_cast<u32>(std::strlen(script)), script);
    Ref_Ptr<World_Topology> topology;
    Create_World_Topology(topology);
    topology->Load(nullptr);
    EXPECT_EQ(topology->Get_Level_Name(Resource_Id("levels.unknown")), nullptr);
    const char* name = topology->Get_Level_Name(Resource_Id("levels.known"));
    // Stops here on null, since the name is passed on to create the level.
    ASSERT_NE(name, nullptr);
    m_level = Create_Level_Resources(name);
    ASSERT_TRUE(m_level);
    ASSERT_TRUE(Step_Until([&] { return m_level->Is_Loaded(); }));
    EXPECT_EQ(m_level->Get_Gameplay_Layer(), 0);
}

} // namespace
