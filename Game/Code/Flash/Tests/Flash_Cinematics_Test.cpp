// The cinematics screen over the real cinematic movie, run by the Flash manager's update and loading
// threads: the clip's pictures by the movie's time, the subtitles, and the end by the movie's
// call-out, by accept, or at once when the clip cannot play.
#include "Clip_Encoder.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Flash/Flash_Manager.h"
#include "Flash/Movies/Cinematic_Movie.h"
#include "Installed_Texts.h"
#include "Menu/Menu_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Screens/Front/Screen_Flash_Cinematics.h"
#include "Movie/Movie.h"
#include "Scripting/Scripting_Impl.h"
#include "System/Input/Controller.h"
#include "Video/Movie_Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

constexpr float Step_Seconds = 1.0f / 60.0f;
constexpr u32 Clip_Fps = 10;
constexpr u32 Clip_Pictures = 20;

/// The luma of picture index: every picture is one flat grey, each a step brighter.
JQZ_ORVO::u8 Picture_Luma(u32 index) { return JQZ_ORVO::u8(30 + 9 * index); }

class Accept_Controller final : public Game_Controller {
public:
    bool accept = false;
    bool Was_Pressed(u32 i) override { return accept && i == Menu_Navigator::Control_Accept; }
    bool Was_Released(u32) override { return false; }
    bool Is_Down(u32 i) override { return Was_Pressed(i); }
    float Get_Value(u32) override { return 0.0f; }
    void Set_Motor(s32, float) override {}
    bool Is_Connected() override { return true; }
    bool Is_Responding() override { return true; }
    bool Is_Input_Disabled() override { return false; }
    bool Any_Button_Pressed() override { return accept; }
    void Set_Input_Disabled(bool) override {}
    void Block_Input(float) override {}
    void Set_Dead_Zone(float, s32) override {}
};

class Plain_Screen final : public Menu_Screen {
public:
    explicit Plain_Screen(const char* name) : m_name(name) {}
    const char* Get_Name() const override { return m_name; }

private:
    const char* m_name;
};

class Flash_Cinematics_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Is_Made());
        Video_Gen::Clip_Spec spec;
        spec.width = 64;
        spec.height = 48;
        spec.fps = Clip_Fps;
        spec.pictures = Clip_Pictures;
        spec.draw = [](u32 index, Video_Gen::Picture& p) {
            std::fill(p.y.begin(), p.y.end(), Picture_Luma(index));
            std::fill(p.cb.begin(), p.cb.end(), 128);
            std::fill(p.cr.begin(), p.cr.end(), 128);
        };
        spec.sound = [](double s) { return float(0.3 * std::sin(2.0 * 3.14159265 * 440.0 * s)); };
        std::vector<JQZ_ORVO::u8> bytes;
        std::string error;
        ASSERT_TRUE(Video_Gen::Encode_Clip(spec, bytes, error)) << error;
        FILE* file = std::fopen((m_folder / "clip.ogv").c_str(), "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);

        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting);
        Store_Script("system.base.lua", "");

        Create_Flash_Manager(m_flash);
        // The cinematics of these tests play the clip written here.
        for (const char* name : {"opening", "ending"})
            m_flash->Get_Movie_Loader().Register_Movie(name, [this] {
                m_movie = new Cinematic_Movie(m_clip_path);
                return m_movie;
            });
        m_clip_path = m_folder / "clip.ogv";
    }
    void TearDown() override
    {
        m_menus.Reset();
        m_flash.Reset();
        m_scripting.Reset();
    }

    void Store_Script(const char* name, const std::string& text)
    {
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Generate_MiniMD5(name), u32(text.size()), text.c_str());
    }
    /// The menus with first as their first screen, driven by the test's controller.
    void Start(Menu_Screen* first)
    {
        Create_Menu_Manager(m_menus, first);
        m_menus->Set_Controlling_Player(true, 0);
        m_menus->Get_Navigator().Set_Controller_Override(m_controller.Get());
    }
    /// One logic step in the game's order: the Flash pass around the step, then the menus.
    void Step()
    {
        m_flash->Begin_Update(Step_Seconds);
        m_flash->End_Update();
        m_menus->Update(Step_Seconds);
    }
    Menu_Screen* Top() const { return m_menus->Get_Screen(m_menus->Get_Stack_Count() - 1); }
    /// Steps until done answers true; the clip's decoder runs on a thread of its own, so the steps
    /// are paced by the poll, guarded by its time-out.
    bool Step_Until(const std::function<bool()>& done)
    {
        return Testing::Poll_Until([&] {
            if (done())
                return true;
            Step();
            return false;
        });
    }
    /// Steps until the screen is on top with its fade done and its movie loaded.
    bool Run_Until_Playing(Screen_Flash_Cinematics* screen)
    {
        return Step_Until([&] {
            return Top() == screen && m_menus->Get_Fade() >= 1.0f && !screen->Is_Loading() && m_movie;
        });
    }
    bool Run_Until_Top(Menu_Screen* screen)
    {
        return Step_Until([&] { return Top() == screen && m_menus->Get_Fade() >= 1.0f; });
    }

    Testing::Scratch_Folder m_folder{"tessery_cinematic_"};
    std::string m_clip_path;
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    Owner_Ptr<Flash_Manager> m_flash;
    Owner_Ptr<Menu_Manager> m_menus;
    Ref_Ptr<Accept_Controller> m_controller{new Accept_Controller};
    Cinematic_Movie* m_movie = nullptr;
};

} // namespace

