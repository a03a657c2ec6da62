// Tests of the game resources: the numbered assets, resource scripts with add_resource, the
// global set over a packed stream, and the shader tweakables.
#include "Stream_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "Render/Device_Holder.h"
#include "Render/Shader_Record.h"
#include "Exceptions/Assertion.h"
#include "Render/Shader_Param.h"
#include "Scenery/Tridex_Object.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream_Container.h"
#include "System/Scripted_Resources.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using namespace Stream_Test;
using JQZ_Streamer_Nov_2004::Resource_Handle;

namespace {

// Checks how numbered and named game assets become loaded blocks. A fixture test describes a small
// stream as text, Open packs it and waits for the master stream, and only then is a resource set
// created; Step_Until runs the updates until the set stops loading. Particle and scene blocks
// begin with a number of their own, so the value read through a handle tells which asset was
// found. Names are compared as the hash this helper returns. Sets are released before the
// container, manager and scripting service. The table and tweakable tests need no stream.
u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// A packed stream under construction: manifest entries and blocks, one block per asset.
struct Description {
    void Add(u32 category, const std::string& name, const char* tag, const std::string& body)
    {
        // The key is the category followed by the name, as in "5Explosion", so one name may appear
        // in two categories. On a repeat the first body stays and the new one is dropped.
        if (!m_names.insert(std::to_string(category) + name).second)
            return; // the same asset under two numbers is one entry
        const std::string block = "b" + std::to_string(m_blocks_count++);
        // A name given as id:N goes in bare and any other is quoted. With genmesh already holding
        // b0, adding Explosion writes: entry 5 "Explosion" b1.
        const std::string asset = name.rfind("id:", 0) == 0 ? name : "\"" + name + "\"";
        m_manifest += "  entry " + std::to_string(category) + " " + asset + " " + block + "\n";
        m_blocks += "block " + block + " " + tag + "\n" + body;
    }
    // The record is the hash of the name, then pointers to the start and end of the text. The end
    // label directly follows the text, so the two pointers give its length and no terminator is
    // stored.
    void Add_Script(const std::string& name, const std::string& text)
    {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08X", Id(name.c_str()));
        Add(4, name, "SCRI",
            std::string("  u32 ") + id + "\n  pointer t\n  pointer t_end\n  label t\n  text \"" + text +
                "\"\n  label t_end\n");
    }
    // The manifest comes first and names blocks that are only described further down the text.
    std::string Text() const { return "manifest\n" + m_manifest + m_blocks; }

    std::string m_manifest;
    std::string m_blocks;
    std::set<std::string> m_names;
    int m_blocks_count = 0;
};

class Game_Resources_Test : public Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Create_Scripting(m_scripting);
        Create_Resource_Manager(m_manager);
        // Added before a test adds its own assets, so this entry is in every stream the fixture
        // packs.
        m_data.Add(6, "genmesh", "GEND", "  u32 1\n");
    }
    void TearDown() override
    {
        // The sets go first because they refer to resources served by the objects released after
        // them. The base TearDown runs last, once nothing here uses the packed stream any more.
        m_sets.clear();
        m_container.reset();
        m_manager.Reset();
        m_scripting.Reset();
        Scratch_Dir_Test::TearDown();
    }
    // Packs the data, opens the master stream and waits until it is ready.
    void Open()
    {
        // The text is taken at this moment, so an asset added to m_data after Open never reaches
        // the stream.
        Pack(m_data.Text());
        m_container = std::make_unique<Master_Stream_Container>();
        ASSERT_TRUE(Step_Until([&] { return m_container->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready; }));
    }
    // Runs one logic step's resource work until done() holds; false when Testing::Poll_Until gives up.
    template <class F>
    bool Step_Until(F done)
    {
        // Waiting itself drives the work: each poll runs one round of all three updates and only
        // then asks done().
        return Testing::Poll_Until([&] {
            m_container->Update();
            m_scripting->Update();
            m_manager->Update_All(1.0f / 60);
            return done();
        });
    }
    // A resource script known to the scripting service under name.
    void Resource_Script(const char* name, const char* text)
    {
        // Store_Script is reached through the implementation class, hence the cast. The script is
        // filed under the hash of its name, without passing through the stream, and its length
        // leaves out the terminating null.
        static_cast<Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Id(name), static_cast<u32>(std::strlen(text)), text);
    }
    Ref_Ptr<Resource_Set> Keep(Ref_Ptr<Resource_Set> set)
    {
        // The fixture's own reference holds the set until TearDown, even when a failed ASSERT
        // leaves the test early.
        m_sets.push_back(set);
        return set;
    }

    // Declared first and so destroyed last: the log capture outlives the services below it.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Owner_Ptr<Scripting> m_scripting;
    Owner_Ptr<Resource_Manager> m_manager;
    std::unique_ptr<Master_Stream_Container> m_container;
    std::vector<Ref_Ptr<Resource_Set>> m_sets;
    Description m_data;
};

