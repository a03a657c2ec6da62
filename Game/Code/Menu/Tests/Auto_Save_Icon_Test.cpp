// The auto-save icon: quads sized by the layout box, never shown, not even while a save is written.
#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Core/Log_Capture.h"
#include "Core/Poll_Until.h"
#include "Persistence/Persistent_Data.h"
#include "Scenery/Generated_Mesh.h"
#include "Scripting/Support/Menu_Layout.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Streaming/Stream.h"
#include "Menu/Auto_Save_Icon.h"
#include "System/Save.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace Mesh_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;

namespace {

// A stream whose generated-mesh table is empty: the quads' meshes exist without a material.
const std::string k_world = R"(manifest
  entry 6 "genmesh" table
block table GEND
  pointer entries
  pointer entries_end
  label entries
  label entries_end
)";

// Gives the scripts run by the fixture the menu layout functions, so that a test can describe its
// boxes in script text just before it makes the icon.
class Layout_Instance : public Script_Instance {
public:
    void Register_Functions(lua_State*) override { Register_Menu_Layout_Script_Functions(this); }
};

// A store whose write finishes only when the test says so.
struct Store_Script {
    s32 m_save_status = JQZ_Ombrelite_Jul_2007::Persistent_In_Progress;
};
// Create_Slow_Store gets no pointer to the fixture, so the stores it makes reach the running
// test's script through this global. SetUp points it at the fixture's member and TearDown clears
// it once the save is gone.
Store_Script* g_store = nullptr;

// Write only notes that it was called; the outcome is read from g_store at each status query. A
// test can therefore end a write already under way by changing the script's status.
class Slow_Store : public Persistent_Data {
public:
    void Write(const u8*, const u8*, bool, u32) override { m_writing = true; }
    Persistent_Status Get_Save_Status() const override
    {
        // Before the first Write the script is not consulted, so its initial in-progress status
        // cannot be taken for a write under way.
        return {m_writing ? g_store->m_save_status : Persistent_Nothing_Done, {0, 0}};
    }
    void Load() override {}
    u32 Get_Loaded_Size() const override { return 0; }
    void Take_Loaded_Data(u8*, u8*) override {}
    // A load finds nothing at once, which is what sends the save on to write an empty one without
    // the test having to ask for it.
    Persistent_Status Get_Load_Status() const override { return {Persistent_Not_Found, {0, 0}}; }
    bool Keep_Aside(const u8*, const u8*, JQZ_ORVO::String&) override { return false; }

private:
    bool m_writing = false;
};

void Create_Slow_Store(Owner_Ptr<Persistent_Data>& out, const char*) { out.Reset(new Slow_Store()); }

class No_Host : public Save_Host {
public:
    void Set_Music_Volume(float) override {}
    void Set_Sound_Volume(float) override {}
    void Apply_Gamma(float) override {}
    JQZ_ORVO::String Get_Text(u32) override { return "text"; }
};

// SetUp builds the device, parameter mappings, world and opened stream, in that order. A test then
// calls Layout before Make_Icon, and Make_Save only if it needs a save object.
class Auto_Save_Icon_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_store = &m_store;
        ASSERT_EQ(D3D_OK, m_device.Create());
        Shutdown_Parameter_Mappings();
        Initialize_Parameter_Mappings();
        m_world.Create();
        JQZ_Packer::Pack_Result packed;
        ASSERT_TRUE(m_dir.Pack(k_world, packed));
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        // The polled condition updates the stream itself, since nothing else in the fixture drives
        // its loading. SetUp goes no further until the stream is ready, so Make_Icon can rely on
        // it.
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_stream->Update();
            return m_stream->Get_When_Ready() != nullptr;
        }));
    }
    void TearDown() override
    {
        // The icon was made from the stream and the world's minidex, so it goes before both. The
        // device is released after everything that was set up on top of it.
        m_icon.Reset();
        m_save.Reset();
        m_world.Reset();
        m_stream.Reset();
        Shutdown_Parameter_Mappings();
        m_device.Release();
        g_store = nullptr;
    }
    void Layout(const char* boxes)
    {
        // The boxes are a Lua table literal, pasted in as the second argument: "{ {...} }" becomes
        // setup_config_array('menu_layout_boxes', { {...} }).
        const std::string text = std::string("setup_config_array('menu_layout_boxes', ") + boxes + ")";
        ASSERT_TRUE(m_layout.Get_Impl()->Start(1, static_cast<u32>(text.size()), text.c_str()));
    }
    Auto_Save_Icon_Impl& Make_Icon()
    {
        Create_Auto_Save_Icon(m_icon, *m_stream, m_world.Get_Minidex());
        return static_cast<Auto_Save_Icon_Impl&>(*m_icon);
    }
    void Make_Save()
    {
        Save_Setup setup;
        setup.m_host = &m_host;
        setup.m_create_store = Create_Slow_Store;
        Create_Save(m_save, setup);
    }

    Store_Script m_store;
    Test_Device::Recording_Device m_device;
    Scratch_Dir m_dir;
    Scene_World m_world;
    Ref_Ptr<Stream> m_stream;
    Layout_Instance m_layout;
    No_Host m_host;
    Owner_Ptr<Save> m_save;
    Owner_Ptr<Auto_Save_Icon> m_icon;
};

} // namespace

