// Remote storage and statistics: whole files replaced atomically, statistics kept across runs.
#include "Online_Test_Support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class Online_Storage : public Online_Test {};

TEST_F(Online_Storage, Files_Are_Written_Read_And_Sized)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    EXPECT_FALSE(storage->FileExists("SAVEGAME.DAT"));
    EXPECT_EQ(storage->GetFileSize("SAVEGAME.DAT"), 0);
    const char data[] = "0123456789";
    ASSERT_TRUE(storage->FileWrite("SAVEGAME.DAT", data, 10));
    EXPECT_TRUE(storage->FileExists("SAVEGAME.DAT"));
    EXPECT_EQ(storage->GetFileSize("SAVEGAME.DAT"), 10);
    char buffer[16] = {};
    EXPECT_EQ(storage->FileRead("SAVEGAME.DAT", buffer, 16), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(storage->FileRead("SAVEGAME.DAT", buffer, 4), 4);
    // A zero-length file exists and reads as nothing.
    ASSERT_TRUE(storage->FileWrite("SAVEGAME.DAT", data, 0));
    EXPECT_TRUE(storage->FileExists("SAVEGAME.DAT"));
    EXPECT_EQ(storage->GetFileSize("SAVEGAME.DAT"), 0);
    EXPECT_EQ(storage->FileRead("SAVEGAME.DAT", buffer, 16), 0);
}

TEST_F(Online_Storage, Bad_Names_And_Sizes_Are_Refused)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    char buffer[4];
    for (const char* name : {"", ".", "..", "../escape", "a/b", "a\\b", "line\nbreak"}) {
        EXPECT_FALSE(storage->FileWrite(name, "x", 1)) << name;
        EXPECT_FALSE(storage->FileExists(name)) << name;
        EXPECT_EQ(storage->FileRead(name, buffer, 4), 0) << name;
    }
    EXPECT_FALSE(storage->FileWrite(nullptr, "x", 1));
    EXPECT_FALSE(storage->FileWrite("f", "x", -1));
    EXPECT_FALSE(storage->FileWrite("f", nullptr, 1));
    EXPECT_FALSE(storage->FileWrite("f", "x", 100 * 1024 * 1024 + 1));
    ASSERT_TRUE(storage->FileWrite("f", "x", 1));
    EXPECT_EQ(storage->FileRead("f", nullptr, 4), 0);
    EXPECT_EQ(storage->FileRead("f", buffer, 0), 0);
    EXPECT_EQ(storage->FileRead("f", buffer, -5), 0);
}

TEST_F(Online_Storage, A_File_Too_Big_To_Read_Still_Reports_Its_Size)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    ASSERT_TRUE(storage->FileWrite("SAVEGAME.DAT", "x", 1));
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_pref))
        if (entry.path().filename() == "SAVEGAME.DAT")
            file = entry.path();
    ASSERT_FALSE(file.empty());
    const std::uintmax_t big = 100u * 1024 * 1024 + 1; // sparse: takes no disk space
    std::filesystem::resize_file(file, big);
    // Reported as it is, so that a caller never takes it for an empty file and writes over it.
    EXPECT_EQ(storage->GetFileSize("SAVEGAME.DAT"), static_cast<std::int32_t>(big));
    char buffer[4];
    EXPECT_EQ(storage->FileRead("SAVEGAME.DAT", buffer, 4), 0);
}

TEST_F(Online_Storage, A_Write_Interrupted_At_Any_Point_Keeps_The_Old_File)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    std::string old_content = "the old save";
    ASSERT_TRUE(storage->FileWrite("SAVEGAME.DAT", old_content.data(), (int)old_content.size()));
    std::string new_content(300, 'n');
    for (long long cut = 0; cut < (long long)new_content.size(); cut += 7) {
        context->Set_Write_Fault_After(cut);
        EXPECT_FALSE(storage->FileWrite("SAVEGAME.DAT", new_content.data(), (int)new_content.size()));
        char buffer[400];
        ASSERT_EQ(storage->FileRead("SAVEGAME.DAT", buffer, 400), (int)old_content.size());
        EXPECT_EQ(std::string(buffer, old_content.size()), old_content);
    }
    context->Set_Write_Fault_After(-1);
    ASSERT_TRUE(storage->FileWrite("SAVEGAME.DAT", new_content.data(), (int)new_content.size()));
    EXPECT_EQ(storage->GetFileSize("SAVEGAME.DAT"), 300);
    // No temporary files are left behind.
    int files = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_pref))
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "remote")
            ++files;
    EXPECT_EQ(files, 1);
}