TEST(Game_Resource_Table, Numbers_Give_The_Ids_Of_Their_Names)
{
    // 259 is answered with 0, while 258, the number right after the last name checked here,
    // asserts. The two are not handled by one upper limit.
    EXPECT_EQ(Get_Game_Resource(259), 0u);
    EXPECT_EQ(Get_Game_Resource(0), Id("resources.menu_layout.lua"));
    EXPECT_EQ(Get_Game_Resource(5), Id("system.game_variables.lua"));
    EXPECT_EQ(Get_Game_Resource(36), Id("weapons.bullet_shield"));
    EXPECT_EQ(Get_Game_Resource(257), Id("BeamNeutralActive"));
    // Two numbers may stand for the same name; the global set test below relies on this for its
    // shared blocks.
    EXPECT_EQ(Get_Game_Resource(23), Get_Game_Resource(26));
    EXPECT_THROW(Get_Game_Resource(258), Assertion);
    Ref_Ptr<Game_Resource_Mapper> mapper(new Game_Resource_Mapper());
    EXPECT_EQ(mapper->Map(83), Id("GroundStompAttack"));
}

TEST_F(Game_Resources_Test, Add_Resource_Requests_Once_And_Maps_By_Name)
{
    // The bodies 1 to 4 differ so that the checks below can tell Explosion, Dust, crate and statue
    // apart.
    m_data.Add(5, "Explosion", "PRTC", "  u32 1\n");
    m_data.Add(5, "Dust", "PRTC", "  u32 2\n");
    m_data.Add(1, "props.crate", "SCNE", "  u32 3\n");
    m_data.Add(1, "props.statue", "SCNE", "  u32 4\n");
    Open();
    // A resource known only by its id is named by that id's value.
    char statue[128];
    std::snprintf(statue, sizeof statue, "add_resource(RES_PROTO, minimd5_from_hex('0x%08X'), 'statue')\n",
                  static_cast<unsigned>(Id("props.statue")));
    // Explosion is asked for three times under different mappings. 'puff' first names Dust and
    // then Explosion, so it must end at Explosion while Dust stays requested.
    const std::string script = std::string("add_resource(RES_PARTICLE, 'Explosion')\n"
                                           "add_resource(RES_PARTICLE, 'Explosion', 'boom')\n"
                                           "add_resource(RES_PARTICLE, 'Dust', 'puff')\n"
                                           "add_resource(RES_PARTICLE, 'Explosion', 'puff')\n"
                                           "add_resource(RES_PROTO, 'props.crate', 'crate')\n") +
                               statue;
    Resource_Script("level.resources.lua", script.c_str());
    Ref_Ptr<Resource_Set> set = Keep(Create_Scripted_Resource_Set(0x77, Id("level.resources.lua")));
    ASSERT_TRUE(set);
    // Creating the set only makes the requests; the blocks arrive during the updates that follow.
    EXPECT_TRUE(set->Is_Loading());
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));
    EXPECT_EQ(set->Map_Index(Id("boom")), Id("Explosion"));
    EXPECT_EQ(set->Map_Index(Id("puff")), Id("Explosion")); // the later call wins
    Resource_Handle boom, dust, crate;
    // The By_Index finders go through the script's mapping, while Find_Particle takes the hash of
    // the asset's own name.
    set->Find_Particle_By_Index(boom, Id("boom"));
    set->Find_Particle(dust, Id("Dust")); // requested although its mapping was replaced
    set->Find_Scene_By_Index(crate, Id("crate"));
    ASSERT_NE(boom.Value(), nullptr);
    ASSERT_NE(dust.Value(), nullptr);
    ASSERT_NE(crate.Value(), nullptr);
    EXPECT_EQ(Get_U32(boom.Value()), 1u);
    EXPECT_EQ(Get_U32(crate.Value()), 3u);
    Resource_Handle by_id;
    set->Find_Scene_By_Index(by_id, Id("statue"));
    ASSERT_NE(by_id.Value(), nullptr);
    EXPECT_EQ(Get_U32(by_id.Value()), 4u);
    Ref_Ptr<Resource_Set> found;
    // The manager must hand out this same set under the number it was created with, not a second
    // copy.
    m_manager->Get_Set(found, 0x77);
    EXPECT_EQ(found.Get(), set.Get());
}

