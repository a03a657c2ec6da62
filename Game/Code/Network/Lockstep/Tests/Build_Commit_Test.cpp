// The build's commit header, written by cmake/Build_Commit.cmake, run over a scratch repository of
// the tree's shape: a clean tree names its commit; any change to what the build reads (a tracked
// file changed, a new file not ignored) marks it modified; ignored files and files the build does
// not read leave it clean. A tree without history of its own (an unpacked archive, also inside
// another repository) or a machine without git says so.
#include "Core/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Have_Git() { return std::system("git --version > /dev/null 2>&1") == 0; }

// The commit the header names, as the script writes it over tree (run with env_prefix before it).
std::string Named_Commit(const fs::path& tree, const fs::path& out, const std::string& env_prefix = "")
{
    const std::string command = env_prefix + Quoted(TESSERY_CMAKE_COMMAND) + " -DSOURCE_DIR=" + Quoted(tree.string()) +
                                " -DOUT=" + Quoted(out.string()) + " -P " + Quoted(TESSERY_BUILD_COMMIT_SCRIPT) +
                                " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "(the script failed)";
    const std::string text = Read(out);
    const std::string start = "TESSERY_BUILD_COMMIT \"";
    const size_t at = text.find(start);
    if (at == std::string::npos)
        return "(no commit in the header)";
    const size_t from = at + start.size();
    return text.substr(from, text.find('"', from) - from);
}

class Build_Commit_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Is_Made());
        if (!Have_Git())
            GTEST_SKIP() << "no git on this machine";
        m_tree = m_folder / "tree";
        Write(m_tree / "CMakeLists.txt", "project(x)\n");
        Write(m_tree / "Game/Code/Game.cpp", "int main() {}\n");
        Write(m_tree / "docs/notes.md", "notes\n");
        Write(m_tree / ".gitignore", "/build/\n/.deps\n");
        ASSERT_EQ(0, Git("init -q"));
        ASSERT_EQ(0, Git("add -A"));
        ASSERT_EQ(0, Git("-c user.name=Test -c user.email=test@example.org -c commit.gpgsign=false commit -q -m first"));
    }

    int Git(const std::string& arguments) const
    {
        return std::system(("git -C " + Quoted(m_tree.string()) + " " + arguments + " > /dev/null 2>&1").c_str());
    }

    std::string Named_Commit() const { return ::Named_Commit(m_tree, m_folder / "out/Tessery_Build_Commit.h"); }

    std::string Head() const
    {
        const fs::path out = m_folder / "head.txt";
        std::system(("git -C " + Quoted(m_tree.string()) + " rev-parse HEAD > " + Quoted(out.string())).c_str());
        std::string head = Read(out);
        while (!head.empty() && (head.back() == '\n' || head.back() == '\r'))
            head.pop_back();
        return head;
    }

    Testing::Scratch_Folder m_folder;
    fs::path m_tree;
};

TEST_F(Build_Commit_Test, A_File_The_Build_Reads_That_Git_Does_Not_Track_Marks_The_Build_Modified)
{
    const std::string head = Head();
    ASSERT_EQ(40u, head.size());
    ASSERT_EQ(head, Named_Commit()) << "a clean tree names its commit";

    const struct {
        const char* what;
        const char* file;
        bool modified;
    } rows[] = {
        {"an untracked source file", "Game/Code/New_Part.cpp", true},
        {"an untracked folder of sources", "libs/New_Lib/New_Lib.cpp", true},
        {"an untracked build script", "cmake/Extra.cmake", true},
        {"a changed tracked source", "Game/Code/Game.cpp", true},
        {"a file in the ignored build folder", "build/default/Game/Tessery", false},
        {"an ignored fetched source", ".deps/lua5.1/src/lua.c", false},
        {"an untracked file the build does not read", "notes.txt", false},
        {"a changed tracked file the build does not read", "docs/notes.md", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path file = m_tree / row.file;
        const bool tracked = fs::exists(file);
        const std::string before = tracked ? Read(file) : std::string();
        Write(file, before + "// more\n");
        EXPECT_EQ(row.modified ? head + "-modified" : head, Named_Commit());
        // Back to the clean tree for the next row.
        if (tracked)
            Write(file, before);
        else
            fs::remove(file);
        ASSERT_EQ(head, Named_Commit());
    }
}

TEST_F(Build_Commit_Test, A_Folder_Inside_A_Repository_Or_A_Repository_Without_Commits_Names_No_Commit)
{
    // Unpacked into a folder of another repository: that repository's commit is not this tree's.
    Write(m_tree / "unpacked/CMakeLists.txt", "project(y)\n");
    EXPECT_EQ("no-git-history", ::Named_Commit(m_tree / "unpacked", m_folder / "out/unpacked.h"));
    const fs::path empty = m_folder / "empty";
    Write(empty / "CMakeLists.txt", "project(z)\n");
    ASSERT_EQ(0, std::system(("git -C " + Quoted(empty.string()) + " init -q > /dev/null 2>&1").c_str()));
    EXPECT_EQ("no-git-history", ::Named_Commit(empty, m_folder / "out/empty.h"));
}

TEST(Build_Commit, A_Tree_Without_Git_History_Or_Without_Git_Says_So)
{
    Testing::Scratch_Folder folder;
    ASSERT_TRUE(folder.Is_Made());
    const fs::path tree = folder / "unpacked";
    Write(tree / "CMakeLists.txt", "project(x)\n");
    // Runs with or without git on the machine: each way the header names why it has no commit.
    EXPECT_EQ(Have_Git() ? "no-git-history" : "no-git-installed", Named_Commit(tree, folder / "out/a.h"));
    EXPECT_EQ("no-git-installed", Named_Commit(tree, folder / "out/b.h", "PATH=/nonexistent "));
}

} // namespace
