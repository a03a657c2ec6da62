// Tests of the path rules: resolution, validation, staying below the root, the directory part.
#include "Files/IO_Exceptions.h"
#include "Files/Path_Rules.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

// Pins down the path rules as pure text, without touching a disk. Tables of inputs go through
// resolution onto a base, resolution below a root, validation and splitting. Refusals must throw
// Invalid_Path, and the tests check its message as well as its type, because callers show that
// text. The last test covers the exceptions' own messages.
TEST(Path_Rules, Resolve_Follows_The_Component_Rules)
{
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;
    };
    // A relative part with a drive replaces the base, while a leading "/" keeps the base's drive:
    // "c:/a/b" with "/y" gives "c:/y". An empty component restarts at the root, so "/a" with
    // "b//c" gives "/c", but a slash at the very end is just dropped.
    const Case cases[] = {
        {"/a/c", "../b", "/a/b"},
        {"/x", "d:/x", "d:/x"},
        {"c:/a/b", "/y", "c:/y"},
        {"/a", "/y", "/y"},
        {"/", "a/./b", "/a/b"},
        {"", "a", "/a"},
        {"/a", "b//c", "/c"},
        {"/a/b", "c/", "/a/b/c"},
        {"c:", "x", "c:/x"},
    };
    for (const Case& c : cases) {
        std::string base = c.base;
        Resolve_Path(base, c.relative);
        EXPECT_EQ(base, c.expected) << c.base << " + " << c.relative;
    }
}

TEST(Path_Rules, Going_Up_From_A_Root_Is_Invalid)
{
    // All three forms count as a root, so there is no parent to go to.
    for (const char* base : {"/", "", "c:"}) {
        std::string b = base;
        try {
            Resolve_Path(b, "..");
            FAIL() << base;
        } catch (const Invalid_Path& e) {
            EXPECT_STREQ(e.Get_Message(), "..");
        }
    }
}

TEST(Path_Rules, Below_Root_Refuses_Escapes_And_Backslashes)
{
    EXPECT_EQ(Resolve_Below_Root("a/b.txt"), "a/b.txt");
    EXPECT_EQ(Resolve_Below_Root("./a/../b"), "b");
    EXPECT_EQ(Resolve_Below_Root("a/"), "a");
    EXPECT_EQ(Resolve_Below_Root(""), "");
    // A "\\" is no separator: the whole path is refused, whether or not it would stay inside.
    for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "\\etc", "c:/x", "a//b", "a/.../b",
                            "...", "..", "a\\b\\c.txt", "a\\", "\\", "ok/name\\.txt", "..\\x"}) {
        try {
            Resolve_Below_Root(bad);
            FAIL() << bad;
        } catch (const Invalid_Path& e) {
            // The message is the whole path as passed in, not the component that failed.
            EXPECT_STREQ(e.Get_Message(), bad);
        }
    }
}

TEST(Path_Rules, Validation_And_Relative_Roots)
{
    struct Case {
        const char* path;
        bool valid;
    };
    // Validation looks at form only: ".." is valid here although Resolve_Below_Root refuses it.
    // Two dots inside a name pass, three in a row do not.
    const Case cases[] = {
        {"a/../b.c", true}, {"..", true},        {"a/.../b", false}, {"x...y", false},
        {"a\\b", false},    {"\\", false},       {"c:\\x", false},  {"dir/", true},
        {"", true},         {"a.b/c..d", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, Is_Valid_Path(c.path)) << c.path;
        if (c.valid) {
            EXPECT_NO_THROW(Validate_Path(c.path)) << c.path;
        } else {
            try {
                Validate_Path(c.path);
                ADD_FAILURE() << c.path;
            } catch (const Invalid_Path& e) {
                EXPECT_STREQ(c.path, e.Get_Message());
            }
        }
    }
    EXPECT_TRUE(Is_Relative_Path("./data"));
    EXPECT_TRUE(Is_Relative_Path("data"));
    EXPECT_FALSE(Is_Relative_Path("/data"));
    EXPECT_FALSE(Is_Relative_Path("\\data"));
    EXPECT_FALSE(Is_Relative_Path("c:/data"));
    // A leading underscore is enough for a path not to count as relative.
    EXPECT_FALSE(Is_Relative_Path("_data"));
}

TEST(Path_Rules, Directory_Part)
{
    std::string dir, name;
    Split_Directory("/a/b/c.txt", dir, name);
    EXPECT_EQ(dir, "/a/b");
    EXPECT_EQ(name, "c.txt");
    // Without a slash, a text with a colon goes wholly to the directory part, while a plain name
    // goes to the name part.
    Split_Directory("c:x", dir, name);
    EXPECT_EQ(dir, "c:x");
    EXPECT_EQ(name, "");
    Split_Directory("file", dir, name);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(name, "file");
}

TEST(IO_Exceptions, Texts)
{
    EXPECT_STREQ(Invalid_Path().Get_Message(), "Invalid Path");
    EXPECT_STREQ(Invalid_Path("a/../..").Get_Message(), "a/../..");
    EXPECT_STREQ(Unexpected_EOS().Get_Message(), "Unexpected EOS");
    // Binding to a const reference keeps the temporary alive for the cast below.
    const IO_Exception& base = Unexpected_EOS();
    EXPECT_NE(dynamic_cast<const Exception*>(&base), nullptr);
}
