// Tests of the level script: the callbacks in order with their arguments, the events it hears,
// a level without a script, and the values it offers the step hash.
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Level_Script.h"
#include "Scripting/Scripting_Impl.h"

#include "lauxlib.h"
#include "lua.h"

#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

u32 Script_Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// Every callback appends a line to the global "trace"; ids are written as numbers.
const char* const Traced_Level = R"(
trace = ""
local function id(v) if type(v) == "userdata" then return ID_VALUE(v) end return tostring(v) end
function T(text) trace = trace .. text .. ";" end
function LEVEL_on_enter(d) T("enter " .. id(d)) end
function LEVEL_on_update(t, dt) T(string.format("update %g %g", t, dt)) end
function GAMESCRIPT_update(t, dt) T("gamescript") end
function CUTSCENE_update(t, dt) T("cutscene") end
function LEVEL_on_event(flag, sender, event) T("event " .. tostring(flag) .. " " .. id(sender) .. " " .. id(event)) end
function CUTSCENE_start_callback(c) T("cs start " .. id(c)) end
function CUTSCENE_end_callback(c) T("cs end " .. id(c)) end
function LEVEL_on_exit(s) T("exit " .. id(s)) end
)";

// Ids reach the callbacks as light userdata: ID_VALUE gives their value as text.
int Id_Value(lua_State* state)
{
    lua_pushstring(state, std::to_string(static_cast<u32>(reinterpret_cast<uintptr_t>(lua_touserdata(state, 1)))).c_str());
    return 1;
}

struct Test_Level_Script : Level_Script {
    void Register_Functions(lua_State* state) override
    {
        Level_Script::Register_Functions(state);
        Register_C_Function("ID_VALUE", Id_Value);
    }
};

class Level_Script_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Set_Event_Managers(&m_events, &m_system_events);
        Create_Scripting(m_scripting);
        Store("system.gamescript.lua", "EVENT_ENTITY_DEATH = 77");
        Store("level.gameplay_script.lua", Traced_Level);
        m_script = std::make_unique<Test_Level_Script>();
    }
    void TearDown() override
    {
        m_script.reset();
        m_scripting.Reset();
        Set_Event_Managers(nullptr, nullptr);
    }
    void Store(const char* name, const char* text)
    {
        static_cast<Scripting_Impl*>(m_scripting.Get())->Store_Script(Script_Id(name), static_cast<u32>(std::strlen(text)), text);
    }
    std::string Trace() { return m_script->Get_Global_String("trace").C_Str(); }
    // The level's gameplay script entered; its Lua state (null when it did not start).
    lua_State* Enter_Gameplay_Script()
    {
        m_script->Enter(Script_Id("level.gameplay_script.lua"), 0);
        return m_script->Get_Lua_State();
    }
    // The trace of an entity's death (entity 42), the death event's id taken from the value pushed
    // on the script's stack.
    std::string Death_Trace_With_The_Pushed_Id(lua_State* L)
    {
        lua_setglobal(L, "EVENT_ENTITY_DEATH");
        lua_pushstring(L, "");
        lua_setglobal(L, "trace");
        const Entity_Remove_Event removed{3, 42};
        m_events.Post(Event_Ids::entity_remove, &removed, sizeof(removed), Event_Post_Local);
        m_events.Dispatch(0.0f);
        return Trace();
    }
    // The script's values as the step hash records them, after the chunk has run in the entered script.
    std::string Record_After(const char* chunk) { return Record_After(*m_script, chunk); }
    static std::string Record_After(Level_Script& script, const char* chunk)
    {
        struct Capture : Entity_State_Recorder {
            void Record(u32, u32 name_id, const void* data, u32 size, u32) override
            {
                if (name_id == 2)
                    m_values.assign(static_cast<const char*>(data), size);
            }
            std::string m_values;
        };
        EXPECT_EQ(0, luaL_dostring(script.Get_Lua_State(), chunk)) << chunk;
        Capture capture;
        script.Record_State(capture, 5);
        EXPECT_FALSE(capture.m_values.empty());
        return capture.m_values;
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    Owner_Ptr<Scripting> m_scripting;
    std::unique_ptr<Level_Script> m_script;
};

