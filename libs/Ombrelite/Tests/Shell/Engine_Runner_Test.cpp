// Run_Engine with recording stand-ins: start-up and shut-down order, the window failure, the log.
#include "Core/Log_Capture.h"
#include "Core/Scratch_Folder.h"
#include "Display/Display_Control.h"
#include "Engine/Engine_Runner.h"
#include "Engine/Game_Runner_Control.h"
#include "Engine/Window_Settings.h"
#include "SDL_Platform/SDL_Platform.h"
#include "Shell_Test_Support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

std::vector<std::string> g_events;

bool Runner_Alive() { return Game_Runner_Control::Instance() != nullptr; }

class Recording_Controls : public Engine_Controls {
public:
    Recording_Controls() { g_events.push_back("controls+"); }
    ~Recording_Controls() override { g_events.push_back("controls-"); }
    bool Is_Rumble_Enabled() override { return m_rumble; }
    void Set_Rumble_Enabled(bool enabled) override { m_rumble = enabled; }
    // This value ends up in settings.cfg as "rumble false", which shows that the setting is taken
    // from the controls object.
    bool m_rumble = false;
};

void Create_Recording_Controls(JQZ_ORVO::Owner_Ptr<Engine_Controls>& out) { out.Reset(new Recording_Controls); }

class Runner_Recording_Renderer : public Game_Renderer {
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Render_Callback>> m_callbacks;

public:
    // The plain text is the expected one: the renderer is built before the runner exists and
    // destroyed after it is gone. Any other order changes the event and fails the list comparison.
    Runner_Recording_Renderer() { g_events.push_back(Runner_Alive() ? "renderer+ (after runner)" : "renderer+"); }
    ~Runner_Recording_Renderer() override { g_events.push_back(Runner_Alive() ? "renderer- (runner alive)" : "renderer-"); }
    void Render() override { ++s_frames; }
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Render_Callback>>& Get_Callbacks() override { return m_callbacks; }
    // Static, because the renderer is already destroyed when Run_Engine returns and the test still
    // needs the count.
    static inline int s_frames = 0;
};

void Create_Recording_Renderer(JQZ_ORVO::Owner_Ptr<Game_Renderer>& out, const Render_Slot_Settings*)
{
    out.Reset(new Runner_Recording_Renderer);
}

class Recording_Logic : public Shell_Test::Scripted_Logic {
public:
    Recording_Logic()
    {
        g_events.push_back(Runner_Alive() ? "logic+" : "logic+ (no runner)");
        // A fresh control has a step of 2^126 seconds and no frame wait, so the logic sets a real
        // rate as soon as it is built, which needs the runner to exist by then.
        if (Game_Runner_Control* control = Game_Runner_Control::Instance())
            control->Set_Update_Rate(60.0f);
        // The fourth step sets the quit flag, so the main loop ends by itself without a quit
        // event.
        m_quit_after = 4;
    }
    ~Recording_Logic() override { g_events.push_back("logic-"); }
};

void Create_Recording_Logic(JQZ_ORVO::Owner_Ptr<Game_Logic>& out) { out.Reset(new Recording_Logic); }

void* Recording_Window(JQZ_ORVO::s32* w, JQZ_ORVO::s32* h, float* aspect, JQZ_ORVO::s32 width, JQZ_ORVO::s32 height,
                       bool fullscreen)
{
    g_events.push_back("window " + std::to_string(width) + "x" + std::to_string(height) +
                       (fullscreen ? " fullscreen" : " windowed"));
    return Create_Main_Window(w, h, aspect, width, height, fullscreen);
}

void* No_Window(JQZ_ORVO::s32*, JQZ_ORVO::s32*, float*, JQZ_ORVO::s32, JQZ_ORVO::s32, bool)
{
    g_events.push_back("window failed");
    return nullptr;
}

// A game handler that takes "-nolog" and "-mine".
class Test_Handler : public Command_Line_Option_Handler {
public:
    JQZ_ORVO::String Get_Help_Text() override { return JQZ_ORVO::String("game help %s"); }
    void Reserved() override {}
    // Returning true claims the word for the game. "-nolog" is an engine word as well, so claiming
    // it shows that the handler is asked first.
    bool Parse_Arg(const char* word) override
    {
        std::string w = word;
        return w == "-nolog" || w == "-mine";
    }
};

