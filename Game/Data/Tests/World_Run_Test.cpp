// The real program over the built data, run headless from a folder of its own: it boots into the
// game and ends cleanly on SIGINT with no error line; with its data file cut short it reports the
// fatal error exactly once and still ends cleanly. Error lines are the console's red ones.
#include "Program_Run.h"
#include "Scenery_Colours.h"

#include "Core/Poll_Until.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Error_Colour;

namespace {

std::string Read_File(const std::string& path) { return Testing::Read_Whole_File(path); }

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

constexpr const char* Warning_Colour = "\x1b[93m";

// The program in a folder of its own with its data file and sounds, its console on a terminal.
class World_Run_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_run_", error)) << error;
        m_dir = m_run.Dir();
        m_pref = m_run.Pref_Dir();
        m_run.Link_Sounds();
    }

    // Starts the program with its console on a terminal, its frames paced and without the level
    // waits; extra is one more argument, or null; the environment is the run's beyond the common one.
    pid_t Start(const char* extra = nullptr, Program_Run::Options options = {})
    {
        options.console = Program_Run::Console_To::Terminal;
        options.paced = true;
        options.skip_level_waits = true;
        if (extra != nullptr)
            options.arguments.push_back(extra);
        return m_run.Start(options);
    }

    // Every user record on the program's online layer.
    std::string Users_Text() const
    {
        std::string text;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(m_dir + "/online/users", ignored))
            text += Read_File(entry.path().string());
        return text;
    }
    static std::string Hex(const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    Program_Run m_run;
    std::string m_dir;
    std::string m_pref;
};

} // namespace

TEST_F(World_Run_Test, Boots_Into_The_Start_Level_Runs_Its_Script_And_Ends_Cleanly_With_No_Error_Line)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The world's start level by default; the other one when the command line names it.
    struct Case {
        const char* argument;
        const char* level;
    };
    const Case cases[] = {{nullptr, "levels.meadow_gate"},
                          {"-startup_level:levels.quarry_steps", "levels.quarry_steps"},
                          {"-startup_level:levels.hollow_camp", "levels.hollow_camp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        m_run.Write_Stream();
        std::error_code ignored;
        fs::remove_all(m_dir + "/home", ignored);
        Program_Run::Options options;
        options.environment = {{"TESSERY_ONLINE_LANGUAGE", "english"}};
        const pid_t pid = Start(c.argument, options);
        ASSERT_GT(pid, 0);
        // Boot has loaded every game-wide resource and script, the game has entered its level and
        // the level's script has seen a step of play.
        const std::string first_update = std::string(c.level) + ": first update";
        ASSERT_TRUE(m_run.Wait_For_Console(first_update.c_str())) << m_run.Console();
        // Friends see that the player plays the story: the user's record on the online layer
        // carries the presence text (hex-coded).
        const std::string presence = "presence x" + Hex("Playing the story: ");
        EXPECT_TRUE(Testing::Poll_Until([&] { return Users_Text().find(presence) != std::string::npos; }))
            << Users_Text();
        EXPECT_EQ(0, m_run.Interrupt_And_Wait(pid));
        m_run.Close_Terminal();

        const std::string console = m_run.Console();
        const std::string log = Read_File(m_pref + "log.txt");
        for (const char* line : {"## Initial data loaded", "## Global data loaded", "Menu_Manager: starting a story game",
                                 "Game_Manager: state_gameplay", "Online presence to 4.", "~System_Cycler - Remove log listener",
                                 // the gameplay layer's stored bounds (its quads' box) grown by 2.5 a side
                                 "Gameplay layer size: (85.000000, 35.000000)"})
            EXPECT_NE(std::string::npos, log.find(line)) << line;
        // The level script's callbacks ran in order: entry, a step, and the exit as the game closed.
        const size_t entered = log.find(std::string(c.level) + ": entered");
        const size_t updated = log.find(first_update);
        const size_t left = log.find(std::string(c.level) + ": left");
        EXPECT_NE(std::string::npos, entered);
        EXPECT_NE(std::string::npos, left);
        EXPECT_LT(entered, updated);
        EXPECT_LT(updated, left);
        // The switch goes straight into the level: the menus' opening cinematic is not played.
        EXPECT_EQ(std::string::npos, log.find("Loading flash movie 'opening'"));
        // Only the level asked for was entered.
        for (const char* other :
             {"levels.meadow_gate: entered", "levels.quarry_steps: entered", "levels.hollow_camp: entered"}) {
            if (std::string(other).find(c.level) != 0) {
                EXPECT_EQ(std::string::npos, log.find(other)) << other;
            }
        }
        // The console does colour its lines (the warning of the entity manager's seed is yellow)...
        EXPECT_NE(std::string::npos, console.find(Warning_Colour));
        // ...and none is an error.
        EXPECT_EQ(0u, Count(console, Error_Colour)) << console;
        EXPECT_EQ(0u, Count(console, "Assert failed")) << console;
        // Boot asked for the sound event project (the volumes go to its categories from then on),
        // which loaded with every category and event the game names.
        EXPECT_NE(std::string::npos, log.find("******************** VOLUMES"));
        for (const char* complaint : {"Error loading event file", "AUDIO EVENT DEFINED IN C++ NOT FOUND",
                                      "Trying to set volume for category"})
            EXPECT_EQ(std::string::npos, log.find(complaint)) << complaint;
        // The debug console found its font mesh in the data.
        EXPECT_EQ(std::string::npos, console.find("has no usable entry in its table"));
    }
}