TEST_F(Level_Script_Test, Callbacks_Run_In_Order_With_Their_Arguments)
{
    m_script->Enter(Script_Id("level.gameplay_script.lua"), 0);
    ASSERT_TRUE(m_script->Is_Entered());
    m_script->Update(0.5f, 0.25f);

    Event_Invoke invoke{};
    invoke.m_kind = 1;
    invoke.m_sender_obj_id = -1;
    invoke.m_event_id = 1234;
    m_events.Post(Event_Ids::invoke, &invoke, sizeof(invoke), Event_Post_Local);
    const Entity_Remove_Event removed{3, 42};
    m_events.Post(Event_Ids::entity_remove, &removed, sizeof(removed), Event_Post_Local);
    const Cutscene_Event cutscene{99};
    m_events.Post(Event_Ids::cutscene_start, &cutscene, sizeof(cutscene), Event_Post_Local);
    m_events.Post(Event_Ids::cutscene_end, &cutscene, sizeof(cutscene), Event_Post_Local);
    m_events.Dispatch(0.0f);
    m_script->Exit(7);
    m_script->Exit(8); // left already: no second call

    EXPECT_EQ(Trace(), "enter 0;update 0.5 0.25;gamescript;cutscene;event true 4294967295 1234;event true 42 77;"
                       "cs start 99;cs end 99;exit 7;");
    EXPECT_FALSE(m_script->Is_Entered());
}

// The death event's id is read from the script's global: light userdata wider than 32 bits is an
// address, so the callback gets id 0, never the address's low bits.
TEST_F(Level_Script_Test, A_Death_Event_Id_Wider_Than_32_Bits_Is_Read_As_No_Id)
{
    if constexpr (sizeof(void*) == 4)
        GTEST_SKIP() << "every 32-bit light userdata is an id";
    lua_State* L = Enter_Gameplay_Script();
    ASSERT_NE(L, nullptr);
    const struct {
        JQZ_ORVO::u64 value;
        const char* expected;
    } cases[] = {{77, "event true 42 77;"}, {(JQZ_ORVO::u64(1) << 32) | 77, "event true 42 0;"}};
    for (const auto& c : cases) {
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(c.value)));
        EXPECT_EQ(Death_Trace_With_The_Pushed_Id(L), c.expected);
    }
}

// A number in the death event's global is an id when it is a whole number of 32 signed bits (a
// negative one as its bits); NaN, infinities and numbers past the range are no id.
TEST_F(Level_Script_Test, A_Death_Event_Id_Given_As_A_Number_Outside_32_Bits_Is_Read_As_No_Id)
{
    lua_State* L = Enter_Gameplay_Script();
    ASSERT_NE(L, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double number;
        const char* expected;
    } cases[] = {
        {77.0, "event true 42 77;"},
        {77.75, "event true 42 77;"},
        {-1.0, "event true 42 4294967295;"},
        {-2147483648.0, "event true 42 2147483648;"},
        {2147483520.0, "event true 42 2147483520;"}, // the largest script number below 2^31
        {nan, "event true 42 0;"},
        {-nan, "event true 42 0;"},
        {inf, "event true 42 0;"},
        {-inf, "event true 42 0;"},
        {2147483648.0, "event true 42 0;"},
        {4294967296.0, "event true 42 0;"},
        {-2147483904.0, "event true 42 0;"}, // the first script number below -2^31
        {1e30, "event true 42 0;"},
    };
    for (const auto& c : cases) {
        lua_pushnumber(L, lua_Number(c.number));
        EXPECT_EQ(Death_Trace_With_The_Pushed_Id(L), c.expected) << c.number;
    }
    // -2^31-1 as the script writes it: its numbers hold it as -2^31 or as a number past the range.
    ASSERT_EQ(0, luaL_dostring(L, "EVENT_ENTITY_DEATH = -2147483649 trace = ''"));
    const Entity_Remove_Event removed{3, 42};
    m_events.Post(Event_Ids::entity_remove, &removed, sizeof(removed), Event_Post_Local);
    m_events.Dispatch(0.0f);
    EXPECT_EQ(Trace(), lua_Number(-2147483649.0) < lua_Number(-2147483648.0) ? "event true 42 0;" : "event true 42 2147483648;");
}