TEST_F(Auto_Save_Icon_Test, Quads_Span_The_Layout_Box_Centred_And_Start_Hidden)
{
    // The first box shares the page but not the name, and its 4 by 4 size would put the corners at
    // 2 from the origin. The expected corners thus prove that the box is chosen by name too, not
    // just by page.
    Layout("{ { box_page = 'AutoSaveIcon', box_name = 'Other', left = 5, right = 9, top = 5, bottom = 1 },"
           "  { box_page = 'AutoSaveIcon', box_name = 'Icon', left = 0.5, right = 0.7, top = -0.4, bottom = -0.5 } }");
    Auto_Save_Icon_Impl& icon = Make_Icon();
    for (JQZ_Ombrelite_Jul_2007::Screen_Quad* quad : {icon.Get_Inner(), icon.Get_Outer()}) {
        ASSERT_NE(nullptr, quad);
        auto* mesh = static_cast<Tridex_Generated_Mesh_Impl_ST*>(quad->Get_Mesh());
        ASSERT_NE(nullptr, mesh);
        EXPECT_TRUE(mesh->Is_Hidden());
        EXPECT_EQ(0.0f, quad->Get_Alpha());
        // Shown once, the quad's corners are the box's size about the origin.
        quad->Set_Alpha(1.0f);
        // The vertices are read through the lock, so it has to stay in scope until the last check
        // on v.
        Generated_Mesh_Lock lock(mesh);
        const Generated_Vertex* v = lock.Get_Data().begin;
        // The box is 0.7 - 0.5 = 0.2 wide and -0.4 - (-0.5) = 0.1 high, so the corners lie 0.1 and
        // 0.05 from the centre. Vertex 0 is the top left and vertex 3 the bottom right; the box's
        // own place on the screen does not enter into them.
        EXPECT_NEAR(-0.1f, v[0].position.x, 1e-6f);
        EXPECT_NEAR(0.05f, v[0].position.y, 1e-6f);
        EXPECT_NEAR(0.1f, v[3].position.x, 1e-6f);
        EXPECT_NEAR(-0.05f, v[3].position.y, 1e-6f);
    }
}

// Its step never shows it: not while a save is written, nor after a write fails.
TEST_F(Auto_Save_Icon_Test, Stays_Hidden_While_A_Save_Is_Written)
{
    Layout("{ { box_page = 'AutoSaveIcon', box_name = 'Icon', left = 0, right = 0.2, top = 0.1, bottom = 0 } }");
    Auto_Save_Icon_Impl& icon = Make_Icon();
    // Both quads must have a mesh that is hidden and an alpha of zero; a missing mesh counts as a
    // failure, so the check cannot pass for want of anything to show.
    const auto hidden = [&] {
        for (JQZ_Ombrelite_Jul_2007::Screen_Quad* quad : {icon.Get_Inner(), icon.Get_Outer()}) {
            auto* mesh = static_cast<Tridex_Generated_Mesh_Impl_ST*>(quad->Get_Mesh());
            if (mesh == nullptr || !mesh->Is_Hidden() || quad->Get_Alpha() != 0.0f)
                return false;
        }
        return true;
    };
    icon.Step(1.0f / 60.0f);
    EXPECT_TRUE(hidden()) << "without a save object";

    Make_Save();
    m_save->Start_Load();
    m_save->Update(); // nothing stored: the empty save is written, and the store takes its time
    ASSERT_EQ(Save_State_Saving, m_save->Get_State());
    // The store keeps reporting a write in progress, so these rounds step the icon while the save
    // is still being written.
    for (int step = 0; step < 3; ++step) {
        m_save->Update();
        icon.Step(1.0f / 60.0f);
        EXPECT_TRUE(hidden()) << "while writing, step " << step;
    }
    // The store reads this status at its next query, so the following update sees the write fail
    // and leaves the saving state.
    m_store.m_save_status = JQZ_Ombrelite_Jul_2007::Persistent_Write_Failed;
    m_save->Update();
    ASSERT_NE(Save_State_Saving, m_save->Get_State());
    icon.Step(1.0f / 60.0f);
    EXPECT_TRUE(hidden()) << "after a failed write";
}

TEST_F(Auto_Save_Icon_Test, Without_Its_Layout_Box_It_Logs_And_Has_No_Quads)
{
    // The name matches but the page does not, so a lookup by name alone would wrongly find a box
    // here.
    Layout("{ { box_page = 'Main', box_name = 'Icon' } }");
    // The capture starts before the icon is made, so it covers both its creation and its step.
    // Stripping time and newlines lets the message be matched by its text alone.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(
        9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time | JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines);
    Auto_Save_Icon_Impl& icon = Make_Icon();
    EXPECT_EQ(nullptr, icon.Get_Inner());
    EXPECT_EQ(nullptr, icon.Get_Outer());
    icon.Step(1.0f / 60.0f); // harmless
    EXPECT_TRUE(log->Has_Line("Auto-save icon: no layout box \"Icon\" on page \"AutoSaveIcon\""));
}