TEST_F(Flash_Cinematics_Test, Plays_Its_Clip_With_Subtitles_And_Ends_By_The_Movie_Callback)
{
    // Upper case names the same text; the second line overlaps the first and wins; the first
    // line comes back.
    Store_Script("subtitles.opening.lua", "subtitle(0.5, 1.0, 'CINEMATIC_INTRO1')\n"
                                          "subtitle(0.8, 1.5, 'cinematic_intro2')\n"
                                          "subtitle(1.6, 1.9, 'cinematic_intro1')\n");
    Installed_Texts texts({{"cinematic_intro1", "Dawn comes"}, {"cinematic_intro2", "The light returns"},
                           {"loading", "Loading"}});
    Scoped_Log_Capture log(9);
    Ref_Ptr<Menu_Screen> follower(new Plain_Screen("Screen_Follower"));
    Ref_Ptr<Menu_Screen> cinematic = Create_Screen_Flash_Cinematics("opening", follower.Get());
    auto* screen = static_cast<Screen_Flash_Cinematics*>(cinematic.Get());
    ASSERT_EQ(3u, screen->Get_Subtitles().Get_Line_Count());
    Start(cinematic.Get());
    ASSERT_TRUE(Run_Until_Playing(screen));

    struct Row {
        float time;
        const char* text;
        float alpha;
        u32 starts;
    };
    const Row rows[] = {
        {0.30f, "", 0.0f, 0},
        {0.60f, "Dawn comes", 0.5f, 1},
        {0.75f, "Dawn comes", 1.0f, 1},
        {0.90f, "The light returns", 0.5f, 2},
        {1.20f, "The light returns", 1.0f, 2},
        {1.40f, "The light returns", 0.5f, 2},
        {1.55f, "", 0.0f, 2},
        {1.70f, "Dawn comes", 0.5f, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        while (screen->Get_Subtitles().Get_Time() < row.time)
            Step();
        EXPECT_STREQ(row.text, screen->Get_Shown_Subtitle().C_Str());
        // A step's worth of fade either way.
        EXPECT_NEAR(row.alpha, screen->Get_Shown_Subtitle_Alpha(), 0.1f);
        EXPECT_EQ(row.starts, screen->Get_Subtitles().Get_Line_Starts());
        // The picture due at the movie's time shows (the clip's first picture at its first advance).
        ASSERT_NE(nullptr, m_movie);
        const u32 due = std::min(Clip_Pictures - 1, m_movie->Get_Time_Ms() * Clip_Fps / 1000);
        EXPECT_NEAR(double(Picture_Luma(due)), double(m_movie->Get_Centre_Luma()), 3.0);
        EXPECT_EQ(due * 1000 / Clip_Fps, m_movie->Get_Picture_Time_Ms());
    }
    EXPECT_FALSE(log->Contains("Flash cinematic called an engine callback"));

    // The clip ends after its last picture: the movie calls out and the follower takes over.
    ASSERT_TRUE(Run_Until_Top(follower.Get()));
    EXPECT_TRUE(log->Contains("Flash cinematic called an engine callback 'cinematicFinished'"));
    EXPECT_EQ(1, m_menus->Get_Stack_Count());
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO)) << "the clip and its sound are closed";
}

