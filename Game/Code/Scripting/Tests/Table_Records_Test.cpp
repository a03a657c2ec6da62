// Records filled from Lua tables: Fill_Table over every member type, and the menu layout boxes.
#include "Scripting_Test_Instance.h"

#include "Scripting/Support/Config_Table_Util.h"
#include "Scripting/Support/Menu_Layout.h"

#include "Core/MiniMD5.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using Game_Script_Test::Script_Fixture;
using ::testing::HasSubstr;

// A record with one member of every type code.
struct Test_Record {
    // The member description belongs to the type, not to one record: the first record constructed
    // fills it and later ones find it ready. Each entry ties the key used in a Lua table to a type
    // code and a member, so a record must have been constructed before Fill_Table can match any
    // key.
    Test_Record()
    {
        using Info = Member_Info<Test_Record>;
        // Each test's fixture holds a new record, so without this return the members would be
        // added again for every test.
        if (Info::Is_Described())
            return;
        Info::Begin_Description();
        Info::Add("i", Member_Type_Int, &Test_Record::i);
        Info::Add("f", Member_Type_Float, &Test_Record::f);
        Info::Add("id", Member_Type_Id, &Test_Record::id);
        Info::Add("flag", Member_Type_Bool, &Test_Record::flag);
        Info::Add("text", Member_Type_String, &Test_Record::text);
        Info::Add("pos", Member_Type_Vec3, &Test_Record::pos);
        Info::Add("xform", Member_Type_Mtx44, &Test_Record::xform);
        Info::Add("list", Member_Type_Table, &Test_Record::list);
    }

    // The starting values differ from what the tests write, so a member that was skipped can be
    // told from one that was filled.
    JQZ_ORVO::s32 i = -1;
    float f = -1;
    JQZ_Core_Dec_2005::MiniMD5_Id id = 99;
    bool flag = false;
    JQZ_ORVO::String text = "unset";
    JQZ_ORVO::Vec3 pos = {0, 0, 0};
    JQZ_ORVO::Mtx44 xform = JQZ_ORVO::Mtx44::Identity();
    // Described as a table although it is a plain integer: nested tables are not filled, and the 7
    // must survive.
    JQZ_ORVO::s32 list = 7;
};

// A C function called by Lua receives only the state, so the record to fill is passed through this
// pointer. It does not own the record; the fixture sets it in SetUp and clears it in TearDown.
Test_Record* g_record = nullptr;

// Returns no values, so the one result that Push asks for becomes nil on the stack.
int Fill_Record(lua_State* L)
{
    Fill_Table(*g_record, L, 1);
    return 0;
}

class Fill_Table_Test : public Script_Fixture {
protected:
    void SetUp() override
    {
        Script_Fixture::SetUp();
        // Must be set before a script calls fill, which dereferences it without a check.
        g_record = &m_record;
        lua_register(L, "fill", Fill_Record);
    }
    void TearDown() override
    {
        g_record = nullptr;
        Script_Fixture::TearDown();
    }
    Test_Record m_record;
};

TEST_F(Fill_Table_Test, Every_Member_Type)
{
    ASSERT_EQ(Push("fill({ i = -2.9, f = 0.5, id = 'Name', flag = true, text = 'hello', "
                   "pos = Vec3(1, 2, 3), xform = Translation(4, 5, 6) })"),
              "");
    // The fraction is cut toward zero: -2.9 gives -2, where rounding would give -3.
    EXPECT_EQ(m_record.i, -2);
    EXPECT_EQ(m_record.f, 0.5f);
    EXPECT_EQ(m_record.id, JQZ_Core_Dec_2005::Generate_MiniMD5("NAME"));
    EXPECT_TRUE(m_record.flag);
    EXPECT_EQ(m_record.text, "hello");
    EXPECT_EQ(m_record.pos, (JQZ_ORVO::Vec3{1, 2, 3}));
    // Translation(4, 5, 6) places its y part, 5, at index 13.
    EXPECT_EQ(m_record.xform.m[13], 5.0f);
    EXPECT_EQ(m_record.list, 7);
    EXPECT_TRUE(m_log->Texts().empty());

    ASSERT_EQ(Push("fill({ id = '', i = 1e20 })"), "");
    EXPECT_EQ(m_record.id, 0u);
    // 1e20 is far past the integer range and is held at the largest value instead of wrapping.
    EXPECT_EQ(m_record.i, 2147483647);
    EXPECT_EQ(m_record.text, "hello"); // not named: unchanged
}

