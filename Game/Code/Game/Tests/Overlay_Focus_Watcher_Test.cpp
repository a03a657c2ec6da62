// Tests of the overlay and focus watcher: the cursor belongs to the user while either the online
// overlay is open or the game window lacks the keyboard focus.
#include "Stream_Test_Support.h"

#include "Engine/Input_Settings.h"
#include "Game/Overlay_Focus_Watcher.h"
#include "Online/Online_Context.h"
#include "Online/Online_Interfaces.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class Overlay_Focus_Watcher_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        const std::string here = std::filesystem::current_path().string();
        std::filesystem::create_directories(here + "/rendezvous");
        std::filesystem::create_directories(here + "/pref");
        Online_Config config;
        config.m_rendezvous_dir = here + "/rendezvous";
        config.m_pref_dir = here + "/pref/";
        m_context = std::make_unique<Online_Context>(config);
        ASSERT_TRUE(m_context->Is_Ready());
        m_context->Make_Current();
        JQZ_Ombrelite_Jul_2007::Get_Input_Settings(&m_saved_settings);
    }
    void TearDown() override
    {
        m_watcher.Reset();
        JQZ_Ombrelite_Jul_2007::Set_Input_Settings(m_saved_settings);
        Online_Context::Clear_Current();
        m_context.reset();
        Scratch_Dir_Test::TearDown();
    }
    // The game window is focused when it is the window with the keyboard focus (none here).
    void Set_Focused(bool focused, bool control_focus = true)
    {
        JQZ_Ombrelite_Jul_2007::Input_Settings settings = m_saved_settings;
        settings.control_focus = control_focus;
        settings.main_window = focused ? nullptr : &m_other_window;
        JQZ_Ombrelite_Jul_2007::Set_Input_Settings(settings);
    }
    void Overlay(bool active)
    {
        m_context->Post_Overlay_Activated(active);
        SteamAPI_RunCallbacks();
    }

    std::unique_ptr<Online_Context> m_context;
    JQZ_Ombrelite_Jul_2007::Input_Settings m_saved_settings;
    int m_other_window = 0;
    JQZ_ORVO::Owner_Ptr<Overlay_Focus_Watcher> m_watcher;
};

} // namespace

TEST_F(Overlay_Focus_Watcher_Test, System_UI_Is_On_While_Overlay_Or_Lost_Focus_Takes_The_User)
{
    Create_Overlay_Focus_Watcher(m_watcher);
    EXPECT_EQ(Get_Overlay_Focus_Watcher(), m_watcher.Get());
    Set_Focused(true);
    m_watcher->Update();
    EXPECT_FALSE(m_watcher->Is_System_UI_On());

    Overlay(true);
    EXPECT_TRUE(m_watcher->Is_System_UI_On());
    Set_Focused(false);
    m_watcher->Update();
    // The overlay closes while the window is still unfocused: the cursor stays the user's.
    Overlay(false);
    EXPECT_TRUE(m_watcher->Is_System_UI_On());
    Set_Focused(true);
    m_watcher->Update();
    EXPECT_FALSE(m_watcher->Is_System_UI_On());

    // Gone with its registration: a later overlay record reaches nothing.
    m_watcher.Reset();
    EXPECT_EQ(Get_Overlay_Focus_Watcher(), nullptr);
    Overlay(true);
}

TEST_F(Overlay_Focus_Watcher_Test, Without_Control_Focus_Another_Window_In_Front_Is_No_System_UI)
{
    Create_Overlay_Focus_Watcher(m_watcher);
    Set_Focused(false, false);
    m_watcher->Update();
    EXPECT_FALSE(m_watcher->Is_System_UI_On());
    // The overlay still takes the user.
    Overlay(true);
    EXPECT_TRUE(m_watcher->Is_System_UI_On());
}
