// Tests of the save object: the file it creates, loads and saves, damaged files, interrupted saves.
#include "Save_Test_Support.h"

#include "Engine/Scheduler.h"
#include "Exceptions/Assertion.h"
#include "Online/Online_API.h"
#include "Persistence/Stored_Data_Image.h"
#include "Persistence/Stored_Data_Serializer.h"
#include "System/Save_Game_Data.h"

#include <zlib.h>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Log_Channel_Normal;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

constexpr u32 N = 50016 + 37;          // a slot: the world state with no script-declared globals, and its check
constexpr u32 L = 222 + 37;            // the default options image, and its check
constexpr u32 E = 9 + L + 3 * N;       // the file

class Save_Test : public Save_File_Test {
protected:
    void Put_File(const Bytes& bytes)
    {
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", bytes.data(), static_cast<s32>(bytes.size())));
    }
    /// A new run of the program loading file, no copy of an earlier run's file beside it.
    void Load_Anew(const Bytes& file)
    {
        std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Put_File(file);
        Make_Save();
        Load();
    }
    Bytes Slot(u32 index) const
    {
        const u8 *begin, *end;
        m_save->Get_Slot_Data(index, begin, end);
        return Bytes(begin, end);
    }
    static Bytes Make_File(const std::vector<Bytes>& slots, u32 slot_size = N, bool options_with_check = false)
    {
        return Make_Save_File(slots, slot_size, options_with_check);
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
    /// The options of a load are those wanted (the slots aside).
    static void Expect_Options(const Loaded& live, const Loaded& wanted)
    {
        EXPECT_EQ(live.m_music, wanted.m_music);
        EXPECT_EQ(live.m_sound, wanted.m_sound);
        EXPECT_EQ(live.m_gamma, wanted.m_gamma);
        EXPECT_EQ(live.m_unlocks, wanted.m_unlocks);
        EXPECT_EQ(live.m_story, wanted.m_story);
        EXPECT_EQ(live.m_mapping, wanted.m_mapping);
    }
    /// The player's retry on the page that told of a held file: the file written anew in this
    /// layout, and what a fresh save object then loads from it.
    Loaded Retry_And_Load_Anew()
    {
        m_save->Retry_After_Report();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(File().size(), E);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        return What_Was_Loaded();
    }
    /// What a fresh save object loads from the file as it stands, and what one holds with nothing
    /// loaded (the defaults, which a damaged value must not be taken for).
    struct Loaded_And_Defaults {
        Loaded loaded, defaults;
    };
    Loaded_And_Defaults Load_And_Defaults()
    {
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        Loaded loaded = What_Was_Loaded();
        Make_Save();
        return {loaded, What_Was_Loaded()};
    }
    /// Progress in every option: unlocks, the story's end, volumes, gamma, the mapping.
    void Set_Every_Option()
    {
        Serialized_Block_16 unlocks{};
        std::memset(unlocks.m_bytes, 0x07, sizeof unlocks.m_bytes);
        m_save->Get_Global_Unlocks().Set(unlocks);
        m_save->Get_Story_Completed_Once().Set(true);
        m_save->Get_Music_Volume().Set(0.25f);
        m_save->Get_Sound_Volume().Set(0.5f);
        m_save->Get_Gamma().Set(0.75f);
        m_save->Get_Controller_Mapping().Set(2);
    }
    /// A file with progress in every option and in slots 1 and 3, as the save object writes it.
    Bytes Save_With_Progress()
    {
        Make_Save();
        Load();
        m_save->Set_Slot_Data(0, World_State_Image(8.0f).data(), 0, false);
        m_save->Set_Slot_Data(2, World_State_Image(31.5f).data(), 0, true);
        Set_Every_Option();
        Save_Now();
        return File();
    }
    /// A file with the options of Save_With_Progress and a game in each slot of games (its time
    /// played 10 x the slot's number; the last of them the last used), as the save object writes it.
    Bytes Save_With_Games(const std::vector<u32>& games)
    {
        Make_Save();
        Load();
        for (u32 slot : games)
            m_save->Set_Slot_Data(slot, World_State_Image(10.0f * static_cast<float>(slot + 1)).data(), 0, true);
        Set_Every_Option();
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
    Stored_Data_Image_Walk walk(file.data() + 5, Get_U32_At(file, 1));
    Stored_Data_Image_Walk::Element element;
    while (walk.Next(element)) {
        const std::string name = element.m_name;
        const size_t at = static_cast<size_t>(reinterpret_cast<const u8*>(element.m_name) - file.data());
        const size_t version = at + name.size() + 1;
        offsets.push_back({name + " name", at + 2});
        offsets.push_back({name + " version", version});
        offsets.push_back({name + " size", version + 4});
        offsets.push_back({name + " value", version + 8});
        offsets.push_back({name + " last value byte", version + 8 + element.m_size - 1});
    }
    EXPECT_TRUE(walk.Is_Whole());
    return offsets;
}

TEST_F(Save_Test, First_Load_Creates_A_File_Of_Defaults_And_Empty_Slots)
{
    Scoped_Log_Capture log(9);
    Make_Save();
    EXPECT_EQ(m_save->Get_Slot_Size(), N);
    EXPECT_EQ(m_save->Get_Expected_File_Size(), E);
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "++ Total save size is 146kb (150427 bytes)"));
    m_save->Start_Load();
    EXPECT_EQ(m_save->Get_State(), 1);
    m_save->Update();
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Loading finished: Data not found. Trying to create an empty save."));
    EXPECT_EQ(m_save->Get_State(), 2);
    m_save->Update();
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Saving finished: Success."));

