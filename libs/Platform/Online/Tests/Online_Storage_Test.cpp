// Remote storage and statistics: whole files replaced atomically, statistics kept across runs.
#include "Online_Test_Support.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Every fsync of this test program passes through here, so that a test can see which folder was
// synced and what the folder held at that moment.
struct Folder_Watch {
    struct stat m_folder;
    std::string m_file;
    std::vector<long long> m_file_sizes; ///< size of m_file at each sync of the folder (-1: missing)
};
Folder_Watch* g_folder_watch = nullptr;

std::string Remote_Folder(Online_Context& context, const std::string& pref)
{
    char name[32];
    snprintf(name, sizeof(name), "%016llx", (unsigned long long)context.Get_User_Id().ConvertToUint64());
    return pref + "online/" + name + "/remote/";
}

} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (g_folder_watch != nullptr && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev == g_folder_watch->m_folder.st_dev && st.st_ino == g_folder_watch->m_folder.st_ino) {
        struct stat file;
        g_folder_watch->m_file_sizes.push_back(stat(g_folder_watch->m_file.c_str(), &file) == 0 ? (long long)file.st_size : -1);
    }
    return real(fd);
}

namespace {

TEST_F(Online_Storage, A_Replaced_File_Has_Its_Folder_Synced_After_The_Rename)
{
    auto context = Make_Context();
    Online_Context_Scope scope(*context);
    ISteamRemoteStorage* storage = SteamRemoteStorage();
    ASSERT_TRUE(storage->FileWrite("SAVEGAME.DAT", "old", 3));
    Folder_Watch watch;
    const std::string folder = Remote_Folder(*context, m_pref);
    ASSERT_EQ(stat(folder.c_str(), &watch.m_folder), 0);
    watch.m_file = folder + "SAVEGAME.DAT";
    g_folder_watch = &watch;
    const bool written = storage->FileWrite("SAVEGAME.DAT", "the new save", 12);
    g_folder_watch = nullptr;
    ASSERT_TRUE(written);
    // Synced once the new file had taken the old one's name.
    EXPECT_EQ(watch.m_file_sizes, std::vector<long long>{12});
}

TEST_F(Online_Storage, Temporaries_Left_By_A_Killed_Writer_Are_Removed_At_Start)
{
    std::string folder;
    {
        auto context = Make_Context();
        folder = Remote_Folder(*context, m_pref);
    }
    // A process that is surely gone: a child that has ended and been waited for.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string gone = std::to_string(child);
    const std::string live = std::to_string(getpid());
    const std::vector<std::string> stale = {"SAVEGAME.DAT.tmp." + gone + ".1", "SAVEGAME.DAT.tmp." + gone + ".55",
                                            "options.cfg.tmp." + gone + ".2"};
    // Another live writer's temporaries, and files that only look like temporaries, are left alone.
    const std::vector<std::string> kept = {"SAVEGAME.DAT", "SAVEGAME.DAT.tmp." + live + ".3",
                                           "SAVEGAME.DAT.tmp." + gone, "SAVEGAME.DAT.tmp.x.1",
                                           ".tmp." + gone + ".1", "SAVEGAME.DAT.tmp." + gone + ".1x",
                                           "SAVEGAME.DAT.tmp.." + gone, "notes.tmp." + gone + "..1"};
    for (const std::string& name : stale)
        std::ofstream(folder + name) << "partial";
    for (const std::string& name : kept)
        std::ofstream(folder + name) << "keep";

    auto context = Make_Context();
    ASSERT_EQ(Remote_Folder(*context, m_pref), folder);
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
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
