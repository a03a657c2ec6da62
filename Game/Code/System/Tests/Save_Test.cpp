// Tests of the save object: the file it creates, loads and saves, damaged files, interrupted saves.
#include "Save_Test_Support.h"

#include "Engine/Scheduler.h"
#include "Exceptions/Assertion.h"
#include "Online/Online_API.h"
#include "Persistence/Stored_Data_Serializer.h"
#include "System/Save_Game_Data.h"

#include <zlib.h>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Log_Channel_Normal;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

constexpr u32 N = 50016;               // a slot: the world state with no script-declared globals
constexpr u32 L = 222;                 // the default options image
constexpr u32 E = 9 + L + 3 * N;       // the file's image
constexpr u32 T = 8;                   // the checksum trailer after it

class Save_Test : public Save_File_Test {
protected:
    void Put_File(const Bytes& bytes)
    {
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", bytes.data(), static_cast<s32>(bytes.size())));
    }
    Bytes Slot(u32 index) const
    {
        const u8 *begin, *end;
        m_save->Get_Slot_Data(index, begin, end);
        return Bytes(begin, end);
    }
    static Bytes Make_File(const std::vector<Bytes>& slots, u32 slot_size = N)
    {
        return Make_Save_File(slots, slot_size);
    }
    /// Every value a load can give the game.
    struct Loaded {
        std::vector<Bytes> m_slots;
        std::vector<bool> m_has_data;
        float m_music, m_sound, m_gamma;
        Bytes m_unlocks;
        bool m_story;
        s32 m_mapping, m_last_slot;
        bool operator==(const Loaded&) const = default;
    };
    Loaded What_Was_Loaded()
    {
        Loaded l;
        for (u32 i = 0; i < 3; ++i) {
            l.m_slots.push_back(Slot(i));
            l.m_has_data.push_back(m_save->Slot_Has_Data(i));
        }
        l.m_music = m_save->Get_Music_Volume().Get();
        l.m_sound = m_save->Get_Sound_Volume().Get();
        l.m_gamma = m_save->Get_Gamma().Get();
        const Serialized_Block_16 unlocks = m_save->Get_Global_Unlocks().Get();
        l.m_unlocks = Bytes(unlocks.m_bytes, unlocks.m_bytes + 16);
        l.m_story = m_save->Get_Story_Completed_Once().Get();
        l.m_mapping = m_save->Get_Controller_Mapping().Get();
        l.m_last_slot = m_save->Get_Last_Used_Save_Slot();
        return l;
    }
    /// A file with progress in every option and in slots 1 and 3, as the save object writes it.
    Bytes Save_With_Progress()
    {
        Make_Save();
        Load();
        m_save->Set_Slot_Data(0, World_State_Image(8.0f).data(), 0, false);
        m_save->Set_Slot_Data(2, World_State_Image(31.5f).data(), 0, true);
        Serialized_Block_16 unlocks{};
        std::memset(unlocks.m_bytes, 0x07, sizeof unlocks.m_bytes);
        m_save->Get_Global_Unlocks().Set(unlocks);
        m_save->Get_Story_Completed_Once().Set(true);
        m_save->Get_Music_Volume().Set(0.25f);
        m_save->Get_Sound_Volume().Set(0.5f);
        m_save->Get_Gamma().Set(0.75f);
        m_save->Get_Controller_Mapping().Set(2);
        Save_Now();
        return File();
    }
};

// Offsets in a save file of the options image's fields: for each element a byte of its name, of
// its version, of its size and of its value.
std::vector<std::pair<std::string, size_t>> Option_Offsets(const Bytes& file)
{
    std::vector<std::pair<std::string, size_t>> offsets = {{"options magic", 5}, {"options count", 9},
                                                           {"options count, high byte", 12}};
    size_t at = 13;
    const size_t end = 5 + (file[1] | file[2] << 8 | file[3] << 16 | file[4] << 24);
    while (at < end) {
        const std::string name(reinterpret_cast<const char*>(&file[at]));
        const size_t version = at + name.size() + 1;
        const size_t size = file[version + 4] | file[version + 5] << 8;
        offsets.push_back({name + " name", at + 2});
        offsets.push_back({name + " version", version});
        offsets.push_back({name + " size", version + 4});
        offsets.push_back({name + " value", version + 8});
        offsets.push_back({name + " last value byte", version + 8 + size - 1});
        at = version + 8 + size;
    }
    return offsets;
}