    const Bytes file = File();
    ASSERT_EQ(file.size(), E);
    EXPECT_EQ(file[0], 4);
    EXPECT_EQ(file[1] | file[2] << 8 | file[3] << 16 | file[4] << 24, static_cast<int>(L));
    for (u32 i = 0; i < 3; ++i) {
        const size_t at = 5 + L + i * (N + 1);
        EXPECT_EQ(file[at], 0) << i;
        EXPECT_EQ(std::count(file.begin() + at + 1, file.begin() + at + 1 + N, 0), static_cast<long>(N)) << i;
    }
    EXPECT_EQ(file[E - 1], 0xFB);
    // The options carry their check: this build's generation, part 0, L bytes, and the crc32 of
    // the image with the check's own crc word zero.
    const auto elements = Image_Elements(file, 5, L);
    ASSERT_EQ(elements.count("m_save_check"), 1u);
    const Image_Element& check = elements.at("m_save_check");
    EXPECT_EQ(check.m_version, 1u);
    ASSERT_EQ(check.m_data.size(), 16u);
    EXPECT_EQ(Get_U32_At(check.m_data, 0), 1u);
    EXPECT_EQ(Get_U32_At(check.m_data, 4), 0u);
    EXPECT_EQ(Get_U32_At(check.m_data, 8), L);
    Bytes zeroed(file.begin() + 5, file.begin() + 5 + L);
    std::fill_n(zeroed.begin() + static_cast<long>(check.m_at - 5 + 12), 4, 0);
    EXPECT_EQ(Get_U32_At(check.m_data, 12), static_cast<u32>(crc32(0L, zeroed.data(), uInt(zeroed.size()))));
    EXPECT_EQ(file, With_Image_Checks(Make_File({}, N, true)));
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
    // As written before the checks went into the images.
    const Bytes good = Make_File({World_State_Image(3.0f)}, N, true);
    ASSERT_EQ(good.size(), E);
    struct Case {
        const char* what;
        Bytes file;
        const char* log_line;
    };
    Bytes old_version = good;
    old_version[0] = 3;
    Bytes later_version = good;
    later_version[0] = 5;
    Bytes bad_trailer = good;
    bad_trailer.back() = 0x00;
    Bytes long_options = good;
    long_options[4] = 0x7F;
    Bytes longer = good;
    longer.push_back(0);
    const std::vector<Case> cases = {
        {"wrong version", old_version, "Discarded save data because the file format was out of date (was: 3, expected 4)"},
        // Without any check, a later version byte tells no newer build: any junk has one.
        {"wrong version, a later one", later_version,
         "Discarded save data because the file format was out of date (was: 5, expected 4)"},
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2), "size mismatch (loaded:75213, expected:150427)"},
        {"header only", Bytes(good.begin(), good.begin() + 3), "size mismatch (loaded:3, expected:150427)"},
        {"short, old version", Bytes({3, 0, 0}), "size mismatch (loaded:3, expected:150427)"},
        {"options past the end", long_options, "size mismatch"},
        {"bad trailer", bad_trailer, "Save file could not be used"},
        {"too long", longer, "size mismatch (loaded:150428, expected:150427)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scoped_Log_Capture log(9);
        Load_Anew(c.file);
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 682");
        EXPECT_TRUE(log->Contains(Log_Channel_Normal, c.log_line) || log->Contains(Log_Channel_Error, c.log_line));
        // Only a file long enough to hold its header is judged by its version byte.
        EXPECT_EQ(log->Contains(Log_Channel_Normal, "Discarded save data"), std::string(c.what).rfind("wrong version", 0) == 0);
        EXPECT_TRUE(log->Contains(Log_Channel_Error, "it is kept as \"SAVEGAME.DAT.unreadable-1\""));
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        // Nothing is written over it, not even by a save, until the player has chosen to retry.
        EXPECT_EQ(File(), c.file);
        Save_Now();
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(File(), c.file);
        m_save->Retry_After_Report();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(File().size(), E);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
    }
}