class Engine_Runner_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = Testing::Make_Scratch_Folder("tessery_runner_");
        ASSERT_FALSE(m_home.empty());
        // Must come before the platform is asked for its preference path, which is derived from
        // this variable.
        setenv("XDG_DATA_HOME", m_home.c_str(), 1);
        vzn::Init_Platform(nullptr);
        m_pref = vzn::Get_Preference_Path();
        // Position 0 means the path begins with the scratch folder. Otherwise the test stops here,
        // before a run could write to the user's own folder.
        ASSERT_EQ(0u, m_pref.find(m_home));
        g_events.clear();
        Engine_Runner_Factories& f = Get_Engine_Runner_Factories();
        // The reference changes the shared table itself. Starting from the defaults keeps every
        // entry that is not replaced below at its normal value.
        f = Default_Engine_Runner_Factories();
        f.create_main_window = Recording_Window;
        f.create_input = [] { g_events.push_back("input+"); };
        f.release_input = [] { g_events.push_back(Runner_Alive() ? "input- (runner alive)" : "input-"); };
        f.create_scripting = [] { g_events.push_back("scripting+"); };
        f.release_scripting = [] { g_events.push_back("scripting-"); };
        f.create_display = [](const Display_Control_Start& start) {
            g_events.push_back(start.native_window != nullptr ? "display+" : "display+ (no window)");
        };
        f.release_display = [] { g_events.push_back(Runner_Alive() ? "display- (runner alive)" : "display-"); };
        m_setup.create_controls = Create_Recording_Controls;
        Set_Save_Window_Rect(true);
    }
    void TearDown() override
    {
        Get_Engine_Runner_Factories() = Default_Engine_Runner_Factories();
        // Empty pointers clear both slots, so a listener left by a run does not hear the lines of
        // the next test.
        JQZ_Core_Dec_2005::Set_Log_Listener(0, JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Log_Listener>());
        JQZ_Core_Dec_2005::Set_Log_Listener(1, JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Log_Listener>());
        vzn::Shutdown_Platform();
        Set_Save_Window_Rect(true);
        Testing::Remove_Tree(m_home);
    }
    // Gives an empty string for a missing file too, so tests that need to know whether a file
    // exists call access instead. The name is appended directly, so m_pref has to end in a
    // separator.
    std::string Read(const std::string& name)
    {
        std::ifstream in(m_pref + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Run(const char* command_line, Command_Line_Option_Handler* handler = nullptr)
    {
        return Run_Engine(nullptr, nullptr, command_line, 1, Create_Recording_Logic, Create_Recording_Renderer,
                          handler, m_setup);
    }

    std::string m_home;
    std::string m_pref;
    Engine_Setup m_setup;
};

TEST_F(Engine_Runner_Test, Starts_And_Shuts_Down_In_Order_And_Writes_The_Settings)
{
    // The count is static and would otherwise still hold the frames of an earlier run in this
    // process.
    Runner_Recording_Renderer::s_frames = 0;
    EXPECT_EQ(0, Run("-windowed -w:640 -h:480"));
    // Shutting down is not the plain reverse of starting: input goes while the runner is still
    // alive, display and renderer after it, and scripting later than both. The texts also place
    // the runner's creation between "renderer+" and "logic+".
    const std::vector<std::string> expected = {
        "controls+",
        "window 640x480 windowed",
        "input+",
        "scripting+",
        "display+",
        "renderer+",
        "logic+",
        "logic-",
        "input- (runner alive)",
        "display-",
        "renderer-",
        "scripting-",
        "controls-",
    };
    EXPECT_EQ(expected, g_events);
    // Four steps at one or more per frame; every frame rendered.
    EXPECT_GE(Runner_Recording_Renderer::s_frames, 1);
    EXPECT_LE(Runner_Recording_Renderer::s_frames, 4);

    const std::string settings = Read("settings.cfg");
    EXPECT_NE(std::string::npos, settings.find("size 640 x 480\n")) << settings;
    EXPECT_NE(std::string::npos, settings.find("fullscreen false\n"));
    // The controls object's rumble setting is saved.
    EXPECT_NE(std::string::npos, settings.find("rumble false\n"));
    const std::string log = Read("log.txt");
    EXPECT_NE(std::string::npos, log.find("------  LOG OPENED ------"));
    EXPECT_NE(std::string::npos, log.find("Command line: -windowed -w:640 -h:480"));
}

TEST_F(Engine_Runner_Test, Exits_1_Creating_Nothing_When_The_Window_Fails)
{
    Get_Engine_Runner_Factories().create_main_window = No_Window;
    EXPECT_EQ(1, Run("-noconsole"));
    // Only the controls exist before the window, so they are all there is to undo.
    EXPECT_EQ((std::vector<std::string>{"controls+", "window failed", "controls-"}), g_events);
    EXPECT_NE(std::string::npos, Read("log.txt").find("Command line: -noconsole"));
    // The early exit leaves no settings file, though the log was already open by then.
    EXPECT_EQ(access((m_pref + "settings.cfg").c_str(), F_OK), -1);
}

TEST_F(Engine_Runner_Test, Game_Words_Never_Reach_The_Engine_And_Unknown_Ones_Ask_For_The_Usage)
{
    Get_Engine_Runner_Factories().create_main_window = No_Window;
    Test_Handler handler;
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(7, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    // The handler takes the first two words and the engine gets the others. The conversions in
    // "-what%s%n" must reach the log as plain text.
    EXPECT_EQ(1, Run("-nolog -mine -what%s%n -noconsole", &handler));
    // "-nolog" was the game's: the log file is still written.
    EXPECT_NE(std::string::npos, Read("log.txt").find("Unknown command line parameter: -what%s%n"));
    EXPECT_FALSE(log->Has_Line("Unknown command line parameter: -mine"));
    EXPECT_TRUE(log->Has_Line("Usage:"));
    EXPECT_TRUE(log->Has_Line("-nocontrolfocus\tTake pad input even if main window not in focus"));
    EXPECT_TRUE(log->Has_Line("game help %s\n"));
}

TEST_F(Engine_Runner_Test, Nolog_Writes_No_Log_File_And_Nowinpos_No_Settings)
{
    // A whole run, which writes the settings at its end unless told not to.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(7, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    EXPECT_EQ(0, Run("-nolog -noconsole -nowinpos -windowed"));
    EXPECT_EQ(1, std::count(g_events.begin(), g_events.end(), "logic-")) << "the game ran to its end";
    EXPECT_TRUE(log->Has_Line("Not writing log file."));
    EXPECT_EQ(access((m_pref + "log.txt").c_str(), F_OK), -1);
    // The option clears a flag that outlives the run, which is why a complete run still leaves no
    // settings file.
    EXPECT_FALSE(Get_Save_Window_Rect());
    EXPECT_EQ(access((m_pref + "settings.cfg").c_str(), F_OK), -1);
}

} // namespace