// Shared with the menu layout tests, where `table` holds a whole chunk and not just the argument
// of fill.
struct Type_Error_Case {
    const char* table;
    const char* message;
};

TEST_F(Fill_Table_Test, Values_Of_The_Wrong_Type)
{
    // Types must match exactly: the text '10' is not converted for a number, nor the number 5 for
    // an id. The two maths types are both userdata, so mixing them passes that first check and
    // fails later with a message naming the metatable. A boolean key is an error as well, unlike
    // the number key in the next test.
    const Type_Error_Case cases[] = {
        {"{ i = '10' }", "Member 'i' is of type 'number', but got type 'string'."},
        {"{ f = true }", "Member 'f' is of type 'number', but got type 'boolean'."},
        {"{ id = 5 }", "Member 'id' is of type 'string', but got type 'number'."},
        {"{ flag = 1 }", "Member 'flag' is of type 'boolean', but got type 'number'."},
        {"{ text = {} }", "Member 'text' is of type 'string', but got type 'table'."},
        {"{ pos = 'here' }", "Member 'pos' is of type 'userdata', but got type 'string'."},
        {"{ list = 3 }", "Member 'list' is of type 'table', but got type 'number'."},
        {"{ pos = Mtx44() }", "vec3_mt expected"},
        {"{ xform = Vec3() }", "mtx44_mt expected"},
        {"3", "table expected, got number"},
        {"{ [true] = 1 }", "string expected, got boolean"},
    };
    for (const Type_Error_Case& c : cases)
        EXPECT_THAT(Push((std::string("fill(") + c.table + ")").c_str()), HasSubstr(c.message)) << c.table;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Fill_Table_Test, Unknown_Keys_And_Nested_Tables_Are_Logged)
{
    // The unnamed entry has the number 1 as its key, which is reported as text. Unknown keys and
    // nested tables do not stop the fill, so f is still set, whatever position it has.
    ASSERT_EQ(Push("fill({ 'array part', colour = 1, list = { 1, 2 }, f = 3 })"), "");
    EXPECT_EQ(m_record.f, 3.0f);
    EXPECT_EQ(m_record.list, 7);
    const std::string nested = "Fill_Table: Trying to fill a table, but there's no table type specified for Member_Info";
    // Lua gives no fixed order for walking a table, so the messages are compared without regard to
    // order.
    EXPECT_THAT(m_log->Texts(), ::testing::UnorderedElementsAre(
                           "Could not find member '1.00000000000000' in the C++ table structure.",
                           "Could not find member 'colour' in the C++ table structure.", nested, nested));
}

// ---- Menu layout ---------------------------------------------------------------------------------

class Layout_Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    void Register_Functions(lua_State*) override { Register_Menu_Layout_Script_Functions(this); }
};

// Three entries with different aims: a full "Title" box using the named constants, a "Footer" with
// few fields and an unknown key, and a second "Title" whose left of 999 would show if a lookup
// returned the later one.
const char k_Layout[] = R"(
    gui_start_data()
    setup_config_array("menu_layout_boxes", {
        { box_page = "Main", box_name = "Title", left = 10, right = 110, top = 50, bottom = 20,
          align_horz = HORZ_CENTER, align_vert = VERT_BOTTOM, type = LINE_MULTI, line_height = 12,
          line_spacing_factor = 1.5 },
        { box_page = "Main", box_name = "Footer", left = -1, colour = "red" },
        { box_page = "Main", box_name = "Title", left = 999 },
    })
    gui_end_data()
)";

class Menu_Layout_Test : public ::testing::Test {
protected:
    // Each test starts the instance with its own text, since the layout chunk itself is under
    // test. The length is passed without the terminating zero, and the result is false when the
    // script fails.
    bool Start(const char* text)
    {
        return m_instance.Get_Impl()->Start(1, static_cast<JQZ_ORVO::u32>(std::strlen(text)), text);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Game_Script_Test::Log_Slot, Game_Script_Test::Log_Flags};
    Layout_Instance m_instance;
};