TEST_F(Save_Test, First_Load_Creates_A_File_Of_Defaults_And_Empty_Slots)
{
    Scoped_Log_Capture log(9);
    Make_Save();
    EXPECT_EQ(m_save->Get_Slot_Size(), N);
    EXPECT_EQ(m_save->Get_Expected_File_Size(), E);
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "++ Total save size is 146kb (150279 bytes)"));
    m_save->Start_Load();
    EXPECT_EQ(m_save->Get_State(), 1);
    m_save->Update();
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Loading finished: Data not found. Trying to create an empty save."));
    EXPECT_EQ(m_save->Get_State(), 2);
    m_save->Update();
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Saving finished: Success."));

    const Bytes file = File();
    ASSERT_EQ(file.size(), E + T);
    EXPECT_EQ(file[0], 4);
    EXPECT_EQ(file[1] | file[2] << 8 | file[3] << 16 | file[4] << 24, static_cast<int>(L));
    for (u32 i = 0; i < 3; ++i) {
        const size_t at = 5 + L + i * (N + 1);
        EXPECT_EQ(file[at], 0) << i;
        EXPECT_EQ(std::count(file.begin() + at + 1, file.begin() + at + 1 + N, 0), static_cast<long>(N)) << i;
    }
    EXPECT_EQ(file[E - 1], 0xFB);
    // The trailer: the crc32 of the image, then the tag "CRC1".
    const uLong crc = crc32(0L, file.data(), E);
    EXPECT_EQ(Bytes(file.begin() + E, file.end()),
              Bytes({static_cast<u8>(crc), static_cast<u8>(crc >> 8), static_cast<u8>(crc >> 16),
                     static_cast<u8>(crc >> 24), 'C', 'R', 'C', '1'}));
    // The defaults were not applied (nothing was loaded), and nothing was kept aside.
    EXPECT_TRUE(m_host.m_calls.empty());
    EXPECT_FALSE(Exists(Remote_Path("SAVEGAME.DAT.unreadable-1")));
}

TEST_F(Save_Test, Slots_And_Options_Survive_A_Save_And_A_Load)
{
    Make_Save();
    Load();
    Bytes world = World_State_Image(12.5f);
    m_save->Set_Slot_Data(1, world.data(), 0, true);
    m_save->Get_Music_Volume().Set(0.25f);
    m_save->Get_Story_Completed_Once().Set(true);
    EXPECT_TRUE(m_save->Options_Changed());
    Save_Now();
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_FALSE(m_save->Options_Changed());
    const Bytes saved = File();

    Scoped_Log_Capture log(9);
    Make_Save();
    Load();
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_FALSE(log->Contains(Log_Channel_Normal, "size mismatch"));
    EXPECT_FALSE(log->Contains(Log_Channel_Normal, "Beginning Steam save file saving."));
    EXPECT_EQ(File(), saved);
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Parse_Loaded_Data: Slot #2 has data."));
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Parse_Loaded_Data: Slot #1 does not have data."));
    EXPECT_FALSE(m_save->Slot_Has_Data(0));
    EXPECT_TRUE(m_save->Slot_Has_Data(1));
    EXPECT_FALSE(m_save->Slot_Has_Data(2));
    EXPECT_EQ(Slot(1), world);
    EXPECT_EQ(Slot(0), Bytes(N, 0));
    EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), 1);
    EXPECT_EQ(m_save->Get_Music_Volume().Get(), 0.25f);
    EXPECT_TRUE(m_save->Get_Story_Completed_Once().Get());
    EXPECT_EQ(m_host.m_calls, (std::vector<std::string>{"music 0.250000", "sound 1.000000", "gamma 0.500000"}));
}

