// The real program started on a damaged save: its start-up load tells nothing and writes nothing,
// the load page after the title shows the error and asks, and the file and its kept copy stay as
// they were until the player chooses.
#include "Program_Run.h"

#include "Base/Types.h"
#include "Persistence/Persistent_Data.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Read_Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Writes, through the save object, a save with two used slots into folder; its bytes.
Bytes Write_Two_Slot_Save(const std::string& folder)
{
    Save_Setup setup;
    setup.m_preference_path = folder.c_str();
    setup.m_create_store = JQZ_Ombrelite_Jul_2007::Create_Persistent_Data_Posix;
    JQZ_ORVO::Owner_Ptr<Save> save;
    Create_Save(save, setup);
    const auto settle = [&] {
        for (int i = 0; i < 8 && save->Get_State() != Save_State_Done; ++i)
            save->Update();
    };
    save->Start_Load();
    settle();
    for (JQZ_ORVO::u32 slot : {0u, 1u}) {
        JQZ_ORVO::Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        data->Get_Time_Played().Set(60.0f * float(slot + 1));
        JQZ_ORVO::Byte_Array image;
        data->Write_Image(image);
        save->Set_Slot_Data(slot, image.Begin(), image.Size(), true);
    }
    save->Start_Save();
    settle();
    return save->Get_State() == Save_State_Done ? Read_Bytes(folder + "SAVEGAME.DAT") : Bytes();
}

TEST(Damaged_Save_Run_Test, The_Load_Page_Asks_Before_Anything_Is_Written_Over_A_Damaged_Save)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("damaged_save_", error)) << error;
    run.Write_Stream();
    std::filesystem::create_directories(run.Pref_Dir());
    Bytes damaged = Write_Two_Slot_Save(run.Pref_Dir());
    ASSERT_FALSE(damaged.empty());
    // One changed bit in the second slot's payload.
    const size_t options = damaged[1] | damaged[2] << 8;
    const size_t slot = (damaged.size() - 9 - options) / 3;
    damaged[5 + options + (slot + 1) + 1 + slot / 2] ^= 0x04;
    std::ofstream(run.Pref_Dir() + "SAVEGAME.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));

    // Start on the title, then a while on the page it opens.
    const std::string keys = std::string(Testing::Skip_To_Title_Keys) +
                             ",Return,Log=Screen_Load: the save could not be loaded,F13:60";
    Program_Run::Options options_of_run;
    options_of_run.menus = true;
    options_of_run.paced = true;
    options_of_run.arguments = {"-nocontrolfocus"};
    options_of_run.environment = {{"TESSERY_CAPTURE_FRAMES", "2"},
                                  {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                                  {"TESSERY_CAPTURE_KEYS", keys}};
    ASSERT_EQ(0, run.Run(options_of_run)) << run.Console();
    const std::string console = run.Console();

    // Both loads met the damage; only the page told the player, with the damaged-save state.
    EXPECT_EQ(2u, Count(console, "Save file is damaged; it stays as it is until the player chooses.")) << console;
    EXPECT_EQ(1u, Count(console, "Screen_Load: the save could not be loaded (state 10)")) << console;
    EXPECT_EQ(0u, Count(console, "Saving finished")) << console;
    EXPECT_EQ(0u, Count(console, "written anew")) << console;
    // Every save file the run holds (on disk, and in remote storage when it has one) is the
    // damaged one, byte for byte, and so is its kept copy.
    int files = 0, copies = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Dir())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name == "SAVEGAME.DAT") {
            ++files;
            EXPECT_TRUE(Read_Bytes(entry.path().string()) == damaged) << entry.path();
        } else if (entry.is_regular_file() && name.rfind("SAVEGAME.DAT.", 0) == 0) {
            ++copies;
            EXPECT_EQ("SAVEGAME.DAT.unreadable-1", name);
            EXPECT_TRUE(Read_Bytes(entry.path().string()) == damaged) << entry.path();
        }
    }
    EXPECT_GE(files, 1);
    EXPECT_EQ(1, copies);
}

} // namespace
