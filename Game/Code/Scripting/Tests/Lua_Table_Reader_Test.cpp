// The Lua table reader: values with defaults, raw and metatable lookups, stepping through sub-tables.
#include "Scripting_Test_Instance.h"

#include "Scripting/Support/Lua_Table_Reader.h"

#include "Core/MiniMD5.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace {

using Game_Script_Test::Script_Fixture;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;

// Checks a reader that looks up values in a table on the Lua stack and steps into sub-tables by
// pushing them. The tests share this data table, which SetUp leaves on the stack above a string.
// Stepping in makes the pushed table current; Pop_Table returns to the enclosing one, and the
// destructor removes whatever is still pushed. The tests therefore compare the stack height with
// m_top as well as the values read.
const char k_Data[] = R"(
    return {
        b = true, one = 1, f = 2.5, fs = '2.5', s = 'text', n7 = 7, v = Vec3(1, 2, 3),
        fn = function() return 'called' end,
        sub = { x = 5, list = { { name = 'a' }, { name = 'b' }, { name = 'c' } } },
        arr = { 'first', 2 },
        inheriting = setmetatable({}, { __index = { inherited = 3 } }),
    }
)";

class Lua_Table_Reader_Test : public Script_Fixture {
protected:
    void SetUp() override
    {
        // The base class must start the instance first, because it sets L.
        Script_Fixture::SetUp();
        lua_pushstring(L, "below"); // the reader must not depend on the table being at 1
        ASSERT_EQ(Push(k_Data), "");
        m_top = lua_gettop(L);
    }
    // Index of the data table and the height the stack must return to; m_top - 1 is the string
    // "below".
    int m_top = 0;
};

TEST_F(Lua_Table_Reader_Test, Values_And_Defaults)
{
    {
        // The reader is given a relative index here, and must still find the same table after
        // sub-tables have been pushed and popped.
        Lua_Table_Reader reader(L, -1);
        EXPECT_TRUE(reader.Get_Bool("b", false));
        // "one" holds the number 1, which Lua itself counts as true, but only a real boolean is
        // taken, so the default is returned.
        EXPECT_FALSE(reader.Get_Bool("one", false));
        EXPECT_TRUE(reader.Get_Bool("missing", true));

        EXPECT_EQ(reader.Get_Float("f", 0), 2.5f);
        // Numeric text converts to a number, while a boolean does not and gives the default.
        EXPECT_EQ(reader.Get_Float("fs", 0), 2.5f);
        EXPECT_EQ(reader.Get_Float("b", -1), -1.0f);
        EXPECT_EQ(reader.Get_Float("missing", 9), 9.0f);

        EXPECT_EQ(reader.Get_String("s"), "text");
        EXPECT_EQ(reader.Get_String("n7"), "7");
        EXPECT_EQ(reader.Get_String("f"), "2.5");
        EXPECT_EQ(reader.Get_String("b"), "");
        EXPECT_EQ(reader.Get_String("missing"), "");

        EXPECT_EQ(reader.Get_Id("missing", 42), 42u);
        // The number is turned into text first, so 7 gives the id of "7". On the next line 'text'
        // gives the id of "TEXT": letter case makes no difference.
        EXPECT_EQ(reader.Get_Id("n7", 0), Generate_MiniMD5("7"));
        EXPECT_EQ(reader.Get_Id("s", 0), Generate_MiniMD5("TEXT"));

        EXPECT_EQ(reader.Get_Vec3("v", Vec3{0, 0, 0}), (Vec3{1, 2, 3}));
        EXPECT_EQ(reader.Get_Vec3("missing", Vec3{7, 8, 9}), (Vec3{7, 8, 9}));
        // A Vec3 value can be read as a Vec2: x and y are kept and z is dropped.
        EXPECT_EQ(reader.Get_Vec2("v", Vec2{0, 0}), (Vec2{1, 2}));
        EXPECT_EQ(reader.Get_Vec2("missing", Vec2{4, 5}), (Vec2{4, 5}));

        EXPECT_EQ(reader.Get_Key_Type("b"), LUA_TBOOLEAN);
        EXPECT_EQ(reader.Get_Key_Type("one"), LUA_TNUMBER);
        EXPECT_EQ(reader.Get_Key_Type("s"), LUA_TSTRING);
        EXPECT_EQ(reader.Get_Key_Type("sub"), LUA_TTABLE);
        EXPECT_EQ(reader.Get_Key_Type("fn"), LUA_TFUNCTION);
        EXPECT_EQ(reader.Get_Key_Type("v"), LUA_TUSERDATA);
        EXPECT_EQ(reader.Get_Key_Type("missing"), LUA_TNIL);
        EXPECT_TRUE(reader.Has_Key("b"));
        EXPECT_FALSE(reader.Has_Key("missing"));
        EXPECT_TRUE(reader.Is_Function("fn"));
        EXPECT_FALSE(reader.Is_Function("s"));
        EXPECT_EQ(lua_gettop(L), m_top);

        // The reference keeps the function in the registry, apart from the reader's table; whoever
        // asked for it must release it with luaL_unref, as done below.
        const int ref = reader.Get_Ref("fn");
        ASSERT_NE(ref, LUA_REFNIL);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_STREQ(lua_tostring(L, -1), "called");
        lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        EXPECT_EQ(reader.Get_Ref_With_Default("missing", 5), LUA_REFNIL);
        EXPECT_EQ(lua_gettop(L), m_top);

        ASSERT_TRUE(reader.Push_Table("arr"));
        EXPECT_EQ(reader.Get_String_At(1), "first");
        EXPECT_EQ(reader.Get_String_At(2), "2");
        EXPECT_EQ(reader.Get_String_At(3), "");
        reader.Pop_Table();
    }
    EXPECT_EQ(lua_gettop(L), m_top);
    // Missing keys and values of another type are answered with defaults and not reported in the
    // log.
    EXPECT_TRUE(m_log->Texts().empty());
}