TEST_F(Game_Resources_Test, Bad_Resource_Scripts_And_Unmapped_Names_Are_Reported)
{
    m_data.Add(5, "Explosion", "PRTC", "  u32 1\n");
    Open();
    Resource_Script("bad.lua", "add_resource(RES_PARTICLE)\n");
    Ref_Ptr<Resource_Set> set = Keep(Create_Scripted_Resource_Set(0x78, Id("bad.lua")));
    // The message is already there without any update, so the script runs while the set is being
    // created.
    EXPECT_EQ(m_log->Count("Need at least two arguments (resource_type, resource_path, <optional>resource_mapping_id)"), 1);
    // A script that fails before requesting anything must leave a set that is finished, or a
    // caller waiting on it would never go on.
    EXPECT_FALSE(set->Is_Loading());
    EXPECT_TRUE(set->Nothing_Requested());
    // An unmapped name raises an assertion instead of giving back an id that leads nowhere.
    EXPECT_THROW(set->Map_Index(Id("ghost")), Assertion);
    EXPECT_EQ(m_log->Count("Requested resource <<unknown>> not mapped, crashing!"), 1);
    // An asset the data lacks is reported by the set and not waited for.
    Resource_Script("missing.lua", "add_resource(RES_PARTICLE, 'Nowhere', 'n')\n");
    Ref_Ptr<Resource_Set> other = Keep(Create_Scripted_Resource_Set(0x79, Id("missing.lua")));
    EXPECT_EQ(m_log->Count("in the manifest of type: mani_particle"), 1);
    // No Step_Until is needed: an asset missing from the manifest is known at once and never
    // counts as pending.
    EXPECT_FALSE(other->Is_Loading());
}

