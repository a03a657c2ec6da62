// Tests of what holds the save file unwritten: a load still running, a file the player was told of,
// and the player's retry, which applies only to the bytes the player was shown.
#include "Save_Test_Support.h"

#include "Online/Online_API.h"

#include <functional>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

class Save_Hold_Test : public Save_File_Test {
protected:
    void Put_File(const Bytes& bytes)
    {
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("SAVEGAME.DAT", bytes.data(), static_cast<s32>(bytes.size())));
    }
    /// A file of this layout with one game (time_played) in slot 1; damage flips bits of a byte
    /// inside that game.
    Bytes Game_File(float time_played, u8 damage = 0, size_t damage_at = 20000) const
    {
        Bytes file = With_Image_Checks(Make_Save_File({World_State_Image(time_played)}, m_save->Get_Slot_Size(), true));
        file[damage_at] ^= damage;
        return file;
    }
    /// The time played of slot index's game (-1: the slot holds none).
    float Time_Played(u32 index) const
    {
        if (!m_save->Slot_Has_Data(index))
            return -1.0f;
        const u8 *begin, *end;
        m_save->Get_Slot_Data(index, begin, end);
        Ref_Ptr<Save_Game_Data> data;
        Create_Save_Game_Data(data);
        if (!data->Read_Image(begin, end))
            return -2.0f;
        return data->Get_Time_Played().Get();
    }
    Bytes Copy(u32 number) const
    {
        return Read(Remote_Path("SAVEGAME.DAT.unreadable-" + std::to_string(number)));
    }
    bool Is_Copy(u32 number) const { return Exists(Remote_Path("SAVEGAME.DAT.unreadable-" + std::to_string(number))); }
};

TEST_F(Save_Hold_Test, A_Save_While_The_File_Is_Loading_Writes_Nothing)
{
    // Every way the game starts a save, each between a load's start (which empties the slots and
    // options) and its first step.
    Serialized_Block_16 unlocks{};
    unlocks.m_bytes[0] = 1;
    const Bytes checkpoint = World_State_Image(99.0f);
    struct Caller {
        const char* what;
        std::function<void(Save&)> save;
    };
    const Caller callers[] = {
        {"a checkpoint", [&](Save& s) { s.Set_Slot_Data(1, checkpoint.data(), 0, true), s.Start_Save(); }},
        {"a challenge station's unlock", [&](Save& s) { s.Get_Global_Unlocks().Set(unlocks), s.Start_Save(); }},
        {"the controls page", [](Save& s) { s.Get_Controller_Mapping().Set(3), s.Start_Save(); }},
        {"the game's disk save", [](Save& s) { s.Start_Save(); }},
        {"the save page's retry", [](Save& s) { s.Retry_After_Report(), s.Start_Save(); }},
    };
    struct Before {
        const char* what;
        bool damaged; // the file the load meets was reported by the load before, and the player chose retry
    };
    for (const Before& before : {Before{"a fresh start", false}, Before{"a retry on the load page", true}}) {
        for (const Caller& caller : callers) {
            SCOPED_TRACE(std::string(before.what) + ", " + caller.what);
            std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-1"));
            Make_Save();
            const Bytes file = Game_File(8.0f, before.damaged ? 0x10 : 0);
            Put_File(file);
            if (before.damaged) {
                Load();
                ASSERT_EQ(m_save->Get_State(), 10);
                m_save->Retry_After_Report();
            }
            m_save->Start_Load();
            caller.save(*m_save);
            EXPECT_EQ(m_save->Get_State(), 1);
            EXPECT_EQ(File(), file);
            Run_Until_Settled();
            EXPECT_EQ(m_save->Get_State(), 3);
            if (!before.damaged) {
                // The load took the file as it is and wrote nothing.
                EXPECT_EQ(File(), file);
                EXPECT_EQ(Time_Played(0), 8.0f);
            } else {
                // The retry wrote it anew from what could be read, after keeping it.
                EXPECT_EQ(Copy(1), file);
                EXPECT_EQ(File().size(), m_save->Get_Expected_File_Size());
                EXPECT_EQ(Time_Played(0), -1.0f);
            }
        }
    }
}