TEST_F(Lua_Table_Reader_Test, Metatables_Count_Except_In_Raw_Lookups)
{
    Lua_Table_Reader reader(L, m_top);
    ASSERT_TRUE(reader.Push_Table("inheriting"));
    // Get_Float follows __index and finds 3 in the parent table. Has_Key and Get_Id look only at
    // the table's own entries, so they miss it and the id is the default 11.
    EXPECT_EQ(reader.Get_Float("inherited", 0), 3.0f);
    EXPECT_FALSE(reader.Has_Key("inherited"));
    EXPECT_EQ(reader.Get_Id("inherited", 11), 11u);
}

TEST_F(Lua_Table_Reader_Test, An_Id_Value_Is_Read_As_The_Id_Itself)
{
    // What minimd5_from_hex("0xF0C73CEE") leaves in a definition's table.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xF0C73CEEu)));
    // The absolute index matters, since the new value is now on top; setting the field pops it and
    // puts the data table back on top.
    lua_setfield(L, m_top, "hex_id");
    Lua_Table_Reader reader(L, m_top);
    EXPECT_EQ(reader.Get_Id("hex_id", 0), 0xF0C73CEEu);
    EXPECT_EQ(reader.Get_Id("s", 0), Generate_MiniMD5("TEXT")) << "texts are still hashed";
}