TEST_F(Save_Test, A_File_That_Cannot_Be_Used_Is_Kept_Aside_And_Reported)
{
    const Bytes good = Make_File({World_State_Image(3.0f)});
    ASSERT_EQ(good.size(), E);
    struct Case {
        const char* what;
        Bytes file;
        const char* log_line;
    };
    Bytes old_version = good;
    old_version[0] = 3;
    Bytes bad_trailer = good;
    bad_trailer.back() = 0x00;
    Bytes long_options = good;
    long_options[4] = 0x7F;
    Bytes longer = good;
    longer.push_back(0);
    const std::vector<Case> cases = {
        {"wrong version", old_version, "Discarded save data because the file format was out of date (was: 3, expected 4)"},
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2), "size mismatch (loaded:75139, expected:150279)"},
        {"header only", Bytes(good.begin(), good.begin() + 3), "size mismatch (loaded:3, expected:150279)"},
        {"short, old version", Bytes({3, 0, 0}), "size mismatch (loaded:3, expected:150279)"},
        {"options past the end", long_options, "size mismatch"},
        {"bad trailer", bad_trailer, "Save file could not be used"},
        {"too long", longer, "size mismatch (loaded:150280, expected:150279)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Put_File(c.file);
        Scoped_Log_Capture log(9);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 682");
        EXPECT_TRUE(log->Contains(Log_Channel_Normal, c.log_line) || log->Contains(Log_Channel_Error, c.log_line));
        // Only a file long enough to hold its header is judged by its version byte.
        EXPECT_EQ(log->Contains(Log_Channel_Normal, "Discarded save data"), std::string(c.what) == "wrong version");
        EXPECT_TRUE(log->Contains(Log_Channel_Error, "it is kept as \"SAVEGAME.DAT.unreadable-1\""));
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        // Nothing is written over it until the game saves.
        EXPECT_EQ(File(), c.file);
        Save_Now();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(File().size(), E + T);
    }
}

TEST_F(Save_Test, Unreadable_Options_Are_Damage_The_File_Is_Kept_And_The_Slots_Survive)
{
    // A file with progress in its options and in slots 1 and 3, as written before saves had a
    // checksum: the options are all that can tell their damage.
    Bytes good = Save_With_Progress();
    ASSERT_EQ(good.size(), E + T);
    good.resize(E);
    Put_File(good);
    Make_Save();
    Load();
    ASSERT_EQ(m_save->Get_State(), 3);
    const Loaded progress = What_Was_Loaded();

    struct Case {
        std::string what;
        size_t at;
        u8 value;
    };
    std::vector<Case> cases;
    for (const auto& [what, at] : Option_Offsets(good))
        if (what.find("value") == std::string::npos)
            cases.push_back({what, at, static_cast<u8>(good[at] ^ 0x01)});
    cases.push_back({"count past the image", 12, 0x7F});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Bytes damaged = good;
        damaged[c.at] = c.value;
        Put_File(damaged);
        Scoped_Log_Capture log(9);
        m_host.m_calls.clear();
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 682");
        EXPECT_TRUE(log->Contains(Log_Channel_Error, "the options could not be read"));
        EXPECT_TRUE(log->Contains(Log_Channel_Error, "it is kept as \"SAVEGAME.DAT.unreadable-1\""));
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
        EXPECT_EQ(File(), damaged);
        // Every option is at its default, and the defaults are what the game is given.
        EXPECT_FALSE(m_save->Get_Story_Completed_Once().Get());
        EXPECT_EQ(m_save->Get_Music_Volume().Get(), 0.7f);
        EXPECT_EQ(m_save->Get_Global_Unlocks().Get().m_bytes[3], 0);
        EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), -1);
        EXPECT_EQ(m_host.m_calls, (std::vector<std::string>{"music 0.700000", "sound 1.000000", "gamma 0.500000"}));
        // The slots were not part of the damage.
        const Loaded loaded = What_Was_Loaded();
        EXPECT_EQ(loaded.m_has_data, progress.m_has_data);
        EXPECT_TRUE(loaded.m_slots == progress.m_slots);
    }
}

