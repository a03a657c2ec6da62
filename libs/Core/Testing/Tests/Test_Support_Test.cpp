// The test support itself: scratch folders under TMPDIR that leave nothing behind, and Poll_Until.
#include "Core/Poll_Until.h"
#include "Core/Scoped_Env.h"
#include "Core/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Testing::Scoped_Env;

// Exercises the scratch folder helpers against the real file system and Poll_Until against a real
// thread and short time-outs. Scoped_Env redirects TMPDIR inside a test, so folders made while it
// lives land under the chosen root. Exists uses lstat, so a dangling link would still count as
// something left behind.
bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

TEST(Scratch_Folder, Temp_Root_Is_TMPDIR_Unless_Unset_Or_Empty)
{
    struct Case {
        const char* tmpdir;
        const char* root;
    };
    const Case cases[] = {
        {nullptr, "/tmp"},
        {"", "/tmp"},
        {"/var/tmp", "/var/tmp"},
        {"/var/tmp//", "/var/tmp"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the previous TMPDIR is back before the next case sets its
        // own.
        Scoped_Env env("TMPDIR", c.tmpdir);
        EXPECT_EQ(Testing::Temp_Root(), c.root) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST(Scratch_Folder, Is_Made_Under_TMPDIR_And_Removed_With_All_It_Holds)
{
    // Made before TMPDIR is redirected, so it lies outside the tree that will be removed.
    Testing::Scratch_Folder outside("tessery_outside_");
    ASSERT_TRUE(outside.Is_Made());
    std::ofstream(outside / "keep.txt") << "kept";
    Testing::Scratch_Folder root("tessery_root_");
    ASSERT_TRUE(root.Is_Made());

    std::string path;
    {
        Scoped_Env env("TMPDIR", root.Path().c_str());
        Testing::Scratch_Folder scratch("tessery_case_");
        ASSERT_TRUE(scratch.Is_Made());
        // Copied because scratch is gone by the time the path is checked.
        path = scratch.Path();
        EXPECT_EQ(path.rfind(root.Path() + "/tessery_case_", 0), 0u) << path;
        // One separator, the 13 characters of "tessery_case_" and the 6 that mkdtemp fills in.
        EXPECT_EQ(path.size(), root.Path().size() + 1 + 13 + 6);

        // Nested folders, a folder without rights, and a link to a folder that must survive.
        ASSERT_EQ(mkdir((scratch / "a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((scratch / "a/b").c_str(), 0755), 0);
        std::ofstream(scratch / "a/b/file.txt") << "text";
        ASSERT_EQ(mkdir((scratch / "locked").c_str(), 0755), 0);
        std::ofstream(scratch / "locked/file.txt") << "text";
        // Without rights the folder cannot be listed by an ordinary user, so its file goes only if
        // Remove_Tree first gives the owner access.
        ASSERT_EQ(chmod((scratch / "locked").c_str(), 0), 0);
        ASSERT_EQ(symlink(outside.Path().c_str(), (scratch / "link").c_str()), 0);
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(outside / "keep.txt")) << "the removal followed a link";
}

TEST(Scratch_Folder, Remove_Tree_Of_Nothing_Succeeds_And_Of_A_File_Removes_It)
{
    Testing::Scratch_Folder scratch;
    ASSERT_TRUE(scratch.Is_Made());
    EXPECT_TRUE(Testing::Remove_Tree(scratch / "missing"));
    std::ofstream(scratch / "file") << "x";
    EXPECT_TRUE(Testing::Remove_Tree(scratch / "file"));
    EXPECT_FALSE(Exists(scratch / "file"));
}

TEST(Scratch_Folder, An_Unusable_Root_Makes_No_Folder)
{
    // mkdtemp does not create missing parent folders, so a root that does not exist makes it fail.
    Scoped_Env env("TMPDIR", "/nonexistent/tessery");
    Testing::Scratch_Folder scratch;
    EXPECT_FALSE(scratch.Is_Made());
    EXPECT_EQ(scratch.Path(), "");
    EXPECT_EQ(Testing::Make_Scratch_Folder("x_"), "");
}

TEST(Poll_Until, Returns_As_Soon_As_Another_Thread_Makes_The_Condition_Hold)
{
    std::atomic<bool> flag{false};
    std::atomic<int> polls{0};
    // The setter and the poll wait on each other: the flag stays false for the first polls, and
    // only the setter can end the polling successfully.
    std::thread setter([&] {
        // Waits until polling has begun, so the condition really changes under the poll.
        while (polls.load() < 3)
            std::this_thread::yield();
        flag = true;
    });
    EXPECT_TRUE(Testing::Poll_Until([&] {
        ++polls;
        return flag.load();
    }));
    setter.join();
    EXPECT_GE(polls.load(), 3);
}

TEST(Poll_Until, Asks_At_Least_Once_And_Gives_Up_After_The_Time_Out)
{
    int polls = 0;
    // With no time at all the condition is still asked before the deadline is looked at, and the
    // first call answers 1 == 1.
    EXPECT_TRUE(Testing::Poll_Until([&] { return ++polls == 1; }, std::chrono::milliseconds(0)));
    polls = 0;
    // The count never drops below zero, so only the 20 ms deadline can end this wait.
    EXPECT_FALSE(Testing::Poll_Until([&] { return ++polls < 0; }, std::chrono::milliseconds(20)));
    EXPECT_GE(polls, 1);
}

} // namespace