TEST_F(Save_Test, Unreadable_Options_Are_Damage_The_File_Is_Kept_And_The_Slots_Survive)
{
    // A file with progress in its options and in slots 1 and 3, as written before saves had a
    // checksum: the options are all that can tell their damage.
    const Bytes good = Without_Image_Checks(Save_With_Progress());
    ASSERT_EQ(good.size(), E);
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
    ASSERT_EQ(good.size(), E);
    Make_Save();
    Load();
    ASSERT_EQ(m_save->Get_State(), 3);
    const Loaded progress = What_Was_Loaded();

    // Bytes of every part of the file: the header, each option, each slot's flag and payload,
    // and the last byte.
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
    offsets.push_back({"last byte", E - 1});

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

TEST_F(Save_Test, A_Damaged_File_Is_Written_Anew_From_What_Could_Be_Read_Only_After_The_Player_Chose_Retry)
{
    // Damaged options over good slots, as written before saves had a checksum, and a file of
    // nothing that can be read: each is reported at every load, and written anew only by the load
    // that follows the player's retry.
    const Bytes good = Without_Image_Checks(Save_With_Progress());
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
        // Met again (the boot's load, then the load page's; or the load page reached again after
        // going on without saving): still told, still untouched.
        Load();
        EXPECT_EQ(m_save->Get_State(), 10);
        m_save->Disable_Saving();
        Load();
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(File(), damaged);
        m_save->Retry_After_Report();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
        EXPECT_EQ(File().size(), E);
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
    // Each written with an earlier build's trailer of part checks, as a faulty build would have
    // written it, and in this build's layout.
    const Bytes world = World_State_Image(4.0f);
    Bytes cleared_flag = Make_File({{}, world}, N, true);
    const size_t flag_of_slot_2 = 5 + L + (N + 1);
    ASSERT_EQ(cleared_flag[flag_of_slot_2], 1);
    cleared_flag[flag_of_slot_2] = 0;
    Bytes stray_byte = Make_File({}, N, true);
    stray_byte[5 + L + 2 * (N + 1) + N] = 0x01; // the last byte of slot 3

    struct Case {
        const char* what;
        Bytes file;
        bool damaged;
        bool earlier_layout;
    };
    const std::vector<Case> cases = {
        {"flag cleared over a saved game", With_Part_Checks(cleared_flag), true, true},
        {"one stray byte in an empty slot", With_Part_Checks(stray_byte), true, true},
        {"empty slots of zeros", With_Part_Checks(Make_File({}, N, true)), false, true},
        {"one stray byte in an empty slot, each part with its check", With_Image_Checks(stray_byte), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scoped_Log_Capture log(9);
        Load_Anew(c.file);
        EXPECT_EQ(m_save->Get_State(), c.damaged ? 10 : 3);
        EXPECT_EQ(log->Contains(Log_Channel_Error, "is marked empty but holds data"), c.damaged && c.earlier_layout);
        // Kept when damaged, and before a file of an earlier layout is written in this one.
        EXPECT_EQ(Exists(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.damaged || c.earlier_layout);
        if (c.damaged || c.earlier_layout) {
            EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        }
        for (u32 i = 0; i < 3; ++i)
            EXPECT_FALSE(m_save->Slot_Has_Data(i)) << i;
        // Nothing was written over the file; once the player chose to retry, it is written anew
        // with well-formed empty slots.
        EXPECT_EQ(File(), c.file);
        if (c.damaged) {
            m_save->Retry_After_Report();
            Load();
        }
        Save_Now();
        EXPECT_EQ(File(), With_Image_Checks(Make_File({}, N, true)));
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
    // The file is written again in the current layout at once, its copy kept first.
    EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), file);
    EXPECT_EQ(File().size(), E);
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
    ASSERT_EQ(before.size(), E);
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
    EXPECT_EQ(File().size(), E);
    m_save.Reset();
}

// Which parts of a save file written as Save_With_Progress writes it have a byte in [begin, end):
// 0 the options image, 1 to 3 the slots' payloads. The header, the has-data bytes and the last
// byte belong to no part: every part is found by its own check without them.
std::vector<int> Parts_Hit(size_t begin, size_t end)
{
    std::vector<int> hit;
    if (begin < 5 + L && end > 5)
        hit.push_back(0);
    for (u32 i = 0; i < 3; ++i) {
        const size_t payload = 5 + L + i * (N + 1) + 1;
        if (begin < payload + N && end > payload)
            hit.push_back(static_cast<int>(i + 1));
    }
    return hit;
}

TEST_F(Save_Test, Damage_Costs_Only_The_Parts_It_Hit_Once_The_Player_Chose_Retry)
{
    const Bytes good = Save_With_Progress();
    ASSERT_EQ(good.size(), E);
    const Loaded_And_Defaults read = Load_And_Defaults();
    const Loaded& progress = read.loaded;
    const Loaded& defaults = read.defaults;

    struct Case {
        std::string what;
        Bytes file;
        std::vector<int> lost;
    };
    std::vector<Case> cases;
    const auto slot_payload = [](u32 i) { return size_t(5 + L + i * (N + 1) + 1); };
    // One changed byte in each field of the header, the options and every slot.
    std::vector<std::pair<std::string, size_t>> bytes = {{"version", 0}, {"options length", 1}, {"last byte", E - 1}};
    for (const auto& offset : Option_Offsets(good))
        bytes.push_back(offset);
    for (u32 i = 0; i < 3; ++i) {
        const std::string slot = "slot " + std::to_string(i + 1);
        bytes.push_back({slot + " flag", slot_payload(i) - 1});
        for (size_t at : {size_t(0), size_t(8), size_t(N / 2), size_t(N - 1)})
            bytes.push_back({slot + " payload byte " + std::to_string(at), slot_payload(i) + at});
    }
    for (const auto& [what, at] : bytes) {
        Bytes damaged = good;
        damaged[at] ^= 0x01;
        cases.push_back({what + " changed", damaged, Parts_Hit(at, at + 1)});
    }
    // Its end cut off, by a few bytes or at a 4 KiB block's boundary.
    for (size_t cut : {size_t(1), size_t(2), size_t(33), size_t(40), size_t(59), size_t(60), size_t(61), size_t(100),
                       size_t(200), size_t(N + 1), size_t(N + 2)})
        cases.push_back({"last " + std::to_string(cut) + " bytes cut", Bytes(good.begin(), good.end() - long(cut)),
                         Parts_Hit(E - cut, E)});
    for (size_t blocks : {1, 8, 13, 20, 25, 36})
        cases.push_back({"cut after " + std::to_string(blocks) + " blocks of 4 KiB",
                         Bytes(good.begin(), good.begin() + long(blocks * 4096)), Parts_Hit(blocks * 4096, E)});
    // Bytes added after its end.
    for (size_t added : {1, 60, 61, 4096}) {
        Bytes longer = good;
        longer.insert(longer.end(), added, 0xA5);
        cases.push_back({std::to_string(added) + " bytes added", longer, {}});
    }
    // A block of 4 KiB zeroed: the head with the options, the end of one slot with the start of
    // the next (the records at an image's end are not zeros), the file's end.
    for (size_t block : {0, 12, 24, 36}) {
        const size_t begin = block * 4096, end = std::min<size_t>(begin + 4096, E);
        Bytes zeroed = good;
        std::fill(zeroed.begin() + long(begin), zeroed.begin() + long(end), 0);
        // What it hit is what it changed: zeros over zeros are no damage.
        size_t first = begin, last = end;
        while (first < end && good[first] == 0)
            ++first;
        while (last > first && good[last - 1] == 0)
            --last;
        ASSERT_LT(first, last) << block;
        cases.push_back({"block " + std::to_string(block) + " zeroed", zeroed, Parts_Hit(first, last)});
    }
    // A byte removed or added inside the header, the options and each slot: it costs the part it
    // is in; the parts after it, moved by a byte, are still found by their checks.
    for (const auto& [what, at] : std::vector<std::pair<std::string, size_t>>{
             {"the header", 2}, {"the options", 5 + L / 2}, {"slot 1", slot_payload(0) + N / 2},
             {"slot 2", slot_payload(1) + N / 2}, {"slot 3", slot_payload(2) + N / 2}}) {
        Bytes removed = good;
        removed.erase(removed.begin() + long(at));
        cases.push_back({"a byte removed in " + what, removed, Parts_Hit(at, at + 1)});
        Bytes inserted = good;
        inserted.insert(inserted.begin() + long(at), 0x5A);
        cases.push_back({"a byte added in " + what, inserted, Parts_Hit(at, at + 1)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load_Anew(c.file);
        // Told, kept aside, untouched; then written anew from every part that checks once the
        // player chose to retry.
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(File(), c.file);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        const Loaded live = Retry_And_Load_Anew();
        const auto lost = [&](int part) { return std::find(c.lost.begin(), c.lost.end(), part) != c.lost.end(); };
        const Loaded& options = lost(0) ? defaults : progress;
        Expect_Options(live, options);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(live.m_has_data[i], lost(int(i + 1)) ? false : progress.m_has_data[i]) << i;
            EXPECT_TRUE(live.m_slots[i] == (lost(int(i + 1)) ? Bytes(N, 0) : progress.m_slots[i])) << i;
        }
        // The last used slot (3) goes with the options, and with its slot when that was lost.
        EXPECT_EQ(live.m_last_slot, lost(0) || lost(3) ? -1 : progress.m_last_slot);
    }
}

TEST_F(Save_Test, A_Reader_Of_The_Files_Layout_Keeps_Every_Slot)
{
    const Bytes file = Save_With_Progress();
    // Read as the file is laid out: version, L, the options image, then M = (bytes after the
    // options - 1) / 3 - 1, three has-data bytes and payloads of M bytes; the last byte unread.
    ASSERT_EQ(file[0], 4);
    const u32 options_size = Get_U32_At(file, 1);
    const size_t m = (file.size() - 5 - options_size - 1) / 3 - 1;
    EXPECT_EQ(m, N);
    const auto options = Image_Elements(file, 5, options_size);
    const auto value = [](const std::map<std::string, Image_Element>& elements, const std::string& name) {
        const auto at = elements.find(name);
        return at == elements.end() ? Bytes() : at->second.m_data;
    };
    const auto as_float = [](const Bytes& bytes) {
        float f = 0;
        if (bytes.size() == 4)
            std::memcpy(&f, bytes.data(), 4);
        return f;
    };
    EXPECT_EQ(as_float(value(options, "m_music_volume")), 0.25f);
    EXPECT_EQ(as_float(value(options, "m_sound_volume")), 0.5f);
    EXPECT_EQ(as_float(value(options, "m_gamma")), 0.75f);
    EXPECT_EQ(value(options, "m_controller_mapping"), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(value(options, "m_last_used_save_slot"), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(value(options, "m_story_completed_once"), Bytes({1}));
    EXPECT_EQ(value(options, "m_global_unlocks"), Bytes(16, 0x07));
    const float time_played[3] = {8.0f, 0.0f, 31.5f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const size_t flag = 5 + options_size + i * (m + 1);
        EXPECT_EQ(file[flag], i == 1 ? 0 : 1);
        const auto slot = Image_Elements(file, flag + 1, m);
        if (i == 1) {
            EXPECT_TRUE(slot.empty());
            continue;
        }
        // Every element of the world state is there, with its value.
        const auto world = Image_Elements(World_State_Image(time_played[i]), 0, N);
        EXPECT_EQ(slot.size(), world.size());
        for (const auto& [name, element] : world) {
            if (name != "m_save_check") {
                EXPECT_EQ(value(slot, name), element.m_data) << name;
            }
        }
    }
}

// A world state image with one more element than this build knows.
Bytes With_Extra_Element(Bytes image)
{
    Owner_Ptr<Stored_Data_Serializer> newer;
    Create_Stored_Data_Serializer(newer);
    Serialized_Value<s32> extra;
    extra.Register(newer.Get(), "m_from_another_build", 1, 7);
    const Byte_Array element = newer->Write_All();
    image.insert(image.end(), element.Begin() + 8, element.End());
    image[4] += 1;
    return image;
}

// The offset of an element's version in a serializer image.
size_t Version_Offset(const Bytes& image, const std::string& name)
{
    return Image_Elements(image, 0, image.size()).at(name).m_at - 8;
}

// A save file whose options image is the given one, its slots as Make_Save_File lays them out.
Bytes With_Options(const Bytes& options, const Bytes& file)
{
    Bytes out = {4};
    Append_U32(out, static_cast<u32>(options.size()));
    out.insert(out.end(), options.begin(), options.end());
    out.insert(out.end(), file.begin() + 5 + Get_U32_At(file, 1), file.end());
    return out;
}

TEST_F(Save_Test, Every_Changed_Byte_Of_A_File_Without_A_Game_Is_Told_And_No_Changed_Value_Is_Loaded)
{
    // The file of a player who has not saved a game yet: the options are its only checked part.
    const Bytes good = Save_With_Games({});
    ASSERT_EQ(good.size(), E);
    const Loaded_And_Defaults read = Load_And_Defaults();
    const Loaded& saved = read.loaded;
    const Loaded& defaults = read.defaults;
    ASSERT_NE(saved.m_music, defaults.m_music);
    const auto saved_or_default = [&](const char* what, float value, float as_saved, float as_default) {
        EXPECT_TRUE(value == as_saved || value == as_default) << what << " " << value;
        return std::string(what) + " " + std::to_string(value);
    };

    for (size_t at = 0; at < 5 + L; ++at)
        for (u8 change : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(change));
            std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
            Bytes damaged = good;
            damaged[at] ^= change;
            Put_File(damaged);
            m_host.m_calls.clear();
            Make_Save();
            Load();
            // Told on the load page, kept, and nothing written over it.
            EXPECT_EQ(m_save->Get_State(), 10);
            EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 682");
            EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
            EXPECT_EQ(File(), damaged);
            // Each value is the one saved or its default, and so is what reached the game.
            const Loaded l = What_Was_Loaded();
            const std::vector<std::string> applied = {
                saved_or_default("music", l.m_music, saved.m_music, defaults.m_music),
                saved_or_default("sound", l.m_sound, saved.m_sound, defaults.m_sound),
                saved_or_default("gamma", l.m_gamma, saved.m_gamma, defaults.m_gamma)};
            EXPECT_TRUE(l.m_unlocks == saved.m_unlocks || l.m_unlocks == defaults.m_unlocks);
            EXPECT_TRUE(l.m_story == saved.m_story || l.m_story == defaults.m_story);
            EXPECT_TRUE(l.m_mapping == saved.m_mapping || l.m_mapping == defaults.m_mapping);
            EXPECT_EQ(l.m_last_slot, -1);
            EXPECT_EQ(l.m_has_data, (std::vector<bool>{false, false, false}));
            for (const std::string& call : m_host.m_calls)
                EXPECT_NE(std::find(applied.begin(), applied.end(), call), applied.end()) << call;
        }
}

TEST_F(Save_Test, Two_Parts_Hit_In_A_File_With_One_Game_Are_Told_And_The_Part_Not_Hit_Is_Kept)
{
    const Bytes good = Save_With_Games({1});
    ASSERT_EQ(good.size(), E);
    const Loaded_And_Defaults read = Load_And_Defaults();
    const Loaded& saved = read.loaded;
    const Loaded& defaults = read.defaults;
    ASSERT_TRUE(saved.m_has_data[1]);

    const auto payload = [](u32 i) { return size_t(5 + L + i * (N + 1) + 1); };
    size_t music = 0;
    for (const auto& [what, at] : Option_Offsets(good))
        if (what == "m_music_volume value")
            music = at;
    ASSERT_NE(music, 0u);
    struct Case {
        const char* what;
        std::vector<size_t> bytes; // each changed
        bool options_lost;
        bool game_lost;
    };
    const Case cases[] = {
        // Every checked part hit: nothing of the file is taken unchecked.
        {"the music volume and the game", {music + 2, payload(1) + N / 2}, true, true},
        {"the options' magic and the game's", {5, payload(1)}, true, true},
        {"the options and an empty slot", {music + 3, payload(2) + 7}, true, false},
        {"the game and an empty slot", {payload(1) + 100, payload(0) + N - 1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        for (size_t at : c.bytes)
            damaged[at] ^= 0x40;
        m_host.m_calls.clear();
        Load_Anew(damaged);
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), damaged);
        EXPECT_EQ(File(), damaged);
        EXPECT_EQ(m_save->Get_Music_Volume().Get(), c.options_lost ? defaults.m_music : saved.m_music);
        ASSERT_FALSE(m_host.m_calls.empty());
        EXPECT_EQ(m_host.m_calls.front(), "music " + std::to_string(m_save->Get_Music_Volume().Get()));
        // Written anew once the player chose to retry: every part the damage did not hit kept.
        m_save->Retry_After_Report();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        Make_Save();
        Load();
        ASSERT_EQ(m_save->Get_State(), 3);
        const Loaded live = What_Was_Loaded();
        const Loaded& options = c.options_lost ? defaults : saved;
        Expect_Options(live, options);
        EXPECT_EQ(live.m_has_data, (std::vector<bool>{false, !c.game_lost, false}));
        EXPECT_TRUE(live.m_slots[1] == (c.game_lost ? Bytes(N, 0) : saved.m_slots[1]));
        EXPECT_EQ(live.m_last_slot, c.options_lost || c.game_lost ? -1 : 1);
    }
}

// A serializer image without its element of the given name.
Bytes Without_Element(Bytes image, const std::string& name)
{
    const auto elements = Image_Elements(image, 0, image.size());
    const auto element = elements.find(name);
    if (element == elements.end())
        return image;
    const size_t begin = element->second.m_at - 8 - name.size() - 1;
    image.erase(image.begin() + long(begin), image.begin() + long(element->second.m_at + element->second.m_data.size()));
    image[4] -= 1;
    return image;
}

// A serializer image with one more element, of size bytes, than this build knows.
Bytes With_Unknown_Element(Bytes image, u32 size)
{
    const std::string name = "m_from_another_build";
    image.insert(image.end(), name.begin(), name.end());
    image.push_back(0);
    Append_U32(image, 1);
    Append_U32(image, size);
    image.insert(image.end(), size, 0x3C);
    image[4] += 1;
    return image;
}

TEST_F(Save_Test, A_File_Of_The_Plain_Layout_With_Longer_Slots_Is_Upgraded_Without_A_Page)
{
    // Games with values in several elements, stored by a build whose slots hold an element more
    // and no check: each slot 12 bytes longer than this build's.
    const auto world = [](float time_played, u8 fill) {
        Ref_Ptr<Save_Game_Data> record;
        Create_Save_Game_Data(record);
        record->Get_Time_Played().Set(time_played);
        Saved_Location where = record->Get_Last_Checkpoint().Get();
        std::memset(&where, fill, sizeof where);
        record->Get_Last_Checkpoint().Set(where);
        Player_Progress progress = record->Get_Player_Progress_2().Get();
        std::memset(&progress, fill + 1, sizeof progress);
        record->Get_Player_Progress_2().Set(progress);
        Byte_Array image;
        record->Write_Image(image);
        return With_Unknown_Element(Without_Element(Bytes(image.Begin(), image.End()), "m_save_check"), 20);
    };
    const Bytes first = world(12.5f, 0x11), third = world(300.0f, 0x22);
    const u32 longer = static_cast<u32>(first.size());
    ASSERT_EQ(longer, N + 12);
    // Options of the player's own, without a check either.
    Owner_Ptr<Stored_Data_Serializer> options;
    Create_Stored_Data_Serializer(options);
    Serialized_Value<float> music, sound, gamma;
    Serialized_Value<s32> last_slot, mapping;
    Serialized_Value<bool> story;
    music.Register(options.Get(), "m_music_volume", 1, 0.25f);
    sound.Register(options.Get(), "m_sound_volume", 1, 0.5f);
    gamma.Register(options.Get(), "m_gamma", 1, 0.75f);
    last_slot.Register(options.Get(), "m_last_used_save_slot", 2, 2);
    mapping.Register(options.Get(), "m_controller_mapping", 1, 1);
    story.Register(options.Get(), "m_story_completed_once", 1, true);
    const Byte_Array options_image = options->Write_All();
    const Bytes plain =
        With_Options(Bytes(options_image.Begin(), options_image.End()), Make_File({first, {}, third}, longer));
    Bytes not_an_image = plain;
    not_an_image[5 + options_image.Size() + 2 * (longer + 1) + 1] ^= 0xFF; // the third game's magic

    struct Case {
        const char* what;
        Bytes file;
        bool third_read;
    };
    const Case cases[] = {
        {"every slot reads", plain, true},
        // As before: a slot that does not read is damage, told on the load page.
        {"the third game is no image", not_an_image, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scoped_Log_Capture log(9);
        Load_Anew(c.file);
        EXPECT_EQ(m_save->Get_State(), c.third_read ? 3 : 10);
        // Kept as it was before anything is written in this build's layout.
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        EXPECT_EQ(m_save->Get_Music_Volume().Get(), 0.25f);
        EXPECT_EQ(m_save->Get_Gamma().Get(), 0.75f);
        EXPECT_EQ(m_save->Get_Controller_Mapping().Get(), 1);
        EXPECT_TRUE(m_save->Get_Story_Completed_Once().Get());
        EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), c.third_read ? 2 : -1);
        // Every element this build knows holds its stored value; the unknown one is dropped.
        for (u32 i : {0u, 2u}) {
            SCOPED_TRACE(i);
            const bool read = i == 0 || c.third_read;
            EXPECT_EQ(m_save->Slot_Has_Data(i), read);
            if (!read)
                continue;
            const Bytes slot = Slot(i);
            const auto loaded = Image_Elements(slot, 0, slot.size());
            const auto stored = Image_Elements(i == 0 ? first : third, 0, longer);
            EXPECT_EQ(loaded.count("m_from_another_build"), 0u);
            EXPECT_EQ(loaded.size(), stored.size()); // the check element in, the unknown one out
            for (const auto& [name, element] : stored)
                if (name != "m_from_another_build") {
                    ASSERT_EQ(loaded.count(name), 1u) << name;
                    EXPECT_EQ(loaded.at(name).m_data, element.m_data) << name;
                }
        }
        if (c.third_read) {
            // Written in this build's layout at once, without a page.
            EXPECT_TRUE(log->Contains(Log_Channel_Normal, "Found slot size that changed, upgrading data."));
            EXPECT_EQ(File().size(), E);
            Make_Save();
            Load();
            EXPECT_EQ(m_save->Get_State(), 3);
            EXPECT_EQ(m_save->Get_Music_Volume().Get(), 0.25f);
            EXPECT_TRUE(m_save->Slot_Has_Data(0));
            EXPECT_TRUE(m_save->Slot_Has_Data(2));
        } else {
            EXPECT_EQ(File(), c.file);
        }
    }
}

// Units of 17 bytes, each an image header (magic, a count of 0x7FFFFFFF) and an element with an
// empty name and no data; from the next unit on, each unit reads as an element too, so an image
// starting at any unit has elements to the file's end.
Bytes Crafted_Images(size_t size)
{
    Bytes unit;
    Append_U32(unit, 0x31337FAB);
    Append_U32(unit, 0x7FFFFFFF);
    unit.push_back(0);
    Append_U32(unit, 1);
    Append_U32(unit, 0);
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() + unit.size() <= size)
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    bytes.resize(size, 0);
    return bytes;
}

TEST_F(Save_Test, A_File_Of_Crafted_Images_As_Large_As_The_Store_Reads_Is_Judged_Damaged)
{
    const Bytes good = Save_With_Progress();
    const Loaded_And_Defaults read = Load_And_Defaults();
    const Loaded& progress = read.loaded;
    const Loaded& defaults = read.defaults;
    constexpr size_t Largest = 16u << 20;
    Bytes after_a_save = good;
    const Bytes crafted = Crafted_Images(Largest - good.size());
    after_a_save.insert(after_a_save.end(), crafted.begin(), crafted.end());
    ASSERT_EQ(after_a_save.size(), Largest);

    struct Case {
        const char* what;
        Bytes file;
        const Loaded& kept; // once the player chose to retry
    };
    const Case cases[] = {
        {"crafted images alone", Crafted_Images(Largest), defaults},
        // The parts before them are found as ever.
        {"crafted images after a save", after_a_save, progress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load_Anew(c.file);
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_TRUE(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")) == c.file);
        EXPECT_TRUE(File() == c.file);
        EXPECT_TRUE(Retry_And_Load_Anew() == c.kept);
    }
}

TEST_F(Save_Test, A_Newer_Builds_File_Is_Told_And_Left_Untouched_Until_The_Player_Chooses)
{
    const Bytes world = World_State_Image(6.0f);
    const Bytes larger = With_Extra_Element(world);
    Bytes later_format = Make_File({world}, N, true);
    later_format[0] = 5;

    struct Case {
        const char* what;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"a later generation", With_Image_Checks(Make_File({world}, N, true), 2)},
        {"a later generation with slots larger",
         With_Image_Checks(Make_File({larger, {}, larger}, u32(larger.size()), true), 2)},
        {"a later format with an earlier build's trailer", With_Part_Checks(later_format)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scoped_Log_Capture log(9);
        Load_Anew(c.file);
        // Told as a save that cannot be used; nothing is written over it by a load, a save, the
        // load page reached again or going on without saving.
        EXPECT_EQ(m_save->Get_State(), 5);
        EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 683");
        Save_Now();
        Load();
        m_save->Disable_Saving();
        Save_Now();
        Load();
        EXPECT_EQ(m_save->Get_State(), 5);
        EXPECT_FALSE(log->Contains(Log_Channel_Normal, "Beginning Steam save file saving."));
        EXPECT_EQ(File(), c.file);
        // The player's retry on the error page writes this build's save, the newer one kept.
        m_save->Retry_After_Report();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(File().size(), E);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
    }
}

TEST_F(Save_Test, Elements_This_Build_Does_Not_Know_Are_Dropped_Without_Any_Page)
{
    // Files of this generation or older holding elements this build dropped (or that changed
    // their layout): read as far as this build's elements go, kept, then written in its layout.
    const Bytes world = World_State_Image(6.0f);
    const Bytes larger = With_Extra_Element(world);
    Bytes later_element = world;
    later_element[Version_Offset(later_element, "m_time_played")] = 2;
    Bytes options = Default_Options_Image(true);
    options = With_Extra_Element(options);
    options[Version_Offset(options, "m_music_volume") + 8] ^= 0x40; // a music volume of its own
    const Bytes with_option = With_Options(options, Make_File({world}, N, true));

    struct Case {
        const char* what;
        Bytes file;
        float time_played; // as the game reads slot 1
        bool music_read;
        bool kept; // in another layout than this build writes: kept before it is written
    };
    const std::vector<Case> cases = {
        {"slots with an element more", With_Image_Checks(Make_File({larger, {}, larger}, u32(larger.size()), true)), 6.0f,
         false, true},
        {"options with an element more", With_Image_Checks(with_option), 6.0f, true, true},
        // A slot of this length is taken as it is stored: the game reads what it can of it.
        {"an element of another version", With_Image_Checks(Make_File({later_element}, N, true)), 0.0f, false, false},
        {"slots with an element more, with an earlier build's trailer",
         With_Part_Checks(Make_File({larger, {}, larger}, u32(larger.size()))), 6.0f, false, true},
    };
    const auto time_played = [&] {
        Ref_Ptr<Save_Game_Data> record;
        Create_Save_Game_Data(record);
        const Bytes slot = Slot(0);
        EXPECT_TRUE(record->Read_Image(slot.data(), slot.data() + slot.size()));
        return record->Get_Time_Played().Get();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load_Anew(c.file);
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_TRUE(m_save->Slot_Has_Data(0));
        EXPECT_EQ(time_played(), c.time_played);
        EXPECT_EQ(m_save->Get_Music_Volume().Get() != 0.7f, c.music_read);
        if (c.kept) {
            EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), c.file);
        } else {
            EXPECT_FALSE(Exists(Remote_Path("SAVEGAME.DAT.unreadable-1")));
        }
        Save_Now();
        EXPECT_EQ(File().size(), E);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(time_played(), c.time_played);
    }
}

TEST_F(Save_Test, A_Slot_That_Cannot_Be_Read_Is_Damage_Never_Defaults)
{
    const Bytes world = World_State_Image(9.0f);
    Bytes no_magic = world;
    no_magic[0] ^= 0xFF;
    Bytes cut = world;
    cut[Version_Offset(cut, "m_entity_variables") + 7] = 0x7F; // its size past the end
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes flag_2 = Make_File({world, world}, N, true);
    flag_2[5 + L + (N + 1)] = 2;
    std::vector<Case> cases = {
        {"not an image", Make_File({world, no_magic}, N, true)},
        {"an image cut short", Make_File({world, cut}, N, true)},
        {"a has-data byte of 2", flag_2},
    };
    for (size_t i = 0, n = cases.size(); i < n; ++i)
        cases.push_back({cases[i].what, With_Part_Checks(cases[i].file)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.file.size() == E ? "" : ", with checks"));
        Load_Anew(c.file);
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(File(), c.file);
        EXPECT_TRUE(m_save->Slot_Has_Data(0));
        EXPECT_EQ(Slot(0), world);
        EXPECT_FALSE(m_save->Slot_Has_Data(1));
        EXPECT_EQ(Slot(1), Bytes(N, 0));
    }
}

TEST_F(Save_Test, Options_That_Match_Their_Check_Are_Read_As_Any_Image)
{
    // Options of an earlier element layout: the last used slot stored at version 1, then four
    // stray bytes inside the options image.
    Owner_Ptr<Stored_Data_Serializer> options;
    Create_Stored_Data_Serializer(options);
    Serialized_Value<float> music, gamma;
    Serialized_Value<s32> last_slot;
    Serialized_Value<Serialized_Block_16> check;
    music.Register(options.Get(), "m_music_volume", 1, 0.125f);
    gamma.Register(options.Get(), "m_gamma", 1, 0.875f);
    last_slot.Register(options.Get(), "m_last_used_save_slot", 1, 0);
    check.Register(options.Get(), "m_save_check", 1, Serialized_Block_16{});
    const Byte_Array written = options->Write_All();
    Bytes image(written.Begin(), written.End());
    image.insert(image.end(), {0, 0, 0, 0});
    const Bytes file = With_Options(image, Make_File({World_State_Image(1.0f)}));

    struct Case {
        const char* what;
        Bytes file;
        s32 state;
        float music;
    };
    const Case cases[] = {
        // Checked: every element it can take is taken, the others keep their defaults.
        {"with its own check", With_Image_Checks(file), 3, 0.125f},
        {"with an earlier build's trailer of checks", With_Part_Checks(file), 3, 0.125f},
        // Without a check, reading every element whole is the only check there is.
        {"before saves had checks", file, 10, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put_File(c.file);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), c.state);
        EXPECT_EQ(m_save->Get_Music_Volume().Get(), c.music);
        EXPECT_EQ(m_save->Get_Gamma().Get(), c.state == 3 ? 0.875f : 0.5f);
        EXPECT_EQ(m_save->Get_Last_Used_Save_Slot(), -1);
        EXPECT_EQ(m_save->Get_Sound_Volume().Get(), 1.0f);
        EXPECT_TRUE(m_save->Slot_Has_Data(0));
    }
}

