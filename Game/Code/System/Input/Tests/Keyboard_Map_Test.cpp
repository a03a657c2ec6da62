// "KeyboardMap.ini": defaults, reading from the working or preference folder, bad lines.
#include "Game_Input_Test_Support.h"

#include <fstream>
#include <sstream>

namespace game_test {
namespace {

using Keyboard_Map = Game_Input_Fixture;

// Checks how KeyboardMap.ini is found, parsed, completed and written back. The fixture has already
// loaded the defaults, so a test writes a file, calls Load_Keyboard_Map again and looks at the
// bindings and at the bytes on disk. A file in the working folder is preferred to the one in the
// preference folder, but output goes to the preference folder. This text is the exact default
// output, and its line order matches the binding numbers: jump is 4 and book is 12.
constexpr const char Default_File[] =
    "move_left=A,LEFT\nmove_up=W,UP\nmove_right=D,RIGHT\nmove_down=S,DOWN\njump=SPACE,RCONTROL\n"
    "attack=J,V\nswap_alignment=I,F\nresurrect=U,R\nsmite=O,G\nbeam=K,C\nshield=L,X\n"
    "charge_attack=H,B\nbook=M,Z\n";

// A file that cannot be opened reads as an empty string. Binary mode keeps line endings as they
// are, which the byte comparisons below depend on.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::filesystem::path Preference_File()
{
    return std::filesystem::path(vzn::Get_Preference_Path()) / "KeyboardMap.ini";
}

TEST_F(Keyboard_Map, MissingFileGivesDefaultsWrittenToThePreferenceFolder)
{
    // Init_Controllers (in the fixture) found no file.
    EXPECT_EQ(Read(Preference_File()), Default_File);
    EXPECT_FALSE(std::filesystem::exists(m_work / "KeyboardMap.ini"));
    // The second argument picks the first or second key of a binding, and the name RCONTROL in the
    // file stands for SDL's right Ctrl.
    EXPECT_EQ(Get_Keyboard_Binding_Key(4, 0), SDL_SCANCODE_SPACE);
    EXPECT_EQ(Get_Keyboard_Binding_Key(4, 1), SDL_SCANCODE_RCTRL);
    EXPECT_STREQ(Get_Keyboard_Binding_Name(12), "book");
}

TEST_F(Keyboard_Map, FileCases)
{
    struct Case {
        const char* name;
        std::string text;
        JQZ_ORVO::s32 binding;         // binding to check
        JQZ_ORVO::s32 first, second;   // its keys afterwards
        bool rewritten;                // the file is written anew
        const char* log;               // a warning that must appear (or null)
    };
    std::string custom = Default_File;
    // 19 is the length of "jump=SPACE,RCONTROL", so the line break after it survives.
    custom.replace(custom.find("jump=SPACE,RCONTROL"), 19, "jump=Q");
    // Cuts the last 9 characters, "book=M,Z" and its line break, because that line has been moved
    // to the front.
    std::string reordered = "book=M,Z\n" + std::string(Default_File).substr(0, std::string(Default_File).size() - 9);
    std::string crlf;
    for (char c : custom) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // A file is rewritten when some binding has no valid line in it. A bad extra line after a
    // complete set therefore warns but leaves the file alone, and the earlier good line for the
    // same binding stands; "jump=NOPE" alone falls back to the defaults and is rewritten. In the
    // last row 16378 line breaks plus the 6 characters of "jump=R" reach the 16384 byte limit
    // exactly, and R is itself a valid key name.
    const Case cases[] = {
        {"custom single key", custom, 4, SDL_SCANCODE_Q, 0, false, nullptr},
        {"reordered lines", reordered, 12, SDL_SCANCODE_M, SDL_SCANCODE_Z, false, nullptr},
        {"crlf", crlf, 4, SDL_SCANCODE_Q, 0, false, nullptr},
        {"unknown key", custom + "attack=F13\n", 5, SDL_SCANCODE_J, SDL_SCANCODE_V, false, "unknown key"},
        {"unknown key only", "jump=NOPE\n", 4, SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL, true, "unknown key"},
        {"unknown binding", custom + "dance=P\n", 4, SDL_SCANCODE_Q, 0, false, "unknown binding"},
        {"no equals", custom + "garbage\n", 4, SDL_SCANCODE_Q, 0, false, "no '='"},
        {"empty value", "jump=\n", 4, SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL, true, "unknown key"},
        {"three keys", "jump=A,B,C\n", 4, SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL, true, "unknown key"},
        {"empty second", "jump=A,\n", 4, SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL, true, "unknown key"},
        {"overlong line", "jump=" + std::string(5000, 'A') + "\n" + custom, 4, SDL_SCANCODE_Q, 0, false,
         "too long"},
        {"missing bindings", "jump=TAB,LSHIFT\n", 4, SDL_SCANCODE_TAB, SDL_SCANCODE_LSHIFT, true, nullptr},
        {"empty file", "", 0, SDL_SCANCODE_A, SDL_SCANCODE_LEFT, true, nullptr},
        {"binary junk", std::string("\0\xff\x01=\n\n=\n", 7), 0, SDL_SCANCODE_A, SDL_SCANCODE_LEFT, true,
         "unknown binding"},
        {"huge file", std::string(100000, '\n') + custom, 4, SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL, true,
         "only the first"},
        // The read limit falls just after "jump=R": the cut line is not read as a binding of R.
        {"line cut by the size limit", std::string(16 * 1024 - 6, '\n') + "jump=RCONTROL\n", 4,
         SDL_SCANCODE_SPACE, SDL_SCANCODE_RCTRL, true, "only the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Preference_File(), c.text);
        // Emptied for each row, so a warning from an earlier one cannot satisfy the check.
        m_log->Clear();
        Load_Keyboard_Map();
        EXPECT_EQ(Get_Keyboard_Binding_Key(c.binding, 0), c.first);
        EXPECT_EQ(Get_Keyboard_Binding_Key(c.binding, 1), c.second);
        // Comparing bytes also proves that a complete file with reordered lines or CRLF endings is
        // not tidied up.
        EXPECT_EQ(Read(Preference_File()) != c.text, c.rewritten);
        if (c.log) {
            EXPECT_TRUE(m_log->Contains(JQZ_Core_Dec_2005::Log_Channel_Warning, c.log));
        }
        if (c.rewritten) {
            // What was written reads back to the same bindings, complete.
            JQZ_ORVO::s32 keys[Keyboard_Binding_Count][2];
            for (JQZ_ORVO::s32 b = 0; b < Keyboard_Binding_Count; ++b)
                for (JQZ_ORVO::s32 k = 0; k < 2; ++k)
                    keys[b][k] = Get_Keyboard_Binding_Key(b, k);
            // Loading the written file again must leave it unchanged; otherwise each start would
            // write it anew.
            const std::string written = Read(Preference_File());
            Load_Keyboard_Map();
            EXPECT_EQ(Read(Preference_File()), written);
            for (JQZ_ORVO::s32 b = 0; b < Keyboard_Binding_Count; ++b)
                for (JQZ_ORVO::s32 k = 0; k < 2; ++k)
                    EXPECT_EQ(Get_Keyboard_Binding_Key(b, k), keys[b][k]);
        }
    }
}

TEST_F(Keyboard_Map, TheProgramFolderFileWinsAndIsNeverWritten)
{
    const std::string partial = "jump=P\n";
    Write(m_work / "KeyboardMap.ini", partial);
    Write(Preference_File(), Default_File);
    Load_Keyboard_Map();
    EXPECT_EQ(Get_Keyboard_Binding_Key(4, 0), SDL_SCANCODE_P);
    EXPECT_EQ(Read(m_work / "KeyboardMap.ini"), partial);
    // The bindings missing from the partial file are filled in, and the full result goes to the
    // preference file, replacing the default text that was there.
    EXPECT_NE(Read(Preference_File()).find("jump=P\n"), std::string::npos);
}

TEST_F(Keyboard_Map, CustomBindingsDrivePadZero)
{
    Write(Preference_File(), "jump=Q\n");
    Load_Keyboard_Map();
    Set_Sdl_Key(SDL_SCANCODE_Q, true);
    Step();
    EXPECT_TRUE(Get_Pad_Controller(0)->Is_Down(Pad_A));
    Set_Sdl_Key(SDL_SCANCODE_Q, false);
    Set_Sdl_Key(SDL_SCANCODE_SPACE, true);
    Step();
    EXPECT_FALSE(Get_Pad_Controller(0)->Is_Down(Pad_A)) << "the old key no longer jumps";
}

} // namespace
} // namespace game_test
