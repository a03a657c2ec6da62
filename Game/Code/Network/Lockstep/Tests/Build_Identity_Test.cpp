// The co-op build identity: the data file's digest, an identity line that changes with every part,
// and this program's own parts (its commit, build kind, data and libraries are all named).
#include "Network/Build_Identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string Write_File(const std::string& name, const std::string& bytes)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(Build_Identity, The_Data_Digest_Is_Size_And_Crc_And_A_Missing_File_Is_Named_Unreadable)
{
    const struct {
        std::string bytes;
        const char* digest;
    } rows[] = {
        {"", "0:00000000"},
        {"123456789", "9:cbf43926"}, // CRC-32's check value
        {"123456780", "9:b2288182"}, // one byte differs
        {std::string(3u << 20, 'a') + "z", nullptr},
    };
    std::string big_digest;
    for (const auto& row : rows) {
        const std::string path = Write_File("tessery_build_identity_data.dat", row.bytes);
        std::string digest;
        EXPECT_TRUE(Data_File_Digest(path.c_str(), digest)) << row.bytes.size();
        if (row.digest != nullptr)
            EXPECT_EQ(row.digest, digest);
        else
            big_digest = digest;
        std::remove(path.c_str());
    }
    // A file longer than one read chunk is digested whole: its last byte counts.
    EXPECT_EQ(std::to_string((3u << 20) + 1), big_digest.substr(0, big_digest.find(':')));
    const std::string path = Write_File("tessery_build_identity_data.dat", std::string(3u << 20, 'a') + "y");
    std::string other;
    EXPECT_TRUE(Data_File_Digest(path.c_str(), other));
    EXPECT_NE(big_digest, other);
    std::remove(path.c_str());

    std::string missing;
    EXPECT_FALSE(Data_File_Digest("/nonexistent/tessery/stream.dat", missing));
    EXPECT_EQ("unreadable", missing);
}

TEST(Build_Identity, Every_Part_Changes_The_Identity_And_Empty_Parts_Read_Unknown)
{
    const Build_Identity_Parts base{"x86_64", "0123abcd", "RelWithDebInfo", "9:cbf43926", "box2d-2.4.1 glibc-2.36"};
    EXPECT_EQ("tessery x86_64 commit 0123abcd kind RelWithDebInfo data 9:cbf43926 libs box2d-2.4.1 glibc-2.36",
              Compose_Build_Identity(base));
    std::vector<Build_Identity_Parts> changed(5, base);
    changed[0].m_architecture = "i386";
    changed[1].m_commit = "0123abce";
    changed[2].m_kind = "Debug-sanitize";
    changed[3].m_data = "9:cbf43927";
    changed[4].m_libraries = "box2d-2.4.2 glibc-2.36";
    for (const Build_Identity_Parts& parts : changed)
        EXPECT_NE(Compose_Build_Identity(base), Compose_Build_Identity(parts)) << Compose_Build_Identity(parts);
    EXPECT_EQ("tessery unknown commit unknown kind unknown data unknown libs unknown",
              Compose_Build_Identity(Build_Identity_Parts{}));
}

TEST(Build_Identity, This_Program_Names_Its_Commit_Kind_Data_And_Libraries)
{
    const std::string path = Write_File("tessery_build_identity_stream.dat", "123456789");
    const Build_Identity_Parts parts = This_Build_Identity(path.c_str());
    std::remove(path.c_str());
    EXPECT_FALSE(parts.m_architecture.empty());
    if (parts.m_commit.rfind("no-git-", 0) == 0) {
        // Built from a tree whose history could not be read (an unpacked archive): it says so, and
        // its program's digest names it.
        std::string own;
        ASSERT_TRUE(Data_File_Digest("/proc/self/exe", own));
        EXPECT_TRUE(parts.m_commit == "no-git-history-" + own || parts.m_commit == "no-git-installed-" + own)
            << parts.m_commit;
        std::cout << "[   NOTE   ] built from a tree without git history: commit " << parts.m_commit << "\n";
    } else {
        // Built from a git checkout: a full commit name, perhaps marked as modified.
        EXPECT_GE(parts.m_commit.size(), 40u) << parts.m_commit;
    }
    EXPECT_FALSE(parts.m_kind.empty());
    EXPECT_EQ("9:cbf43926", parts.m_data);
    EXPECT_NE(std::string::npos, parts.m_libraries.find("box2d-2.")) << parts.m_libraries;
    EXPECT_NE(std::string::npos, parts.m_libraries.find("glibc-")) << parts.m_libraries;
}

TEST(Build_Identity, Two_Modified_Builds_Of_One_Commit_Differ_By_Their_Programs)
{
    const std::string commit = std::string(40, 'c');
    const std::string first = Write_File("tessery_build_identity_program_1", "program one");
    const std::string second = Write_File("tessery_build_identity_program_2", "program two");
    // A modified tree, and trees whose history could not be read, which name no commit at all.
    for (const std::string& named : {commit + "-modified", std::string("no-git-history"), std::string("no-git-installed")}) {
        const std::string a = Commit_Identity(named, first.c_str());
        const std::string b = Commit_Identity(named, second.c_str());
        EXPECT_NE(a, b) << named;
        EXPECT_EQ(0u, a.find(named + "-11:")) << a;
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
    // A committed build is named by its commit alone: its program follows from it.
    EXPECT_EQ(commit, Commit_Identity(commit, "/nonexistent/tessery"));
    // This program's own identity carries its digest when it is a modified build.
    const Build_Identity_Parts parts = This_Build_Identity("/nonexistent/tessery/stream.dat");
    const size_t marker = parts.m_commit.find("-modified");
    if (marker != std::string::npos) {
        std::string own;
        ASSERT_TRUE(Data_File_Digest("/proc/self/exe", own));
        EXPECT_EQ(parts.m_commit.substr(marker + 10), own);
    }
}
