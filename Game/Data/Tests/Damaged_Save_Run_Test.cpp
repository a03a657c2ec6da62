// The real program started on a save it cannot use as it is (damaged, cut short, a newer build's,
// one with no game yet whose options were hit, one hit in every part)
// or on an earlier build's: its start-up load tells nothing and writes nothing over a file it must
// report, the load page after the title shows the error and asks, and the file and its kept copy
// stay as they were until the player chooses; the player's Retry there writes the save anew in the
// file's own layout, every part the damage did not hit kept.
#include "Program_Run.h"

#include "Base/Types.h"
#include "Persistence/Persistent_Data.h"
#include "System/Save.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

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

// Writes, through the save object, a save with games in its first slots (60 s, 120 s, ...) into
// folder; its bytes.
Bytes Write_Save(const std::string& folder, JQZ_ORVO::u32 games)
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
    for (JQZ_ORVO::u32 slot = 0; slot < games; ++slot) {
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
    Bytes damaged = Write_Save(run.Pref_Dir(), 2);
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

JQZ_ORVO::u32 Get_U32(const Bytes& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | JQZ_ORVO::u32(bytes[at + 3]) << 24;
}

// Where the images of a save file stand, as the file is laid out: {first byte, size}, the options
// first, then each slot's payload; the slot length from the file's size.
std::vector<std::pair<size_t, size_t>> Images_Of(const Bytes& file)
{
    const size_t options = Get_U32(file, 1), slot = (file.size() - 9 - options) / 3;
    std::vector<std::pair<size_t, size_t>> images = {{5, options}};
    for (size_t i = 0; i < 3; ++i)
        images.push_back({5 + options + i * (slot + 1) + 1, slot});
    return images;
}

// The file as a later build would write it: each image's check names generation 2.
Bytes As_A_Later_Generation(Bytes file)
{
    const std::string name = "m_save_check";
    for (const auto& [at, size] : Images_Of(file)) {
        const auto begin = file.begin() + long(at), end = begin + long(size);
        const auto found = std::search(begin, end, name.c_str(), name.c_str() + name.size() + 1);
        if (found == end)
            continue; // an empty slot
        const size_t value = size_t(found - file.begin()) + name.size() + 1 + 8;
        file[value] = 2;
        std::fill_n(file.begin() + long(value + 12), 4, 0);
        const JQZ_ORVO::u32 crc = JQZ_ORVO::u32(crc32(0L, file.data() + at, uInt(size)));
        std::memcpy(file.data() + value + 12, &crc, 4);
    }
    return file;
}

Bytes Read_Gzip(const std::string& path)
{
    Bytes bytes;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buffer[65536];
    for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(f);
    return bytes;
}

// The time played of each slot of a save file laid out as written (-1 for a slot without a game).
std::vector<float> Times_Played(const Bytes& file)
{
    std::vector<float> times;
    const auto images = Images_Of(file);
    for (size_t i = 1; i < images.size(); ++i) {
        const auto& [at, size] = images[i];
        if (file[at - 1] != 1) {
            times.push_back(-1.0f);
            continue;
        }
        JQZ_ORVO::Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        EXPECT_TRUE(data->Read_Image(file.data() + at, file.data() + at + size)) << i;
        times.push_back(data->Get_Time_Played().Get());
    }
    return times;
}

TEST(Damaged_Save_Run_Test, From_The_Start_A_Save_Is_Written_Only_After_The_Player_Saw_The_Page_And_Keeps_What_Was_Whole)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    std::string error;
    Program_Run maker;
    ASSERT_TRUE(maker.Prepare("save_maker_", error)) << error;
    std::filesystem::create_directories(maker.Pref_Dir());
    // Games of 60 and 120 seconds in slots 1 and 2, slot 3 empty.
    const Bytes good = Write_Save(maker.Pref_Dir(), 2);
    ASSERT_FALSE(good.empty());
    ASSERT_EQ(0xFB, good.back());
    const auto hit = [](Bytes file, std::vector<size_t> images) {
        for (size_t image : images)
            file[Images_Of(file)[image].first + Images_Of(file)[image].second / 2] ^= 0x04;
        return file;
    };
    const Bytes damaged = hit(good, {2}); // in slot 2's game
    // A player who has not saved a game yet: the options are the one part with a check.
    std::filesystem::remove(maker.Pref_Dir() + "SAVEGAME.DAT");
    const Bytes no_game = Write_Save(maker.Pref_Dir(), 0);
    ASSERT_FALSE(no_game.empty());
    const char* data_dir = std::getenv("TESSERY_SAVE_FIXTURES");
    ASSERT_NE(nullptr, data_dir);
    // An earlier build's save: slot 3 a game of 1234.5 seconds, the music at 0.25, with that build's
    // trailer of part checks.
    const Bytes earlier = Read_Gzip(std::string(data_dir) + "/save_part_check_trailer.dat.gz");
    ASSERT_FALSE(earlier.empty());

    struct Case {
        const char* what;
        Bytes file;
        int state; // the load page's report; 0: none (an earlier layout is kept and written at once)
        std::vector<float> kept;
    };
    const std::vector<Case> cases = {
        {"a damaged game", damaged, 10, {60.0f, -1.0f, -1.0f}},
        {"no game yet, its options hit", hit(no_game, {0}), 10, {-1.0f, -1.0f, -1.0f}},
        {"every part hit", hit(good, {0, 1, 2}), 10, {-1.0f, -1.0f, -1.0f}},
        {"cut short by 40 bytes", Bytes(good.begin(), good.end() - 40), 10, {60.0f, 120.0f, -1.0f}},
        {"a newer build's", As_A_Later_Generation(good), 5, {60.0f, 120.0f, -1.0f}},
        {"an earlier build's", earlier, 0, {-1.0f, -1.0f, 1234.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program_Run run;
        ASSERT_TRUE(run.Prepare("save_start_", error)) << error;
        run.Write_Stream();
        std::filesystem::create_directories(run.Pref_Dir());
        std::ofstream(run.Pref_Dir() + "SAVEGAME.DAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
        // Boot, the title, Start; the load page's report, then Return: its Retry.
        const std::string keys = std::string(Testing::Skip_To_Title_Keys) +
                                 (c.state ? ",Return,Log=Screen_Load: the save could not be loaded,F13:30,Return,"
                                            "Log=Saving finished: Success.,F13:30"
                                          : ",Return,Screen=Screen_Main,F13:30");
        Program_Run::Options options;
        options.menus = true;
        options.paced = true;
        options.arguments = {"-nocontrolfocus"};
        options.environment = {{"TESSERY_CAPTURE_FRAMES", "2"},
                               {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                               {"TESSERY_CAPTURE_KEYS", keys}};
        ASSERT_EQ(0, run.Run(options)) << run.Console();
        const std::string console = run.Console();
        const size_t saved = console.find("Saving finished: Success.");
        ASSERT_NE(std::string::npos, saved) << console;
        if (c.state) {
            // Nothing was written before the page told the player, with its state.
            const std::string told = "Screen_Load: the save could not be loaded (state " + std::to_string(c.state) + ")";
            ASSERT_NE(std::string::npos, console.find(told)) << console;
            EXPECT_LT(console.find(told), console.find("Starting saving process")) << console;
            EXPECT_EQ(1u, Count(console, "Saving finished")) << console;
        }
        // The file as it was is kept, byte for byte; the one written anew is laid out as the save
        // file is (nothing after its last byte) and holds every game the damage did not hit.
        Bytes written;
        int copies = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Dir())) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file())
                continue;
            if (name == "SAVEGAME.DAT" && Read_Bytes(entry.path().string()) != c.file)
                written = Read_Bytes(entry.path().string());
            if (name.rfind("SAVEGAME.DAT.", 0) == 0) {
                ++copies;
                EXPECT_TRUE(Read_Bytes(entry.path().string()) == c.file) << entry.path();
            }
        }
        EXPECT_EQ(1, copies);
        ASSERT_GT(written.size(), 9u);
        const size_t options_size = Get_U32(written, 1);
        EXPECT_EQ(4, written[0]);
        ASSERT_LT(options_size, written.size());
        EXPECT_EQ(0u, (written.size() - 9 - options_size) % 3) << "three slots of one length fill the file";
        EXPECT_EQ(0xFB, written.back());
        EXPECT_EQ(c.kept, Times_Played(written));
    }
}

} // namespace
