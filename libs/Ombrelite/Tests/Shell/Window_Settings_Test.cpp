// "settings.cfg": the line matching rules, defaults, corrections, conversion and writing.
#include "Core/Scratch_Folder.h"
#include "Engine/Window_Settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Only 1920 x 1080 and 1280 x 720 are modes of the test display.
bool Test_Display_Mode(JQZ_ORVO::s32 w, JQZ_ORVO::s32 h) { return (w == 1920 && h == 1080) || (w == 1280 && h == 720); }

// The first pair is the size used when the file gives none or an impossible one, the second the
// desktop: a full-screen width of 4000 is expected to come out as 1920.
const Settings_Display Display = {1280, 720, 1920, 1080, Test_Display_Mode};

// Gives each test a scratch folder of its own and puts the save switch back to true before and
// after it, because that switch is set through a free function and would otherwise carry over into
// the next test.
class Window_Settings_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = Testing::Make_Scratch_Folder("tessery_settings_");
        // Checked before the slash is added: an empty name would otherwise turn into "/", and
        // TearDown would pass the root folder to Remove_Tree.
        ASSERT_FALSE(m_folder.empty());
        m_folder += "/";
        Set_Save_Window_Rect(true);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so a test that turned the switch off cannot
        // change the ones after it.
        Set_Save_Window_Rect(true);
        Testing::Remove_Tree(m_folder);
    }
    void Put(const char* name, const std::string& text)
    {
        // Opening truncates, so a second Put of the same name replaces the old text. The stream
        // closes on return, which puts the text on disk before Read is called.
        std::ofstream out(m_folder + name, std::ios::binary);
        out << text;
    }
    std::string Get(const char* name)
    {
        // A missing file comes back as an empty string, so absence has to be tested with Exists.
        std::ifstream in(m_folder + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const char* name) { return access((m_folder + name).c_str(), F_OK) == 0; }
    Window_Settings Read()
    {
        // A fresh object on each call keeps values of an earlier read from hiding a line that was
        // not read.
        Window_Settings s;
        Read_Settings_From(m_folder.c_str(), Display, s);
        return s;
    }

    std::string m_folder;
};

// The flags and the quality differ from the defaults (true and 2), so a skipped line shows up. The
// text must match the writer's format to the byte, and y 50 lies below the top margin, so no
// correction alters it.
const char* const Full_File = "main loc 100, 50 size 1280 x 720\n"
                              "cons loc 5, 6 size 700 x 500\n"
                              "fullscreen false\n"
                              "vsync false\n"
                              "rumble false\n"
                              "graphics_quality 3\n";

TEST_F(Window_Settings_Test, A_Missing_File_Gives_The_Defaults)
{
    Window_Settings s = Read();
    EXPECT_EQ(1280, s.main_width);
    EXPECT_EQ(720, s.main_height);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.vsync);
    EXPECT_TRUE(s.rumble);
    EXPECT_EQ(2, s.graphics_quality);
    // Position 0, 0 is above the 16-pixel top margin: centred.
    EXPECT_EQ(Window_Pos_Centred, s.main_y);
    // The axes are corrected apart: y becomes centred while x keeps its 0.
    EXPECT_EQ(0, s.main_x);
}

TEST_F(Window_Settings_Test, Reads_Every_Line_And_Writes_The_Same_Text_Back)
{
    Put("settings.cfg", Full_File);
    Window_Settings s = Read();
    EXPECT_EQ(100, s.main_x);
    EXPECT_EQ(50, s.main_y);
    EXPECT_EQ(5, s.console_x);
    EXPECT_EQ(500, s.console_height);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.vsync);
    EXPECT_FALSE(s.rumble);
    EXPECT_EQ(3, s.graphics_quality);
    Write_Settings_To(m_folder.c_str(), s);
    EXPECT_EQ(Full_File, Get("settings.cfg"));
    EXPECT_FALSE(Exists("settings.cfg.tmp"));
}

// One text with the values expected after parsing. The name also becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct Parse_Case {
    const char* name;
    const char* text;
    bool fullscreen, vsync, rumble;
    int quality, main_x, main_width;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Parse_Case& c, std::ostream* os) { *os << c.name; }

class Settings_Parse_Test : public ::testing::TestWithParam<Parse_Case> {};

TEST_P(Settings_Parse_Test, Matches_The_Formats_In_Order)
{
    const Parse_Case& c = GetParam();
    Window_Settings s;
    // 777 is a marker that survives unless the text supplies a width, and the 2 below must
    // likewise survive the out-of-range qualities 7 and -1.
    s.main_width = 777;
    s.graphics_quality = 2;
    // Zeroed so that it reads as an empty word until a flag line matches. The flags share it,
    // which is how a word from one line can decide a later flag.
    char word[32] = {};
    Parse_Settings_Text(c.text, s, word);
    EXPECT_EQ(c.fullscreen, s.fullscreen);
    EXPECT_EQ(c.vsync, s.vsync);
    EXPECT_EQ(c.rumble, s.rumble);
    EXPECT_EQ(c.quality, s.graphics_quality);
    EXPECT_EQ(c.main_x, s.main_x);
    EXPECT_EQ(c.main_width, s.main_width);
}