TEST_F(Save_Test, Every_Damaged_Byte_Loads_Unchanged_Or_Is_Kept_Aside_With_The_Corrupt_Save_Text)
{
    const Bytes good = Save_With_Progress();
    ASSERT_EQ(good.size(), E + T);
    Make_Save();
    Load();
    ASSERT_EQ(m_save->Get_State(), 3);
    const Loaded progress = What_Was_Loaded();

    // Bytes of every part of the file: the header, each option, each slot's flag and payload,
    // the image's last byte and the trailer.
    std::vector<std::pair<std::string, size_t>> offsets = {{"version", 0}, {"options length", 1},
                                                           {"options length, high byte", 4}};
    for (const auto& offset : Option_Offsets(good))
        offsets.push_back(offset);
    for (u32 i = 0; i < 3; ++i) {
        const size_t flag = 5 + L + i * (N + 1);
        const std::string slot = "slot " + std::to_string(i + 1);
        offsets.push_back({slot + " flag", flag});
        for (size_t at : {size_t(1), size_t(9), size_t(N / 3), size_t(N / 2), size_t(N)})
            offsets.push_back({slot + " payload byte " + std::to_string(at), flag + at});
    }
    offsets.push_back({"image end byte", E - 1});
    for (size_t at = E; at < E + T; ++at)
        offsets.push_back({"trailer byte " + std::to_string(at - E), at});

    for (const auto& [what, at] : offsets)
        for (u8 change : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE(what + " ^ " + std::to_string(change));
            std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
            Bytes damaged = good;
            damaged[at] ^= change;
            Put_File(damaged);
            Make_Save();
            Load();
            if (m_save->Get_State() == 3) {
                EXPECT_TRUE(What_Was_Loaded() == progress);
                EXPECT_FALSE(Exists(Remote_Path("SAVEGAME.DAT.unreadable-1")));
            } else {
                EXPECT_EQ(m_save->Get_State(), 10);
                EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 682");
                EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
            }
            // Nothing was written over the file.
            EXPECT_EQ(File(), damaged);
        }
}

TEST_F(Save_Test, A_Damaged_File_Met_Again_After_Its_Report_Is_Written_Anew_From_What_Could_Be_Read)
{
    // Damaged options over good slots, as written before saves had a checksum, and a file of
    // nothing that can be read: each is reported once, then written anew when loaded again.
    Bytes good = Save_With_Progress();
    good.resize(E);
    Put_File(good);
    Make_Save();
    Load();
    const Loaded progress = What_Was_Loaded();
    Bytes options_damaged = good;
    options_damaged[12] = 0x7F;
    const Bytes cases[] = {options_damaged, Bytes{0x01, 0x02, 0x03}};
    for (const Bytes& damaged : cases) {
        SCOPED_TRACE(damaged.size());
        std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Put_File(damaged);
        Make_Save();
        Load();
        ASSERT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(File(), damaged);
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
        EXPECT_EQ(File().size(), E + T);
        // What could be read is what was written: the slots of the first, nothing of the second.
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        const Loaded loaded = What_Was_Loaded();
        if (damaged.size() == E) {
            EXPECT_EQ(loaded.m_has_data, progress.m_has_data);
            EXPECT_TRUE(loaded.m_slots == progress.m_slots);
        } else {
            EXPECT_EQ(loaded.m_has_data, (std::vector<bool>{false, false, false}));
        }
    }
}

TEST_F(Save_Test, A_Slot_Marked_Empty_That_Holds_Data_Is_Damage)
{
    const Bytes world = World_State_Image(4.0f);
    const Bytes good = Make_File({{}, world});
    const size_t flag_of_slot_2 = 5 + L + (N + 1);
    ASSERT_EQ(good[flag_of_slot_2], 1);
    Bytes cleared_flag = good;
    cleared_flag[flag_of_slot_2] = 0;
    Bytes stray_byte = Make_File({});
    stray_byte[5 + L + 2 * (N + 1) + N] = 0x01; // the last byte of slot 3

    struct Case {
        const char* what;
        Bytes file;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"flag cleared over a saved game", cleared_flag, true},
        {"one stray byte in an empty slot", stray_byte, true},
        {"empty slots of zeros", Make_File({}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Put_File(c.file);
        Scoped_Log_Capture log(9);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), c.kept ? 10 : 3);
        EXPECT_EQ(log->Contains(Log_Channel_Error, "is marked empty but holds data"), c.kept);
        EXPECT_EQ(Exists(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.kept);
        if (c.kept) {
            EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        }
        for (u32 i = 0; i < 3; ++i)
            EXPECT_FALSE(m_save->Slot_Has_Data(i)) << i;
        // Nothing was written over the file; the next save holds well-formed empty slots.
        EXPECT_EQ(File(), c.file);
        Save_Now();
        const Bytes saved = File();
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + E), Make_File({}));
    }
}

