// The crash report: its comment, and the guard ending the process with exit code 255.
#include "Core/Poll_Until.h"
#include "Core/Scoped_Env.h"
#include "Core/Scratch_Folder.h"
#include "Engine/Sys_Info.h"
#include "Main/Crash_Guard.h"
#include "Online/Online_API.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

TEST(Crash_Guard, Comment_Carries_The_Build_And_The_Latest_System_Text)
{
    JQZ_Ombrelite_Jul_2007::System_Info_Host host;
    host.major = 6;
    snprintf(host.service_pack, sizeof(host.service_pack), "%s", std::string(120, 'x').c_str());
    JQZ_Ombrelite_Jul_2007::Build_System_Info(host, nullptr, false);
    char comment[2048];
    Format_Crash_Comment(comment);
    EXPECT_EQ(0, strncmp(comment, "Quillometra Umbrane: Build: 'Master_113' Build time: ", 53));
    EXPECT_NE(nullptr, strstr(comment, "Windows: Version = 6.0.0"));
    EXPECT_NE(nullptr, strstr(comment, "==END==\n\n"));

    // Each rebuild replaces the text: one adapter section after many.
    JQZ_Ombrelite_Jul_2007::System_Info_Adapter adapter;
    memset(adapter.description, 'a', sizeof(adapter.description) - 1);
    for (int i = 0; i < 12; ++i)
        JQZ_Ombrelite_Jul_2007::Build_System_Info(host, &adapter, true);
    Format_Crash_Comment(comment);
    const std::string text = comment;
    EXPECT_EQ(text.find("D3D9: SDK version 20 EX\n"), text.rfind("D3D9: SDK version 20 EX\n"));
    EXPECT_NE(std::string::npos, text.find("D3D9: SDK version 20 EX\n"));
}

TEST(Crash_Guard, A_System_Text_Longer_Than_The_Comment_Is_Cut_At_2047_Characters)
{
    std::string system_info;
    for (int line = 0; system_info.size() < 3000; ++line)
        system_info += "System line " + std::to_string(line) + "\n";
    char comment[2048];
    memset(comment, '#', sizeof(comment));
    Format_Crash_Comment(comment, system_info.c_str());
    EXPECT_EQ('\0', comment[2047]);
    const std::string text(comment);
    ASSERT_EQ(2047u, text.size());
    const std::string head = std::string("Quillometra Umbrane: ") + JQZ_Ombrelite_Jul_2007::Get_Build_Text() + "\n";
    ASSERT_EQ(0u, text.find(head));
    EXPECT_EQ(system_info.substr(0, 2047 - head.size()), text.substr(head.size()));
}

TEST(Crash_Guard, Writes_The_Report_Into_The_Preference_Folder)
{
    const Testing::Scratch_Folder scratch("tessery_crash_");
    ASSERT_TRUE(scratch.Is_Made());
    const std::string& folder = scratch.Path();
    const Testing::Scoped_Env pref("TESSERY_ONLINE_PREF_DIR", folder.c_str());
    const Testing::Scoped_Env online("TESSERY_ONLINE_DIR", (folder + "/online").c_str());
    SteamAPI_Init();
    EXPECT_EQ(1, Write_Crash_Minidump(11, nullptr));
    SteamAPI_Shutdown();

    std::string report;
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(nullptr, dir);
    while (dirent* entry = readdir(dir)) {
        if (strncmp(entry->d_name, "crash_", 6) == 0) {
            std::ifstream in(folder + "/" + entry->d_name);
            std::stringstream s;
            s << in.rdbuf();
            report = s.str();
        }
    }
    closedir(dir);
    EXPECT_EQ(0u, report.find("Quillometra Umbrane: Build: 'Master_113'"));
    EXPECT_NE(std::string::npos, report.find("build 113\n"));
    EXPECT_NE(std::string::npos, report.find("code 0xb\n"));
}