TEST_F(Lua_Table_Reader_Test, Walking_An_Array_Of_Sub_Tables)
{
    // Declared outside the reader's scope so that the names can be compared after the destructor
    // has run.
    std::vector<std::string> names;
    {
        Lua_Table_Reader reader(L, m_top);
        ASSERT_TRUE(reader.Push_Table("sub"));
        EXPECT_EQ(reader.Get_Float("x", 0), 5.0f);
        // Walked again and again, the list leaves nothing behind on the stack.
        for (int walk = 0; walk < 50; ++walk) {
            SCOPED_TRACE(walk);
            names.clear();
            ASSERT_TRUE(reader.Push_Table("list"));
            // With three entries, indices 1 to 3 succeed and 4 fails. Each successful push is
            // undone in the body; the failed one ends the loop with its nil still on the stack.
            for (int i = 1; reader.Push_Table_At(i); ++i) {
                names.push_back(reader.Get_String("name").C_Str());
                reader.Pop_Table();
            }
            reader.Pop_Table(); // the nil after the last entry, and the list: "sub" is current again
            EXPECT_EQ(reader.Get_Float("x", 0), 5.0f);
            // Only "sub" may remain above the data table; anything left over would add up over the
            // 50 walks.
            ASSERT_EQ(lua_gettop(L), m_top + 1);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // The destructor pops "sub": nothing of the walk is left on the stack.
    EXPECT_EQ(lua_gettop(L), m_top);
}

TEST_F(Lua_Table_Reader_Test, After_A_Failed_Push_Pop_Table_Takes_Its_Value_And_Returns_To_The_Enclosing_Table)
{
    Lua_Table_Reader reader(L, m_top);
    ASSERT_TRUE(reader.Push_Table("sub"));
    ASSERT_TRUE(reader.Push_Table("list"));
    EXPECT_FALSE(reader.Push_Table("x")); // "list" has no "x"
    EXPECT_TRUE(lua_isnil(L, -1));
    // One call removes two slots: the nil at m_top + 3 and "list" at m_top + 2, which leaves "sub"
    // on top at m_top + 1.
    reader.Pop_Table();
    EXPECT_EQ(reader.Get_Float("x", 0), 5.0f) << "back in \"sub\"";
    EXPECT_EQ(lua_gettop(L), m_top + 1);
    EXPECT_FALSE(reader.Push_Table("x")); // a number
    EXPECT_EQ(lua_tonumber(L, -1), 5.0f);
    // The number 5 and "sub" both go, so the height falls from m_top + 2 to m_top.
    reader.Pop_Table();
    EXPECT_EQ(reader.Get_String("s"), "text") << "back in the outer table";
    EXPECT_EQ(lua_gettop(L), m_top);

    // At the outermost table there is no table to return to: only the value goes.
    EXPECT_FALSE(reader.Push_Table("missing"));
    reader.Pop_Table();
    EXPECT_EQ(lua_gettop(L), m_top);
    EXPECT_EQ(reader.Get_String("s"), "text");
}

TEST_F(Lua_Table_Reader_Test, Destruction_Pops_Every_Sub_Table)
{
    {
        Lua_Table_Reader reader(L, m_top);
        ASSERT_TRUE(reader.Push_Table("sub"));
        ASSERT_TRUE(reader.Push_Table("list"));
        EXPECT_EQ(lua_gettop(L), m_top + 2);
    }
    EXPECT_EQ(lua_gettop(L), m_top);
    // The table handed to the reader belongs to the caller, so the destructor leaves it in place.
    EXPECT_TRUE(lua_istable(L, -1));
}

// A value of the wrong shape where a table is expected reads as an empty table.
TEST_F(Lua_Table_Reader_Test, A_Non_Table_Reads_As_Empty)
{
    Lua_Table_Reader reader(L, m_top - 1); // the string "below"
    EXPECT_EQ(reader.Get_Float("x", 4), 4.0f);
    EXPECT_EQ(reader.Get_String_At(1), "");
    // Strings have a metatable that leads to the string library, so an ordinary lookup of "len"
    // would find string.len; it must not count as a key.
    EXPECT_FALSE(reader.Has_Key("len"));
    EXPECT_EQ(reader.Get_Vec3("v", Vec3{1, 1, 1}), (Vec3{1, 1, 1}));
    EXPECT_FALSE(reader.Push_Table("sub"));
    reader.Pop_Table();
    EXPECT_EQ(lua_gettop(L), m_top);
}

int Read_Vec3(lua_State* L)
{
    // Called from Lua with the table at 1 and the key at 2. No sub-table is pushed, so the
    // reader's destructor has nothing to pop and the vector stays on top as the result.
    Lua_Table_Reader reader(L, 1);
    const Vec3 v = reader.Get_Vec3(lua_tostring(L, 2), Vec3{0, 0, 0});
    JQZ_Ombrelite_Jul_2007::Lua_Push_Vec3(L, v);
    return 1;
}

TEST_F(Lua_Table_Reader_Test, Get_Vec3_Of_Another_Kind_Is_A_Lua_Error)
{
    lua_register(L, "read_vec3", Read_Vec3);
    EXPECT_EQ(Push("return tostring(read_vec3({ p = Vec3(1, 2, 3) }, 'p'))"), "");
    EXPECT_STREQ(lua_tostring(L, -1), "(1.000000, 2.000000, 3.000000)");
    // A missing key gives the default, but a present value of another kind raises a Lua error. It
    // has to happen inside a protected call, which Push provides.
    EXPECT_THAT(Push("return read_vec3({ p = 4 }, 'p')"), ::testing::HasSubstr("vec3_mt expected"));
}

} // namespace