TEST_F(Save_Test, Every_Kept_File_Has_A_Name_Of_Its_Own)
{
    for (int round = 1; round <= 3; ++round) {
        Put_File({3, 0, 0, 0, 0, static_cast<u8>(round)});
        Make_Save();
        Load();
    }
    for (int round = 1; round <= 3; ++round)
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-" + std::to_string(round))),
                  Bytes({3, 0, 0, 0, 0, static_cast<u8>(round)}));
}

TEST_F(Save_Test, Slots_Of_An_Older_Layout_Are_Upgraded)
{
    // An older world state: only the time played, in a smaller slot.
    Owner_Ptr<Stored_Data_Serializer> old_layout;
    Create_Stored_Data_Serializer(old_layout);
    Serialized_Value<float> time_played;
    time_played.Register(old_layout.Get(), "m_time_played", 1, 77.0f);
    const Byte_Array old_image = old_layout->Write_All();
    const Bytes old_slot(old_image.Begin(), old_image.End());
    const Bytes file = Make_File({old_slot, {}, old_slot}, static_cast<u32>(old_slot.size()));

    Put_File(file);
    Scoped_Log_Capture log(9);
    Make_Save();
    Load();
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Parse_Loaded_Data: Found slot size that changed, upgrading data."));
    EXPECT_TRUE(m_save->Slot_Has_Data(0));
    EXPECT_FALSE(m_save->Slot_Has_Data(1));
    EXPECT_TRUE(m_save->Slot_Has_Data(2));
    // The upgraded slot has the stored time and every other element at its default.
    const Bytes upgraded = Slot(2);
    ASSERT_EQ(upgraded.size(), N);
    EXPECT_EQ(upgraded, World_State_Image(77.0f));
    // The file is written again in the current layout at once; no copy of the old one is kept.
    EXPECT_FALSE(std::filesystem::exists(Remote_Path("SAVEGAME.DAT.unreadable-1")));
    EXPECT_EQ(File().size(), E + T);
    EXPECT_EQ(m_save->Get_State(), 3);
}

TEST_F(Save_Test, An_Interrupted_Save_Leaves_The_Last_File_Whole)
{
    Make_Save();
    Load();
    const Bytes world = World_State_Image(1.0f);
    m_save->Set_Slot_Data(0, world.data(), 0, true);
    Save_Now();
    const Bytes before = File();
    const Bytes other = World_State_Image(2.0f);
    m_save->Set_Slot_Data(0, other.data(), 0, true);
    for (long long cut : {0LL, 1LL, 5LL + L, static_cast<long long>(E / 2), static_cast<long long>(E - 1)}) {
        m_online->Set_Write_Fault_After(cut);
        Save_Now();
        m_online->Set_Write_Fault_After(-1);
        EXPECT_EQ(m_save->Get_State(), 5) << cut;
        EXPECT_EQ(File(), before) << cut;
    }
    // The next run finds the last whole save.
    Make_Save();
    Load();
    EXPECT_EQ(Slot(0), world);
}

TEST_F(Save_Test, Without_Remote_Storage_An_Interrupted_Save_Leaves_The_Disk_File_Whole)
{
    m_scope.reset();
    Online_Context::Clear_Current();
    ASSERT_EQ(SteamRemoteStorage(), nullptr);
    Make_Save();
    Load();
    const Bytes world = World_State_Image(5.0f);
    m_save->Set_Slot_Data(2, world.data(), 0, false);
    Save_Now();
    const Bytes before = Read(Disk_Path("SAVEGAME.DAT"));
    ASSERT_EQ(before.size(), E + T);
    for (Persistent_Write_Step step : {Persistent_Write_After_Open, Persistent_Write_Half_Written,
                                       Persistent_Write_Before_Flush, Persistent_Write_Before_Rename}) {
        const Bytes other = World_State_Image(static_cast<float>(step) + 10.0f);
        m_save->Set_Slot_Data(2, other.data(), 0, false);
        Set_Persistent_Write_Interruption(step);
        Save_Now();
        Set_Persistent_Write_Interruption(Persistent_Write_Whole);
        EXPECT_EQ(Read(Disk_Path("SAVEGAME.DAT")), before) << step;
        // A new run loads the last whole file.
        Owner_Ptr<Save> killed = std::move(m_save);
        killed.Reset();
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3) << step;
        EXPECT_EQ(Slot(2), world) << step;
    }
}