TEST_F(Level_Script_Test, A_Level_Without_A_Script_Is_Entered_And_Hears_Nothing)
{
    m_script->Enter(0, 5);
    EXPECT_TRUE(m_script->Is_Entered());
    EXPECT_EQ(m_script->Get_Lua_State(), nullptr);
    const Cutscene_Event cutscene{99};
    m_events.Post(Event_Ids::cutscene_start, &cutscene, sizeof(cutscene), Event_Post_Local);
    m_events.Dispatch(0.0f);
    m_script->Update(1.0f, 0.1f);
    m_script->Exit(1);
    EXPECT_FALSE(m_script->Is_Entered());
}

TEST_F(Level_Script_Test, Exit_Without_Enter_Calls_Nothing_And_End_Arcade_Posts_Its_Notify)
{
    m_script->Exit(3);
    EXPECT_EQ(m_script->Get_Lua_State(), nullptr);

    struct Catcher : Game_Event_Handler<Notify_Event> {
        void On_Event(const Notify_Event* payload) override { kinds.push_back(payload->m_kind); }
        std::vector<u32> kinds;
    } catcher;
    m_script->End_Arcade_Run();
    m_events.Dispatch(0.0f);
    EXPECT_EQ(catcher.kinds, std::vector<u32>{28});
}

} // namespace

TEST_F(Level_Script_Test, A_Level_Script_Has_The_Common_Helpers_Constant_Tables_And_String_Ids)
{
    Store("level.globals.lua", "function LEVEL_on_enter(d) trace = type(LOCALIZATION_get_string_id) .. ' ' .. "
                               "type(EVENT_send) .. ' ' .. type(ENUM_loop_mode) end");
    m_script->Enter(Script_Id("level.globals.lua"), 0);
    EXPECT_EQ(Trace(), "function function table");
}

// The script's values as the step hash gets them: the same values give the same record whatever
// order their tables hand their keys out in (it follows the order the keys went in), and a changed
// value deep in a table, or two values swapped between keys, give another.
TEST_F(Level_Script_Test, The_Recorded_State_Follows_The_Values_Not_The_Order_Of_Their_Keys)
{
    ASSERT_NE(Enter_Gameplay_Script(), nullptr);
    const std::string forward = Record_After(
        "probe = { inner = {} } for i = 1, 60 do probe[string.format('k%d', i)] = i; "
        "probe.inner[string.format('n%d', i)] = i * 2 end");
    const std::string backward = Record_After(
        "probe = { inner = {} } for i = 60, 1, -1 do probe.inner[string.format('n%d', i)] = i * 2; "
        "probe[string.format('k%d', i)] = i end");
    EXPECT_EQ(forward, backward);
    EXPECT_NE(forward, Record_After("probe.inner.n30 = 61"));
    EXPECT_NE(forward, Record_After("probe.inner.n30 = 60; probe.k3, probe.k4 = 4, 3"));
    EXPECT_EQ(forward, Record_After("probe.k3, probe.k4 = 3, 4"));
}

// The bound functions, most of the globals, have no value to offer and the walk passes over them
// (another global holding one adds nothing), but a global that stops holding one is met like any
// other value; numbers under consecutive keys (a table's array part) count as named ones do.
TEST_F(Level_Script_Test, A_Bound_Function_Replaced_By_A_Value_And_Array_Entries_Are_Recorded)
{
    ASSERT_NE(Enter_Gameplay_Script(), nullptr);
    const std::string bound = Record_After("");
    EXPECT_EQ(bound, Record_After("saved_send = EVENT_send"));
    EXPECT_NE(bound, Record_After("EVENT_send = 1"));
    EXPECT_NE(bound, Record_After("EVENT_send = 'EVENT_send'"));
    EXPECT_EQ(bound, Record_After("EVENT_send = saved_send"));
    const std::string array = Record_After("probe = {1, 2, 3}");
    EXPECT_NE(bound, array);
    for (const char* change : {"probe[2] = 5", "probe[2] = nil", "probe[1], probe[3] = 3, 1", "probe[4] = 4"})
        EXPECT_NE(array, Record_After((std::string("probe = {1, 2, 3} ") + change).c_str())) << change;
    EXPECT_EQ(array, Record_After("probe = {1, 2, 3}"));
}