// Where a point of a layer lands in the 320 x 240 window: the camera stands at the level's entry point,
// 74 units in front of the gameplay plane, looking along +z with the in-game field of view (20 degrees
// over the diagonal of the 16:9 picture, as the engine divides it), and the picture is letterboxed to
// 320 x 180. Layers behind the gameplay plane (z > 0) look smaller, layers in front of it larger.
struct Layer_Point {
    const char* what;
    double x, y, z;
    bool (*is)(const Testing::Rgb&); // the colour class of the layer's art there
};

void Window_Pixel(const Layer_Point& p, double camera_x, double camera_y, int& px, int& py)
{
    const double aspect = 16.0 / 9.0;
    const double t = std::tan(10.0 * M_PI / 180.0);
    const double half_height = std::sqrt(t * t / (aspect + 1.0)) * (p.z + 74.0);
    const double scale = 90.0 / half_height; // pixels per unit at that depth
    px = static_cast<int>(std::lround(160.0 + (p.x - camera_x) * scale));
    py = static_cast<int>(std::lround(120.0 - (p.y - camera_y) * scale));
}

// Each start level seen from its entry point a few frames after entry: all five layers drawn in their
// order, each through its own depth, in the colours its art paints there. The points lie well inside
// their shapes (inside a brick, clear of the mortar: the stones' bricks are half a unit high and a
// unit wide); the pairs at a block's edge show that the camera is at the entry point and not at the
// origin. The fourth and fifth layers' dark banks along the picture's foot differ in darkness.
TEST_F(World_Run_Test, A_Frame_Drawn_In_The_Level_Shows_Every_Layer_At_Its_Place_From_The_Entry_Point)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    using namespace Scenery_Colours;
    struct Case {
        const char* argument;
        const char* level;
        double entry_x, entry_y;
        std::vector<Layer_Point> points;
    };
    auto fields_green = [](const Testing::Rgb& c) { return c.g > c.r + 25 && c.g > c.b + 25; };
    auto near_bank = [](const Testing::Rgb& c) { return Brightest(c) >= 21 && Brightest(c) < 80; };
    auto nearer_bank = [](const Testing::Rgb& c) { return Brightest(c) < 21; };
    auto quarry_crags = [](const Testing::Rgb& c) {
        return c.r > c.g && c.g > c.b && c.r - c.b >= 30 && c.r - c.b <= 80 && c.r < 150;
    };
    auto quarry_warm = [](const Testing::Rgb& c) { return c.r > c.b + 40 && c.r > c.g; };
    const Case cases[] = {
        {nullptr,
         "levels.meadow_gate",
         2.0,
         0.0,
         {{"sky (layer 1)", 2.0, 6.0, 60.0, Fields_Sky},
          // Clear of the glow left of the entry, which a fast machine still shows five frames in.
          {"hills (layer 2), left of the player", -2.0, -7.5, 35.0, fields_green},
          {"ground", 2.0, -6.9, 0.0, Fields_Soil},
          {"red block", -6.25, -3.75, 0.0, Fields_Warm_Stone},
          {"red block's left edge", -7.75, -3.75, 0.0, Fields_Warm_Stone},
          {"sky left of the red block", -8.5, -3.75, 0.0, Fields_Sky},
          {"yellow block", 6.25, -2.75, 0.0, Fields_Pale_Stone},
          // Clear of the falling player whatever the steps per frame: a slow machine steps more per frame.
          {"sky between the player and the yellow block", 3.2, -1.0, 0.0, Fields_Sky},
          {"bank (layer 4)", -7.0, -6.33, -10.0, near_bank},
          {"nearer bank (layer 5)", 9.0, -5.62, -20.0, nearer_bank}}},
        {"-startup_level:levels.quarry_steps",
         "levels.quarry_steps",
         2.0,
         0.0,
         {{"sky (layer 1)", 2.0, 6.0, 60.0, Quarry_Sky},
          {"crags (layer 2)", -10.0, -7.5, 25.0, quarry_crags},
          {"ground", 2.0, -6.9, 0.0, Quarry_Rock},
          {"top step", 4.25, -1.25, 0.0, Quarry_Slate},
          {"lowest step's left edge", -5.75, -4.75, 0.0, Quarry_Slate},
          // Above the shooters' line of fire: how far their volleys have flown by the captured
          // frame depends on how many steps a frame ran.
          {"far crags left of the lowest step", -6.5, -3.2, 0.0, quarry_warm},
          {"bank (layer 4)", -7.0, -6.33, -10.0, near_bank},
          {"nearer bank (layer 5)", 9.0, -5.62, -20.0, nearer_bank}}},
    };
    const std::string capture = m_dir + "/level.bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::error_code ignored;
        fs::remove(capture, ignored);
        fs::remove_all(m_dir + "/home", ignored);
        m_run.Write_Stream();
        const pid_t pid = Start(c.argument, Program_Run::Capture_Options(capture, "5"));
        ASSERT_GT(pid, 0);
        // The capture asks the program to quit once it is written.
        EXPECT_EQ(0, m_run.Wait_For_Exit(pid));
        m_run.Close_Terminal();

        SDL_Surface* pixels = Testing::Load_Capture(capture);
        ASSERT_NE(nullptr, pixels) << SDL_GetError() << m_run.Console();
        ASSERT_EQ(320, pixels->w);
        ASSERT_EQ(240, pixels->h);
        for (const Layer_Point& p : c.points) {
            SCOPED_TRACE(p.what);
            int px = 0, py = 0;
            Window_Pixel(p, c.entry_x, c.entry_y, px, py);
            ASSERT_TRUE(px >= 0 && px < 320 && py >= 30 && py < 210) << px << ", " << py;
            const Testing::Rgb c = Testing::Pixel_At(*pixels, px, py);
            EXPECT_TRUE(p.is(c)) << "at " << px << ", " << py << " found " << c.r << " " << c.g << " " << c.b;
        }
        SDL_FreeSurface(pixels);
    }
}

TEST_F(World_Run_Test, Data_File_Cut_Short_Gives_One_Fatal_Report_And_Still_Ends_Cleanly)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    m_run.Write_Stream(m_run.Stream().size() / 2 + 1);
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_run.Wait_For_Console("Fatal error! (Possible cause")) << m_run.Console();
    // The report is raised once, however many steps follow: the program keeps stepping until the
    // log shows it has gone past the report's step.
    ASSERT_TRUE(Testing::Poll_Until([&] { return Read_File(m_pref + "log.txt").find("Stream failure detected") != std::string::npos; },
                                    Program_Run::Stall_Time_Out));
    EXPECT_EQ(0, m_run.Interrupt_And_Wait(pid));
    m_run.Close_Terminal();

    const std::string console = m_run.Console();
    EXPECT_EQ(1u, Count(console, "Assert failed")) << console;
    EXPECT_EQ(std::string::npos, Read_File(m_pref + "log.txt").find("Menu_Manager: starting a story game"));
    EXPECT_NE(std::string::npos, Read_File(m_pref + "log.txt").find("~System_Cycler - Remove log listener"));
}