TEST_F(Game_Resources_Test, Global_Set_Loads_Until_All_Its_Assets_Are_Resident)
{
    static const char* const scripts[] = {"resources.world_topology.lua", "resources.world_map_connections.lua",
                                          "level_spawner.lua", "system.entity_defs.lua", "barrage_defs.lua"};
    for (const char* name : scripts)
        m_data.Add_Script(name, "loaded = true");
    // Names come from the table through their ids: the packer takes "id:N".
    auto id_name = [&](u32 index) { return "id:" + std::to_string(Get_Game_Resource(index)); };
    // Each body is the asset's own number. 36 is left out because it belongs to another category
    // and is added below with a different tag.
    for (u32 i = 20; i <= 82; ++i)
        if (i != 36)
            m_data.Add(1, id_name(i), "SCNE", "  u32 " + std::to_string(i) + "\n");
    m_data.Add(10, id_name(36), "VKFW", "  u32 36\n");
    for (u32 i = 83; i <= 257; ++i)
        m_data.Add(5, id_name(i), "PRTC", "  u32 " + std::to_string(i) + "\n");
    Open();

    EXPECT_FALSE(Get_Global_Resource_Set());
    Ref_Ptr<Resource_Set> set = Keep(Create_Global_Resource_Set());
    ASSERT_TRUE(set);
    EXPECT_EQ(Get_Global_Resource_Set().Get(), set.Get());
    EXPECT_TRUE(set->Is_Loading());
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));
    // No such line in the log means the stream described above covers everything the set asked
    // for.
    EXPECT_EQ(m_log->Count("Cannot find file id"), 0);
    // The finder must match the category the number was packed under: 36 alone as a blend
    // animation, the rest up to 82 as scenes, and from 83 on as particles.
    for (u32 i = 20; i <= 257; ++i) {
        Resource_Handle handle;
        if (i == 36)
            set->Find_Blend_Anim_By_Index(handle, i);
        else if (i <= 82)
            set->Find_Scene_By_Index(handle, i);
        else
            set->Find_Particle_By_Index(handle, i);
        ASSERT_NE(handle.Value(), nullptr) << i;
        // Duplicate names share the block of their first number.
        const u32 stored = Get_U32(handle.Value());
        // Compares ids, not numbers: 23 and 26 share a name, so Add kept only the block of 23, and
        // the handle for 26 reads 23.
        EXPECT_EQ(Get_Game_Resource(stored), Get_Game_Resource(i)) << i;
    }
    EXPECT_FALSE(m_scripting->Has_Pending_Loads());
}

TEST_F(Game_Resources_Test, Initial_Set_Loads_Scripts_Font_Data_And_Screen_Effects)
{
    // The screen effects are real effect blocks: they need the render device and the mapping.
    Test_Device::Recording_Device device;
    // The device must exist before the set loads, since the effects are created on it.
    ASSERT_EQ(D3D_OK, device.Create());
    // Shutting down first drops mappings an earlier test may have left, so Initialize starts from
    // an empty state.
    Shutdown_Parameter_Mappings();
    Initialize_Parameter_Mappings();

    auto id_name = [&](u32 index) { return "id:" + std::to_string(Get_Game_Resource(index)); };
    // 4 is missing from the list because it is the font. The body has the layout of Add_Script,
    // but the id comes from the table as the name itself is not at hand.
    for (u32 i : {0u, 1u, 2u, 3u, 5u})
        m_data.Add(4, id_name(i), "SCRI",
                   "  u32 " + std::to_string(Get_Game_Resource(i)) +
                       "\n  pointer t\n  pointer t_end\n  label t\n  text \"x = 1\"\n  label t_end\n");
    // A font record without links or glyph pages (an empty page range at the record's end), and
    // after it the number 4 that marks it.
    m_data.Add(3, id_name(4), "FONT", "  u32 0 0\n  pointer pages\n  pointer pages\n  label pages\n  u32 4\n");
    for (u32 i = 6; i <= 10; ++i)
        m_data.Add(9, id_name(i), "RAWD", "  u32 " + std::to_string(i) + "\n");
    // Each line break is written here as a backslash and an n, which the packer turns into one
    // character. The size stored in the record is therefore the string's length less its
    // backslashes: "pass 0\n" counts 8 here and 7 when packed.
    const std::string effect = "effect 1\\npass 0\\nvertex\\nvoid main() { gl_Position = vec4(0.0); }\\nend\\n"
                               "fragment\\nvoid main() { COLOR0 = vec4(1.0); }\\nend\\n";
    // The four of the table.
    for (u32 i = 11; i <= 14; ++i)
        m_data.Add(12, id_name(i), "SHDR",
                   "  u32 " + std::to_string(i) + " " + std::to_string(effect.size() - std::count(effect.begin(), effect.end(), '\\')) +
                       " 0 0\n  pointer e\n  u32 0\n  label e\n  text \"" + effect + "\"\n");
    Open();

    EXPECT_FALSE(Get_Initial_Resource_Set());
    Ref_Ptr<Resource_Set> set = Keep(Create_Initial_Resource_Set());
    ASSERT_TRUE(set);
    EXPECT_EQ(Get_Initial_Resource_Set().Get(), set.Get());
    ASSERT_TRUE(Step_Until([&] { return !set->Is_Loading(); }));
    EXPECT_EQ(m_log->Count("Cannot find file id"), 0);
    EXPECT_EQ(m_log->Count("refused"), 0);
    for (u32 i = 11; i <= 14; ++i) {
        Resource_Handle handle;
        set->Find_Fullscreen_Effect_By_Index(handle, i);
        ASSERT_NE(handle.Value(), nullptr) << i;
        // A resident block is not enough: the record must also hold an effect.
        EXPECT_NE(handle.Get<Shader_Record>()->effect, nullptr) << i;
    }
    Resource_Handle font;
    set->Find_Font_By_Index(font, 4);
    ASSERT_NE(font.Value(), nullptr);
    // Two u32 zeros and two 4-byte pointers take 16 bytes, so the marker 4 stands at offset 16.
    EXPECT_EQ(Get_U32(static_cast<const char*>(font.Value()) + 16), 4u);

    // Done here and not left to TearDown, because device is a local and would be gone by then.
    // Both m_sets and set hold a reference, so both must let go before the mappings and the device
    // do.
    m_sets.clear();
    set.Reset();
    m_container.reset();
    Shutdown_Parameter_Mappings();
    device.Release();
}