TEST_F(Flash_Cinematics_Test, Accept_Skips_The_Playing_Clip)
{
    Scoped_Log_Capture log(9);
    Ref_Ptr<Menu_Screen> follower(new Plain_Screen("Screen_Follower"));
    Ref_Ptr<Menu_Screen> cinematic = Create_Screen_Flash_Cinematics("ending", follower.Get());
    auto* screen = static_cast<Screen_Flash_Cinematics*>(cinematic.Get());
    EXPECT_EQ(0u, screen->Get_Subtitles().Get_Line_Count()) << "no subtitle script, no lines";
    Start(cinematic.Get());
    ASSERT_TRUE(Run_Until_Playing(screen));
    ASSERT_TRUE(Step_Until([&] { return m_movie->Get_Pictures_Shown() >= 3; }));
    EXPECT_FALSE(m_movie->Is_Finished());
    EXPECT_NE(nullptr, m_movie->Get_Player().Get_Decoder());
    EXPECT_NE(0u, SDL_WasInit(SDL_INIT_AUDIO));

    m_controller->accept = true;
    Step();
    m_controller->accept = false;
    ASSERT_TRUE(Run_Until_Top(follower.Get()));
    EXPECT_FALSE(log->Contains("Flash cinematic called an engine callback"));
    // The skipped clip and its sound are closed.
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));
}

TEST_F(Flash_Cinematics_Test, A_Clip_That_Cannot_Play_Ends_At_Once_And_Without_Follower_The_Screen_Pops)
{
    m_clip_path = m_folder / "missing.ogv";
    Scoped_Log_Capture log(9);
    Ref_Ptr<Menu_Screen> below(new Plain_Screen("Screen_Below"));
    Start(below.Get());
    ASSERT_TRUE(Run_Until_Top(below.Get()));
    Ref_Ptr<Menu_Screen> cinematic = Create_Screen_Flash_Cinematics("ending", nullptr);
    static_cast<Plain_Screen*>(below.Get())->Set_Change_Request(Make_Push_Request(cinematic.Get(), 1), false);
    ASSERT_TRUE(Step_Until([&] { return m_menus->Is_Screen_In_Stack("Screen_Flash_Cinematics"); }));
    ASSERT_TRUE(Step_Until([&] { return !m_menus->Is_Screen_In_Stack("Screen_Flash_Cinematics"); }));
    ASSERT_TRUE(Run_Until_Top(below.Get()));
    EXPECT_EQ(1, m_menus->Get_Stack_Count());
    EXPECT_TRUE(log->Contains("cannot be played"));
    EXPECT_TRUE(log->Contains("Flash cinematic called an engine callback 'cinematicFinished'"));
}