// The crash report files written into folder.
int Count_Crash_Reports(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            count += strncmp(entry->d_name, "crash_", 6) == 0 ? 1 : 0;
        closedir(dir);
    }
    return count;
}

// One folder for the test and its death-test child: the child runs the test body again, so it
// finds the parent's folder through the environment instead of making its own.
std::string Shared_Crash_Folder()
{
    if (const char* folder = getenv("TESSERY_CRASH_TEST_FOLDER"))
        return folder;
    const std::string folder = Testing::Make_Scratch_Folder("tessery_crash_");
    if (!folder.empty())
        setenv("TESSERY_CRASH_TEST_FOLDER", folder.c_str(), 1);
    return folder;
}

// In a death test's child: the online layer's folders in the test's folder, where the guard
// writes its report, and the guard installed.
void Guard_This_Process(const std::string& folder)
{
    setenv("TESSERY_ONLINE_PREF_DIR", folder.c_str(), 1);
    setenv("TESSERY_ONLINE_DIR", (folder + "/online").c_str(), 1);
    SteamAPI_Init();
    Install_Crash_Guard();
}

[[noreturn]] void Throw_Runtime_Error() { throw std::runtime_error("escaped"); }

void Escape_An_Exception() noexcept
{
    // Thrown through noexcept: nothing catches it, as with an exception leaving the main loop.
    Throw_Runtime_Error();
}

TEST(Crash_Guard_Death_Test, An_Escaping_Exception_Ends_With_Exit_Code_255)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = Shared_Crash_Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            Guard_This_Process(folder);
            Escape_An_Exception();
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(1, Count_Crash_Reports(folder));
    unsetenv("TESSERY_CRASH_TEST_FOLDER");
    Testing::Remove_Tree(folder);
}

TEST(Crash_Guard_Death_Test, A_Fatal_Signal_Writes_The_Report_And_Ends_With_Exit_Code_255)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = Shared_Crash_Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            Guard_This_Process(folder);
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(1, Count_Crash_Reports(folder));
    unsetenv("TESSERY_CRASH_TEST_FOLDER");
    Testing::Remove_Tree(folder);
}

// The report of a crash holds every thread's stack, the crashed thread's first: each other thread
// answers with its own, here one blocked in a read that never returns, named so that it shows.
TEST(Crash_Guard_Death_Test, A_Crash_Report_Holds_Every_Threads_Stack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = Shared_Crash_Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            Guard_This_Process(folder);
            int never[2];
            if (pipe(never) != 0)
                _exit(3);
            std::atomic<bool> named{false};
            std::thread blocked([&] {
                pthread_setname_np(pthread_self(), "stack_probe");
                named = true;
                char byte;
                while (read(never[0], &byte, 1) != 0) {
                }
            });
            Testing::Poll_Until([&] { return named.load(); });
            raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(255), "");
    std::string report;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (strncmp(entry->d_name, "crash_", 6) == 0) {
                std::ifstream in(folder + "/" + entry->d_name);
                std::stringstream text;
                text << in.rdbuf();
                report = text.str();
            }
        closedir(dir);
    }
    EXPECT_NE(std::string::npos, report.find("code 0xb\n")) << report;
    const size_t crashed = report.find(": the crashed thread, above\n");
    const size_t probe = report.find(" (stack_probe)\n");
    EXPECT_NE(std::string::npos, crashed) << report;
    ASSERT_NE(std::string::npos, probe) << report;
    EXPECT_LT(crashed, probe) << report;
    // It answered with its stack: frames follow its head, not "(no answer)".
    const std::string after = report.substr(probe + 15, report.find("--- thread", probe + 15) - probe - 15);
    EXPECT_EQ(std::string::npos, after.find("(no answer)")) << report;
    EXPECT_NE(std::string::npos, after.find("[0x")) << report;
    unsetenv("TESSERY_CRASH_TEST_FOLDER");
    Testing::Remove_Tree(folder);
}

} // namespace
