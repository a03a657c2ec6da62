// Tests of tutorial control decorations: the key image of the chosen control preset, rebuilt when
// the preset changes, shown and hidden by invoke events.
#include "Decor_Test_Support.h"

#include "Game/Entities/Core/Entity_Events.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Button_Label_Mapping.h"
#include "System/Save.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Decor_Test;

namespace {

// Builds a tutorial control decoration over test doubles and checks the image it asks for, its
// scale and the visibility of its meshes. The fixture creates a save, because the preset under
// test is set through the save's controller mapping, and it overrides the scene lookup to log
// requested indices. The test picks an action whose key image differs in width between presets 0
// and 1, spawns the decoration, then alternates presets and posts invoke events.
bool Is_Wide(s32 image) { return image == 69 || image == 70 || image == 74 || image == 75; }

class Tutorial_Control_Test : public Decor_Fixture {
protected:
    void SetUp() override
    {
        Decor_Fixture::SetUp();
        // The setup takes a raw pointer to these characters, so the string is a member and lives
        // as long as the fixture.
        m_pref = std::filesystem::current_path().string() + "/";
        Save_Setup setup;
        setup.m_preference_path = m_pref.c_str();
        Create_Save(m_save, setup);
    }
    void TearDown() override
    {
        // The manager goes before the save, so its decorations are gone before the save their
        // preset is set through.
        m_manager.reset();
        m_save.Reset();
        Decor_Fixture::TearDown();
    }
    void Find_Global_Scene_By_Index(Resource_Handle& out, s32 index) override
    {
        // Logs the index asked for, then returns the same test scene whatever it is, so no real
        // key images are needed.
        m_images_asked.push_back(index);
        Proto_Fixture::Find_Scene(out, Md5("deco_scene"), true);
    }
    // Posts an invoke of kind 1, since the decoration ignores kind 0, and dispatches at once so
    // the effect can be checked on the next line.
    void Invoke(u32 event_id)
    {
        const Event_Invoke invoke{1, -1, 0, -1, 0, static_cast<s32>(event_id), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        m_events->Dispatch(0.0f);
    }
    static std::vector<bool> Shown(const Tutorial_Control_Decoration& tutorial)
    {
        // One entry per mesh, true when its node is not hidden; this reads the nodes themselves,
        // not the decoration's own flag.
        std::vector<bool> shown;
        for (u32 i = 0; i < tutorial.Get_Meshes().Get_Count(); ++i)
            shown.push_back(
                !static_cast<const Tridex_Mesh_Node_Impl_ST*>(tutorial.Get_Meshes().Get(i).m_mesh.Get())->Is_Hidden());
        return shown;
    }
    void Set_Preset(s32 preset) { m_save->Get_Controller_Mapping().Set(preset); }

    std::string m_pref;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
    std::vector<s32> m_images_asked;
};

TEST_F(Tutorial_Control_Test, The_Key_Image_Follows_The_Preset_Without_Drifting_And_Invokes_Show_It)
{
    // An action whose key image is wide in one preset and plain in the other.
    u32 action = 0;
    // Stays -1 until a suitable action is found, which also ends the search; afterwards it is 0 or
    // 1, so 1 - wide_preset is the other preset.
    s32 wide_preset = -1;
    for (u32 i = 0; i < Control_Name_Count && wide_preset < 0; ++i) {
        const u32 id = Get_Control_Names()[i].id;
        const s32 a = Button_Label_Mapping::Get_Key_Image(0, id);
        const s32 b = Button_Label_Mapping::Get_Key_Image(1, id);
        if (a != No_Key_Image && b != No_Key_Image && Is_Wide(a) != Is_Wide(b)) {
            action = id;
            wide_preset = Is_Wide(a) ? 0 : 1;
        }
    }
    ASSERT_GE(wide_preset, 0) << "no action changes between a wide and a plain key";
    Set_Preset(wide_preset);

    Decoration_Def def;
    def.kind = Deco_Tutorial_Control;
    def.node_name_md5 = Md5("hint");
    def.asset_md5 = action;
    def.activate_event_id = 5;
    def.deactivate_event_id = 6;
    def.spawn_transform.m[12] = 3.0f;
    def.spawn_transform.m[13] = 4.0f;
    auto* tutorial = static_cast<Tutorial_Control_Decoration*>(m_manager->Spawn(def));
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->Is_Active());
    ASSERT_TRUE(Is_Wide(tutorial->Get_Image()));
    EXPECT_EQ(m_images_asked, std::vector<s32>{tutorial->Get_Image()});
    ASSERT_NE(tutorial->Get_Image_Transform(), nullptr);
    // Gives x scale, y scale, x and y position, read afresh on each call because a rebuild
    // replaces the transform.
    auto scale = [&] {
        const JQZ_ORVO::Mtx44& m = tutorial->Get_Image_Transform()->Get_Local_Matrix();
        return std::vector<float>{m.m[0], m.m[5], m.m[12], m.m[13]};
    };
    EXPECT_EQ(scale(), (std::vector<float>{2.0f, 0.875f, 3.0f, 4.0f}));
    // Hidden until its activate event.
    EXPECT_EQ(Shown(*tutorial), (std::vector<bool>{false, false}));
    Invoke(5);
    EXPECT_EQ(Shown(*tutorial), (std::vector<bool>{true, true}));

    // Scaling an already scaled matrix would leave x at 2 under the plain preset and bring it to 4
    // at the next wide one.
    for (int round = 0; round < 2; ++round) {
        Set_Preset(1 - wide_preset);
        Step(0.0f, 0.0f);
        EXPECT_FALSE(Is_Wide(tutorial->Get_Image()));
        EXPECT_EQ(scale(), (std::vector<float>{1.0f, 1.0f, 3.0f, 4.0f}));
        EXPECT_EQ(Shown(*tutorial), (std::vector<bool>{true, true}));
        Set_Preset(wide_preset);
        Step(0.0f, 0.0f);
        EXPECT_EQ(scale(), (std::vector<float>{2.0f, 0.875f, 3.0f, 4.0f}));
    }
    EXPECT_EQ(Placed_Count(), 1u); // each rebuild replaced the image
    Invoke(6);
    EXPECT_EQ(Shown(*tutorial), (std::vector<bool>{false, false}));
    m_manager->Kill(def.node_name_md5);
    EXPECT_EQ(Placed_Count(), 0u);
}

} // namespace