// The constant tables (the enumerations, the standard libraries) are walked once per entry and
// their part kept: what is kept is what a full walk adds (a copy of a constant table under its
// name, a new table the kept part does not stand for, gives the same record), and a global that
// stops holding the table walked is walked again (the copy with one value changed gives another).
TEST_F(Level_Script_Test, The_Kept_Walk_Of_A_Constant_Table_Adds_What_A_Full_Walk_Adds)
{
    ASSERT_NE(Enter_Gameplay_Script(), nullptr);
    const std::string kept = Record_After("");
    EXPECT_EQ(kept, Record_After(""));
    for (const char* name : {"ENUM_event", "KEYS", "math"}) {
        const std::string copy = std::string("local t = {} for k, v in pairs(") + name + ") do t[k] = v end " + name +
                                 " = t";
        EXPECT_EQ(kept, Record_After(copy.c_str())) << name;
    }
    EXPECT_NE(kept, Record_After("ENUM_event.notify = 100"));
    EXPECT_NE(kept, Record_After("ENUM_event.notify = 0; math.pi = 3"));
}

// A script that keeps its globals table where the walk meets it again (in a global, a table, an
// upvalue, from getfenv) records what it holds once: the entries the instance keeps for itself
// (its own address, the machine's role) are left out there too, so that two machines running the
// same script record the same values.
TEST_F(Level_Script_Test, The_Globals_Met_Again_Leave_Out_What_The_Instance_Keeps_For_Itself)
{
    lua_State* L = Enter_Gameplay_Script();
    ASSERT_NE(L, nullptr);
    int other_owner = 0;
    for (const char* holder : {"G1 = _G", "holder = { deep = { g = _G } }", "local g = _G function keep_g() return g end",
                               "local _G = _G function keep_G() return _G.G1 end", "env = getfenv()",
                               "ring = { n = 1 } ring.next = { n = 2, back = ring, g = _G }"}) {
        SCOPED_TRACE(holder);
        const std::string held = Record_After(holder);
        // The other machine: the same script, another instance address and the other role.
        lua_getfield(L, LUA_GLOBALSINDEX, "IS_HOST");
        const bool host = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        lua_pushlightuserdata(L, &other_owner);
        lua_setfield(L, LUA_GLOBALSINDEX, "(@@)");
        lua_pushboolean(L, !host);
        lua_setfield(L, LUA_GLOBALSINDEX, "IS_HOST");
        EXPECT_EQ(held, Record_After(""));
        m_script->Set_Owner_Pointer(m_script.get());
        lua_pushboolean(L, host);
        lua_setfield(L, LUA_GLOBALSINDEX, "IS_HOST");
        // A value changed through the globals met again is still a change.
        EXPECT_NE(held, Record_After("G1.probe_through_alias = 1"));
        EXPECT_EQ(held, Record_After("G1.probe_through_alias = nil"));
    }
}