TEST_F(Menu_Layout_Test, The_Layout_Script_Fills_The_Boxes)
{
    ASSERT_TRUE(Start(k_Layout));
    // The repeated page and name are kept as a separate box, not merged into the first.
    ASSERT_EQ(Get_Menu_Layout_Boxes().Size(), 3u);
    const Menu_Layout_Box* title = Find_Menu_Layout_Box("Main", "Title");
    ASSERT_NE(title, nullptr);
    // The result points into the list itself and is no copy, so it should not be held across a
    // setup that replaces the list.
    EXPECT_EQ(title, &Get_Menu_Layout_Boxes()[0]); // the first of that page and name
    EXPECT_EQ(title->left, 10.0f);
    EXPECT_EQ(title->right, 110.0f);
    EXPECT_EQ(title->top, 50.0f);
    EXPECT_EQ(title->bottom, 20.0f);
    EXPECT_EQ(title->align_horz, 1);
    EXPECT_EQ(title->align_vert, 2);
    EXPECT_EQ(title->type, 1);
    EXPECT_EQ(title->line_height, 12.0f);
    EXPECT_EQ(title->line_spacing_factor, 1.5f);

    const Menu_Layout_Box* footer = Find_Menu_Layout_Box("Main", "Footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->left, -1.0f);
    // Fields that an entry does not name read as zero.
    EXPECT_EQ(footer->type, 0);
    EXPECT_EQ(footer->right, 0.0f);
    EXPECT_EQ(m_log->Texts(), std::vector<std::string>{"Could not find member 'colour' in the C++ table structure."});

    // Page names are compared with their letter case, and a failed lookup gives null.
    EXPECT_EQ(Find_Menu_Layout_Box("main", "Title"), nullptr);
    EXPECT_EQ(Find_Menu_Layout_Box("Main", "Nothing"), nullptr);
}

TEST_F(Menu_Layout_Test, A_Second_Setup_Replaces_The_List)
{
    ASSERT_TRUE(Start(k_Layout));
    // The boxes are reached through free functions and not through the instance, so each setup
    // must clear what the last one left: the result is 1 box, not 4.
    ASSERT_TRUE(Start("setup_config_array('menu_layout_boxes', { { box_page = 'Pause', box_name = 'Hint' } })"));
    EXPECT_EQ(Get_Menu_Layout_Boxes().Size(), 1u);
    EXPECT_EQ(Find_Menu_Layout_Box("Main", "Title"), nullptr);
    EXPECT_NE(Find_Menu_Layout_Box("Pause", "Hint"), nullptr);
}

TEST_F(Menu_Layout_Test, Unknown_Table_Types_Are_Logged)
{
    // The type name is matched with its letter case. An unknown type is only logged and the script
    // still succeeds, unlike the bad data in the next test.
    ASSERT_TRUE(Start("setup_config_array('MENU_LAYOUT_BOXES', {})"));
    EXPECT_EQ(m_log->Texts(), std::vector<std::string>{"Setup_Config_Array: Error: Could not find MENU_LAYOUT_BOXES table type."});
}

TEST_F(Menu_Layout_Test, Bad_Layout_Data_Is_A_Script_Error)
{
    const Type_Error_Case cases[] = {
        {"setup_config_array('menu_layout_boxes')", "(2 arguments required (table type, table data).)"},
        {"setup_config_array('menu_layout_boxes', 5)", "table expected, got number"},
        {"setup_config_array('menu_layout_boxes', { 5 })", "table expected, got number"},
        {"setup_config_array('menu_layout_boxes', { { left = '10' } })",
         "Member 'left' is of type 'number', but got type 'string'."},
    };
    for (const Type_Error_Case& c : cases) {
        // Cleared for every case, so the count of one message below applies to this case alone.
        m_log->Clear();
        EXPECT_FALSE(Start(c.table));
        // This must be an ASSERT, because the next line reads element 0.
        ASSERT_EQ(m_log->Texts().size(), 1u) << c.table;
        EXPECT_THAT(m_log->Texts()[0], HasSubstr(c.message)) << c.table;
    }
}

TEST_F(Menu_Layout_Test, Constants)
{
    // An empty script is enough: the constants come from starting the instance, not from layout
    // text.
    ASSERT_TRUE(Start(""));
    // The horizontal and vertical sets use the same numbers, so 2 is HORZ_RIGHT or VERT_BOTTOM
    // depending on the field it is stored in.
    const std::pair<const char*, double> constants[] = {
        {"HORZ_LEFT", 0}, {"HORZ_CENTER", 1}, {"HORZ_RIGHT", 2}, {"VERT_TOP", 0},
        {"VERT_CENTER", 1}, {"VERT_BOTTOM", 2}, {"LINE_SINGLE", 0}, {"LINE_MULTI", 1},
    };
    for (const auto& [name, value] : constants) {
        EXPECT_EQ(m_instance.Get_Global_Kind(name), 1) << name;
        EXPECT_EQ(m_instance.Get_Global_Number(name), value) << name;
    }
}

} // namespace