// The flags are not symmetric: fullscreen is on only for "true", while vsync and rumble are off
// only for "false". Empty text therefore gives false, true, true.
INSTANTIATE_TEST_SUITE_P(
    Cases, Settings_Parse_Test,
    ::testing::Values(
        // The only line is vsync false: the empty word is not "true", and "false" stays for rumble.
        Parse_Case{"only_vsync", "vsync false\n", false, false, false, 2, 0, 777},
        Parse_Case{"quality_7", "graphics_quality 7\n", false, true, true, 2, 0, 777},
        Parse_Case{"quality_minus_1", "graphics_quality -1\n", false, true, true, 2, 0, 777},
        Parse_Case{"flags_any_case", "fullscreen TRUE\nvsync FALSE\nrumble yes\n", true, false, true, 2, 0, 777},
        // Numbers read before a mismatch stay read; the line is then not consumed.
        Parse_Case{"half_line", "main loc 40, 30 size oops\nfullscreen true\n", false, true, true, 2, 40, 777},
        // An unknown first line stops every format at the same place: nothing more is read.
        Parse_Case{"unknown_first_line", "colour blue\nfullscreen true\n", false, true, true, 2, 0, 777},
        Parse_Case{"truncated", "main loc 10, 20 si", false, true, true, 2, 10, 777},
        Parse_Case{"huge_numbers", "main loc 99999999999999999999, 1 size 1 x 1\n", false, true, true, 2, 2147483647, 1},
        // An overlong flag word is cut, never written past its buffer.
        Parse_Case{"overlong_word", "main loc 1, 2 size 3 x 4\ncons loc 0, 0 size 0 x 0\nfullscreen "
                   "truetruetruetruetruetruetruetruetruetruetrue\nvsync false\n",
                   false, false, false, 2, 1, 3},
        Parse_Case{"empty", "", false, true, true, 2, 0, 777}),
    [](const ::testing::TestParamInfo<Parse_Case>& info) { return info.param.name; });

TEST_F(Window_Settings_Test, The_Step_Hash_Interval_Is_An_Optional_Last_Line_Kept_Through_A_Write)
{
    // 15 and 3600 are taken as they stand; 0 and 99999 are out of range and give the default 60,
    // as does a missing line.
    const std::pair<const char*, int> cases[] = {{"step_hash_interval 15\n", 15}, {"step_hash_interval 3600\n", 3600},
                                                 {"step_hash_interval 0\n", 60}, {"step_hash_interval 99999\n", 60},
                                                 {"", 60}};
    for (const auto& [line, taken] : cases) {
        Put("settings.cfg", std::string(Full_File) + line);
        Window_Settings s = Read();
        EXPECT_EQ(taken, s.step_hash_interval) << line;
        EXPECT_EQ(3, s.graphics_quality) << line;
        Write_Settings_To(m_folder.c_str(), s);
        // The default is not written: the file keeps its six lines.
        EXPECT_EQ(std::string(Full_File) + (taken == 60 ? "" : line), Get("settings.cfg")) << line;
    }
}

TEST_F(Window_Settings_Test, Corrects_Positions_And_Sizes_Against_The_Display)
{
    // y 10 is above the margin; a window wider than the desktop is centred.
    Put("settings.cfg", "main loc 100, 10 size 1900 x 600\nfullscreen false\n");
    Window_Settings s = Read();
    // From x 100 a width of 1900 would put the right edge at 2000, past the desktop's 1920. Only
    // the position is replaced; the width is kept.
    EXPECT_EQ(Window_Pos_Centred, s.main_y);
    EXPECT_EQ(Window_Pos_Centred, s.main_x);
    EXPECT_EQ(1900, s.main_width);

    // Full screen at a size that is no display mode: clamped to the desktop.
    Put("settings.cfg", "main loc 0, 20 size 4000 x 900\ncons loc 0, 0 size 0 x 0\nfullscreen true\n");
    s = Read();
    // Each dimension is clamped by itself: 4000 drops to 1920 while 900 stays, although 1920 x 900
    // is no display mode either.
    EXPECT_EQ(1920, s.main_width);
    EXPECT_EQ(900, s.main_height);

    // A size no window can have falls back to the display's size.
    Put("settings.cfg", "main loc 0, 20 size -5 x 0\n");
    s = Read();
    EXPECT_EQ(1280, s.main_width);
    EXPECT_EQ(720, s.main_height);
}

TEST_F(Window_Settings_Test, Converts_The_Old_File_And_Deletes_It)
{
    Put("window_pos.cfg", "main loc 100, 50 size 1280 x 720\ncons loc 0, 0 size 0 x 0\nfullscreen false\n"
                          "vsync false\nrumble false\ngraphics_quality 0\n");
    // Reading alone does the conversion: no write is called here, yet the old file is gone and the
    // new one exists. Vsync is carried over, whereas rumble false becomes true and quality 0
    // becomes 2.
    Window_Settings s = Read();
    EXPECT_FALSE(Exists("window_pos.cfg"));
    EXPECT_EQ(2, s.graphics_quality);
    EXPECT_TRUE(s.rumble);
    EXPECT_FALSE(s.vsync);
    EXPECT_EQ("main loc 100, 50 size 1280 x 720\ncons loc 0, 0 size 0 x 0\nfullscreen false\nvsync false\n"
              "rumble true\ngraphics_quality 2\n",
              Get("settings.cfg"));
}

TEST_F(Window_Settings_Test, Without_Saving_The_Rectangle_Nothing_Is_Written)
{
    // Set before the read as well, so neither reading nor writing may leave a file.
    Set_Save_Window_Rect(false);
    Window_Settings s = Read();
    Write_Settings_To(m_folder.c_str(), s);
    EXPECT_FALSE(Exists("settings.cfg"));
}

TEST_F(Window_Settings_Test, A_Folder_That_Cannot_Be_Written_Is_Skipped)
{
    Window_Settings s = Read();
    // The subfolder is never created, so the write must return quietly and must not make the
    // folder itself.
    Write_Settings_To((m_folder + "missing/").c_str(), s);
    EXPECT_FALSE(Exists("missing/settings.cfg"));
}

} // namespace