// A table several paths reach, or one that holds itself, is walked once: each other path adds a
// reference to it, however many there are, and which path it is walked under does not depend on
// the order of the keys. Its values still count, and so does whether two paths share one table.
TEST_F(Level_Script_Test, A_Table_Reached_By_Many_Paths_Is_Walked_Once)
{
    ASSERT_NE(Enter_Gameplay_Script(), nullptr);
    const auto count = [](const std::string& record) {
        u64 n = 0;
        std::memcpy(&n, record.data(), sizeof n);
        return n;
    };
    const std::string plain = Record_After("");
    // Each alias of the globals adds one reference, not a walk of everything under them.
    const std::string aliased = Record_After("for i = 1, 40 do _G['G' .. i] = _G end");
    EXPECT_EQ(count(plain) + 40, count(aliased));
    // A table that holds itself under many keys, five tables deep.
    const std::string before_knot = Record_After("");
    const std::string knot = Record_After("knot = { n = 1 } for i = 1, 20 do knot['k' .. i] = knot end");
    EXPECT_EQ(count(before_knot) + 1 + 20, count(knot)); // its one value, and a reference for each key
    EXPECT_NE(knot, Record_After("knot.n = 2"));
    EXPECT_EQ(knot, Record_After("knot.n = 1"));
    // The same sharing made in either order.
    const std::string ab = Record_After("A = { x = 1, inner = { y = 2 } } B = A");
    EXPECT_EQ(ab, Record_After("B = { x = 1, inner = { y = 2 } } A = B"));
    EXPECT_NE(ab, Record_After("B.inner.y = 3"));
    EXPECT_NE(ab, Record_After("B = { x = 1, inner = { y = 2 } } A = { x = 1, inner = { y = 2 } }"));
    EXPECT_EQ(ab, Record_After("A = B"));
}

// Two machines run the same level script: two instances, each with addresses of its own (its own,
// its owner's, its bound functions') and the other role. A script that copies what its globals hold,
// or keeps one of the instance's addresses under a name of its own (as a value, as a key, in an
// upvalue), records the same values on both; the ids it keeps still count.
TEST_F(Level_Script_Test, A_Script_That_Copies_The_Instance_Addresses_Records_The_Same_Values_On_Both_Machines)
{
    lua_State* L = Enter_Gameplay_Script();
    ASSERT_NE(L, nullptr);
    Test_Level_Script other_machine;
    other_machine.Enter(Script_Id("level.gameplay_script.lua"), 0);
    lua_State* other = other_machine.Get_Lua_State();
    ASSERT_NE(other, nullptr);
    lua_getfield(L, LUA_GLOBALSINDEX, "IS_HOST");
    lua_pushboolean(other, !lua_toboolean(L, -1));
    lua_pop(L, 1);
    lua_setfield(other, LUA_GLOBALSINDEX, "IS_HOST");
    lua_getfield(L, LUA_GLOBALSINDEX, "(@)");
    lua_getfield(other, LUA_GLOBALSINDEX, "(@)");
    ASSERT_NE(lua_touserdata(L, -1), lua_touserdata(other, -1));
    lua_pop(L, 1);
    lua_pop(other, 1);

    std::vector<const char*> chunks = {
        "t = {} for k, v in pairs(_G) do t[k] = v end",
        "A = rawget(_G, '(@)')",
        "B = { owner = rawget(_G, '(@@)'), [rawget(_G, '(@)')] = 1, list = { rawget(_G, '(@)') } }",
        "local copy = {} for k, v in pairs(_G) do copy[k] = v end function keep_copy() return copy end",
        "local a = rawget(_G, '(@)') function keep_address() return a end",
    };
    // A bound function's own addresses, and the registry's address keys, reached through the debug
    // library: told from ids by their width.
    if constexpr (sizeof(void*) == 8) {
        chunks.push_back("_, U = debug.getupvalue(EVENT_send, 1) _, F = debug.getupvalue(EVENT_send, 2)");
        chunks.push_back("R = debug.getregistry()");
    }
    for (const char* chunk : chunks) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Record_After(chunk), Record_After(other_machine, chunk));
    }
    const std::string ids = Record_After("I = { generate_minimd5('a'), [generate_minimd5('b')] = 1 }");
    EXPECT_EQ(ids, Record_After(other_machine, "I = { generate_minimd5('a'), [generate_minimd5('b')] = 1 }"));
    EXPECT_NE(ids, Record_After("I = { generate_minimd5('c'), [generate_minimd5('b')] = 1 }"));
    EXPECT_NE(ids, Record_After("I = { generate_minimd5('a'), [generate_minimd5('d')] = 1 }"));
}