TEST(Shader_Tweakables, Parameters_Read_The_Tweakables_When_Asked)
{
    const Parameter_Mapping* begin = nullptr;
    const Parameter_Mapping* end = nullptr;
    Get_Rim_Shader_Param_Table(begin, end);
    // The loop and value() below index five entries, so another count must end the test here.
    ASSERT_EQ(end - begin, 5);
    const char* names[] = {"RIM_COEFF", "RIM_COLOR", "RIM_COEFF2", "RIM_COLOR2", "FLOW_ALPHA"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(begin[i].name, names[i]);
        EXPECT_EQ(begin[i].id, 0u);
        EXPECT_EQ(begin[i].kind, u32(Parameter_Kind_View));
    }
    const Tridex_Object object;
    // Applies one entry to a range of a single row and returns that row. The second row lies just
    // past the range, and its -2 must survive.
    auto value = [&](int entry) {
        Parameter_Row rows[2] = {{{-1, -1, -1, -1}}, {{-2, -2, -2, -2}}};
        begin[entry].apply(object, rows, rows + 1);
        EXPECT_EQ(rows[1].v[0], -2.0f) << "wrote past its one row";
        return std::vector<float>(rows[0].v, rows[0].v + 4);
    };
    EXPECT_EQ(value(0), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}));
    Set_Shader_Param("shader__Rim__Amount", 2.0f);
    Set_Shader_Param("shader__tessery__flow_dark", 0.25f);
    // The table was fetched before the parameter changed, so the new 2.0 shows that apply reads
    // the value on each call.
    EXPECT_EQ(value(0)[0], 2.0f);
    EXPECT_EQ(value(4), (std::vector<float>{1.0f, 0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(value(3), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
    // Parameters outlive the test, so both are set back; 1.0 is what the rim amount read at the
    // start.
    Set_Shader_Param("shader__Rim__Amount", 1.0f);
    Set_Shader_Param("shader__tessery__flow_dark", 1.0f);
    EXPECT_NE(Find_Shader_Param("shader__Rim__Color2__b"), nullptr);
    // An empty destination is left alone.
    Parameter_Row row = {{-1, -1, -1, -1}};
    begin[1].apply(object, &row, &row);
    EXPECT_EQ(row.v[0], -1.0f);
}

} // namespace