TEST_F(Save_Hold_Test, A_Retry_Applies_Only_To_The_Bytes_The_Player_Was_Shown)
{
    Make_Save();
    const Bytes shown = Game_File(8.0f, 0x10);
    const Bytes other = Game_File(8.0f, 0x10, 30000);
    ASSERT_NE(shown, other);
    struct Case {
        const char* what;
        // Done to the copy of the shown file between the page and the retry.
        std::function<void(const std::string& copy)> change;
        const Bytes* met; // the file the retry's load meets
        bool rewritten;
    };
    const Case cases[] = {
        {"the copy removed, another damaged file in its place, kept under the same name",
         [](const std::string& copy) { std::filesystem::remove(copy); }, &other, false},
        {"the copy renamed, the same file met",
         [&](const std::string& copy) { std::filesystem::rename(copy, Remote_Path("SAVEGAME.DAT.unreadable-7")); },
         &shown, true},
        {"the copy removed, the same file met", [](const std::string& copy) { std::filesystem::remove(copy); },
         &shown, true},
        {"the copy left, another damaged file met", [](const std::string&) {}, &other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 number = 1; number <= 9; ++number)
            std::filesystem::remove(Remote_Path("SAVEGAME.DAT.unreadable-" + std::to_string(number)));
        Put_File(shown);
        Make_Save();
        Load();
        ASSERT_EQ(m_save->Get_State(), 10);
        ASSERT_EQ(Copy(1), shown);
        c.change(Remote_Path("SAVEGAME.DAT.unreadable-1"));
        Put_File(*c.met);
        m_save->Retry_After_Report();
        Load();
        if (c.rewritten) {
            EXPECT_EQ(m_save->Get_State(), 3);
            EXPECT_EQ(File().size(), m_save->Get_Expected_File_Size());
            EXPECT_NE(File(), shown);
            // The shown bytes are kept, under one name or another.
            EXPECT_TRUE(Copy(1) == shown || Copy(7) == shown);
            continue;
        }
        // A file the player was never shown is told of, kept and left as it is.
        EXPECT_EQ(m_save->Get_State(), 10);
        EXPECT_EQ(File(), other);
        EXPECT_TRUE(Copy(1) == other || Copy(2) == other);
        // Only the player's retry on it lets it go.
        m_save->Retry_After_Report();
        Load();
        EXPECT_EQ(m_save->Get_State(), 3);
        EXPECT_EQ(File().size(), m_save->Get_Expected_File_Size());
    }
}

TEST_F(Save_Hold_Test, A_Remote_File_Read_Short_Is_Held_Unwritten)
{
    Make_Save();
    const Bytes file = Game_File(8.0f);
    Put_File(file);
    const long long size = static_cast<long long>(file.size());
    for (long long limit : {1LL, 100LL, size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        m_online->Set_Read_Limit(limit);
        Make_Save();
        Load();
        EXPECT_EQ(m_save->Get_State(), 5);
        // Not a shorter file: nothing was kept of it, and nothing is written over it, not even on
        // the save page's retry while it still cannot be read whole.
        EXPECT_FALSE(Is_Copy(1));
        m_save->Set_Slot_Data(1, World_State_Image(5.0f).data(), 0, true);
        Save_Now();
        m_save->Retry_After_Report();
        Save_Now();
        EXPECT_EQ(m_save->Get_State(), 5);
        EXPECT_EQ(File(), file);
    }
    // Read whole, it loads with its game.
    m_online->Set_Read_Limit(-1);
    Make_Save();
    Load();
    EXPECT_EQ(m_save->Get_State(), 3);
    EXPECT_EQ(Time_Played(0), 8.0f);
    EXPECT_EQ(File(), file);
}

} // namespace
