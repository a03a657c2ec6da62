// Crash reports: the comment is cut to 2047 characters and the build number is the one given.
#include "Online_Test_Support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class Online_Minidump : public Online_Test {};

TEST_F(Online_Minidump, A_Long_Comment_Is_Cut_And_The_Report_Is_Still_Written)
{
    auto context = Make_Context();
    std::string comment(3000, 'c');
    SteamAPI_SetMiniDumpComment(comment.c_str());
    SteamAPI_WriteMiniDump(0xC0000005u, nullptr, 113);
    std::string report;
    for (auto& entry : std::filesystem::directory_iterator(m_pref)) {
        if (entry.path().filename().string().rfind("crash_", 0) == 0) {
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            report = text.str();
        }
    }
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.substr(0, 2048), std::string(2047, 'c') + "\n");
    EXPECT_EQ(report.substr(2048, 26), "build 113\ncode 0xc0000005\n");
    SteamAPI_SetMiniDumpComment(nullptr);
}

} // namespace