struct Stats_Listener {
    std::vector<std::string> m_log;
    CCallback<Stats_Listener, UserStatsReceived_t> m_received{this, &Stats_Listener::On_Received};
    CCallback<Stats_Listener, UserStatsStored_t> m_stored{this, &Stats_Listener::On_Stored};
    CCallback<Stats_Listener, UserAchievementStored_t> m_achievement{this, &Stats_Listener::On_Achievement};
    void On_Received(UserStatsReceived_t* r) { m_log.push_back("received " + std::to_string(r->m_result)); }
    void On_Stored(UserStatsStored_t* r) { m_log.push_back("stored " + std::to_string(r->m_result)); }
    void On_Achievement(UserAchievementStored_t* r) { m_log.push_back(std::string("unlocked ") + r->m_achievement_name); }
};

TEST_F(Online_Storage, Statistics_Need_A_Request_And_Persist_When_Stored)
{
    {
        auto context = Make_Context();
        Online_Context_Scope scope(*context);
        Stats_Listener listener;
        ISteamUserStats* stats = SteamUserStats();
        int value = -1;
        EXPECT_FALSE(stats->GetStat("money_collected", &value));
        EXPECT_FALSE(stats->SetAchievement("survivor"));
        ASSERT_TRUE(stats->RequestCurrentStats());
        EXPECT_TRUE(stats->GetStat("money_collected", &value));
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(stats->SetStat("money_collected", 1500));
        EXPECT_TRUE(stats->SetStat("collectibles_found", 3));
        EXPECT_FALSE(stats->SetStat("bad name", 3));
        EXPECT_TRUE(stats->SetAchievement("survivor"));
        EXPECT_TRUE(stats->StoreStats());
        // Setting it again is no new unlock.
        EXPECT_TRUE(stats->SetAchievement("survivor"));
        EXPECT_TRUE(stats->StoreStats());
        SteamAPI_RunCallbacks();
        EXPECT_EQ(listener.m_log, (std::vector<std::string>{"received 1", "stored 1", "unlocked survivor", "stored 1"}));
        EXPECT_TRUE(stats->SetStat("collectibles_found", 9)); // never stored
    }
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ISteamUserStats* stats = SteamUserStats();
    ASSERT_TRUE(stats->RequestCurrentStats());
    int value = 0;
    EXPECT_TRUE(stats->GetStat("money_collected", &value));
    EXPECT_EQ(value, 1500);
    EXPECT_TRUE(stats->GetStat("collectibles_found", &value));
    EXPECT_EQ(value, 3);
    bool achieved = false;
    unsigned time = 0;
    EXPECT_TRUE(stats->GetAchievementAndUnlockTime("survivor", &achieved, &time));
    EXPECT_TRUE(achieved);
    EXPECT_NE(time, 0u);
    EXPECT_TRUE(stats->GetAchievementAndUnlockTime("overkill", &achieved, &time));
    EXPECT_FALSE(achieved);
}

TEST_F(Online_Storage, A_Damaged_Statistics_File_Is_Kept_Aside)
{
    std::string user_dir;
    {
        auto context = Make_Context();
        char name[32];
        snprintf(name, sizeof(name), "%016llx", (unsigned long long)context->Get_User_Id().ConvertToUint64());
        user_dir = m_pref + "online/" + name + "/";
    }
    std::ofstream(user_dir + "stats") << "tessery-stats 1\nstat x6d 12 garbage\n";
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    int value = 7;
    EXPECT_TRUE(SteamUserStats()->GetStat("m", &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(std::filesystem::exists(user_dir + "stats.bad"));
}

} // namespace