TEST_F(Save_Test, A_File_Of_An_Earlier_Layout_Is_Kept_Before_It_Is_Written_In_This_Ones)
{
    const Bytes image = Make_File({{}, World_State_Image(2.5f)});
    Bytes whole_check = image;
    const u32 crc = static_cast<u32>(crc32(0L, image.data(), uInt(image.size())));
    Append_U32(whole_check, crc);
    whole_check.insert(whole_check.end(), {'C', 'R', 'C', '1'});
    for (const Bytes& file : {image, whole_check, With_Part_Checks(image)}) {
        SCOPED_TRACE(file.size());
        std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Put_File(file);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(Slot(1), World_State_Image(2.5f));
        EXPECT_EQ(File(), file);
        EXPECT_EQ(Read(Remote_Path("SAVEGAME.DAT.unreadable-1")), file);
        Save_Now();
        EXPECT_EQ(File(), With_Image_Checks(Make_File({{}, World_State_Image(2.5f)}, N, true)));
    }
}

TEST_F(Save_Test, A_Save_That_Is_There_But_Cannot_Be_Read_Is_Told_As_Such)
{
    m_scope.reset();
    Online_Context::Clear_Current();
    ASSERT_EQ(SteamRemoteStorage(), nullptr);
    // Not a file the program may read (a folder of that name: permissions do not stop every user).
    std::filesystem::create_directories(Disk_Path("SAVEGAME.DAT"));
    Make_Save();
    Load();
    EXPECT_EQ(m_save->Get_State(), 5);
    EXPECT_EQ(std::string(m_save->Get_Status_Text().C_Str()), "text 683");
    // Held: no save writes over it, nor a retry while it still cannot be read.
    Save_Now();
    m_save->Retry_After_Report();
    Save_Now();
    EXPECT_EQ(m_save->Get_State(), 5);
    EXPECT_TRUE(std::filesystem::is_directory(Disk_Path("SAVEGAME.DAT")));
    EXPECT_TRUE(std::filesystem::is_empty(Disk_Path("SAVEGAME.DAT")));
    for (const auto& entry : std::filesystem::directory_iterator(m_pref))
        EXPECT_TRUE(entry.path().filename() == "SAVEGAME.DAT" || entry.path().filename().string().rfind("SAVEGAME", 0) != 0)
            << entry.path();
}

} // namespace