TEST_F(Save_Test, Last_Used_Slot_Follows_Set_And_Clear)
{
    Make_Save();
    Load();
    const Bytes world = World_State_Image(0.0f);
    m_save->Set_Slot_Data(1, world.data(), 0, true);
    EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), 1);
    m_save->Clear_Slot(0);
    EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), 1);
    m_save->Clear_Slot(1);
    EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), -1);
    EXPECT_FALSE(m_save->Slot_Has_Data(1));
    EXPECT_EQ(Slot(1), Bytes(N, 0));
    EXPECT_THROW(m_save->Clear_Slot(3), Assertion);
}

TEST_F(Save_Test, Disabled_Saving_Writes_Nothing_Until_The_Next_Load)
{
    Make_Save();
    Load();
    const Bytes world = World_State_Image(0.0f);
    m_save->Set_Slot_Data(0, world.data(), 0, true);
    Save_Now();
    const Bytes before = File();
    m_save->Disable_Saving();
    EXPECT_TRUE(m_save->Is_Saving_Disabled());
    EXPECT_EQ(m_save->Get_State(), 3);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_FALSE(m_save->Slot_Has_Data(i));
    m_save->Start_Save();
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_EQ(File(), before);
    Load();
    EXPECT_FALSE(m_save->Is_Saving_Disabled());
    EXPECT_TRUE(m_save->Slot_Has_Data(0));
}

TEST_F(Save_Test, A_Save_Before_Any_Load_Writes_Nothing)
{
    Put_File({1, 2, 3});
    Make_Save();
    m_save->Start_Save();
    EXPECT_EQ(m_save->Get_State(), 0);
    EXPECT_EQ(File(), Bytes({1, 2, 3}));
}

TEST_F(Save_Test, Switched_Off_Music_Keeps_Its_Volume_Unapplied)
{
    m_host.m_music_off = true;
    Make_Save();
    Load();
    m_save->Get_Music_Volume().Set(0.1f);
    Save_Now();
    Make_Save();
    m_host.m_calls.clear();
    Load();
    EXPECT_EQ(m_save->Get_Music_Volume().Get(), 0.1f);
    EXPECT_EQ(m_host.m_calls, (std::vector<std::string>{"sound 1.000000", "gamma 0.500000"}));
}

TEST_F(Save_Test, Listener_Hears_Of_Every_Successful_Save)
{
    struct Counting : Save_Listener {
        void On_Save_Finished() override { ++m_count; }
        int m_count = 0;
    };
    Ref_Ptr<Counting> listener(new Counting());
    Make_Save();
    m_save->Set_Save_Listener(listener);
    Load(); // writes the empty save
    Save_Now();
    EXPECT_EQ(listener->m_count, 2);
    m_online->Set_Write_Fault_After(0);
    Save_Now();
    m_online->Set_Write_Fault_After(-1);
    EXPECT_EQ(listener->m_count, 2);
}

TEST_F(Save_Test, Runs_On_The_Step_Scheduler)
{
    Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> scheduler;
    JQZ_Core_Dec_2005::Create_Scheduler(scheduler, 0.1f);
    Save_Setup setup;
    setup.m_step_scheduler = scheduler.Get();
    setup.m_preference_path = m_pref.c_str();
    Create_Save(m_save, setup);
    m_save->Start_Load();
    scheduler->Cycle(1.0f / 60);
    scheduler->Cycle(1.0f / 60);
    scheduler->Cycle(1.0f / 60);
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_EQ(File().size(), E + T);
    m_save.Reset();
}

} // namespace