// The splash's player, paused by a skip, stays paused for good; the cinematics play their own, with
// their sound or, on a machine without a sound device, silently.
TEST_F(Flash_Cinematics_Test, A_Paused_Splash_Player_Stays_Paused_While_Cinematics_Play_With_Or_Without_Sound)
{
    namespace Video = JQZ_Ombrelite_Jul_2007;
    // The splash skipped: its player paused, then stopped.
    ASSERT_TRUE(Video::Start_Movie(m_clip_path.c_str()));
    Video::Pause_Movie();
    Video::Stop_Movie();
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));

    struct Row {
        const char* audio_driver; ///< SDL's audio driver while the cinematic plays
        bool sound;
    };
    const char* const driver = SDL_getenv("SDL_AUDIODRIVER");
    ASSERT_NE(nullptr, driver);
    const std::string game_driver = driver;
    for (const Row& row : {Row{"dummy", true}, Row{"no_such_driver", false}}) {
        SCOPED_TRACE(row.audio_driver);
        // Read by SDL when its audio starts, which is with each clip.
        ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));
        SDL_setenv("SDL_AUDIODRIVER", row.audio_driver, 1);
        Scoped_Log_Capture log(9);
        m_movie = nullptr;
        Ref_Ptr<Menu_Screen> follower(new Plain_Screen("Screen_Follower"));
        Ref_Ptr<Menu_Screen> cinematic = Create_Screen_Flash_Cinematics("opening", follower.Get());
        auto* screen = static_cast<Screen_Flash_Cinematics*>(cinematic.Get());
        Start(cinematic.Get());
        ASSERT_TRUE(Run_Until_Playing(screen));
        // Every picture, each at the movie's time, with or without sound.
        u32 seen = 0;
        bool looked = false;
        ASSERT_TRUE(Step_Until([&] {
            if (m_movie->Get_Pictures_Shown() > seen) {
                // The clip opened at the movie's first present, before its first picture.
                if (!looked) {
                    looked = true;
                    EXPECT_EQ(row.sound, m_movie->Get_Player().Has_Sound_Device());
                    EXPECT_EQ(!row.sound, log->Contains("Cinematic '" + m_clip_path + "' plays without sound"));
                }
                seen = m_movie->Get_Pictures_Shown();
                const u32 due = std::min(Clip_Pictures - 1, m_movie->Get_Time_Ms() * Clip_Fps / 1000);
                EXPECT_EQ(due * 1000 / Clip_Fps, m_movie->Get_Picture_Time_Ms());
                EXPECT_NEAR(double(Picture_Luma(due)), double(m_movie->Get_Centre_Luma()), 3.0);
            }
            return m_movie->Is_Finished();
        }));
        EXPECT_EQ(Clip_Pictures, m_movie->Get_Pictures_Shown());
        ASSERT_TRUE(Run_Until_Top(follower.Get()));
        EXPECT_FALSE(log->Contains("cannot be played"));
        m_menus.Reset();
        SDL_setenv("SDL_AUDIODRIVER", game_driver.c_str(), 1);

        // The splash's player never plays again, even once started anew.
        ASSERT_TRUE(Video::Start_Movie(m_clip_path.c_str()));
        EXPECT_TRUE(Video::Get_Process_Movie_Player().Is_Paused());
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(Video::Update_Movie());
        EXPECT_EQ(nullptr, Video::Get_Movie_Plane_Y());
        Video::Stop_Movie();
    }
}

TEST(Subtitle_Script_Test, Lines_Past_The_Thirty_Second_Are_Refused_With_An_Error_Line)
{
    Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> scripting;
    JQZ_Ombrelite_Jul_2007::Create_Scripting(scripting);
    auto store = [&](const char* name, const std::string& text) {
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(scripting.Get())
            ->Store_Script(Generate_MiniMD5(name), u32(text.size()), text.c_str());
    };
    store("system.base.lua", "");
    store("subtitles.long.lua", "for i = 0, 33 do subtitle(i, i + 1, 'cinematic_outro1') end");
    Scoped_Log_Capture log(9);
    Subtitle_Script script("long");
    EXPECT_EQ(Subtitle_Script::Max_Lines, script.Get_Line_Count());
    EXPECT_EQ(31.0f, script.Get_Line(31).start);
    EXPECT_TRUE(log->Contains(JQZ_Core_Dec_2005::Log_Channel_Error, "no room for line"));
}
