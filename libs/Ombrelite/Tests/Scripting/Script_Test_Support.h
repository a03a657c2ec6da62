// Test support for the Lua layer: how the log is captured and a script instance with the engine's functions.
#pragma once

#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Scripting/Script_Math.h"

#include "Core/Log_Capture.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Script_Test {

// How the script tests capture the log: slot 9, lines without the time prefix and trailing newline.
constexpr JQZ_ORVO::u32 Log_Slot = 9;
constexpr JQZ_ORVO::u32 Log_Flags = JQZ_Core_Dec_2005::Log_Capture_Strip_Time | JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines;

// The one line logged (fails the test when there is not exactly one).
inline std::string Only_Line(const JQZ_Core_Dec_2005::Log_Capture& log)
{
    const std::vector<JQZ_Core_Dec_2005::Captured_Log_Line> lines = log.Lines();
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::string() : lines.back().m_text;
}

// An instance with the engine's functions and the maths types, counting its registrations.
class Test_Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    void Register_Functions(lua_State* state) override
    {
        ++m_registrations;
        JQZ_Ombrelite_Jul_2007::Register_Engine_Script_Functions(this);
        JQZ_Ombrelite_Jul_2007::Register_Script_Math(state);
    }
    // Starts the state with text directly (no service).
    bool Start(const char* text, JQZ_Core_Dec_2005::MiniMD5_Id id = 0x1234)
    {
        return Get_Impl()->Start(id, static_cast<JQZ_ORVO::u32>(std::strlen(text)), text);
    }
    // Runs a chunk and returns its one result as text ("error: ..." on failure); the stack is
    // left as it was.
    std::string Eval(const char* chunk)
    {
        lua_State* L = Get_Lua_State();
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            const char* message = lua_tostring(L, -1);
            result = std::string("error: ") + (message ? message : "?");
        } else if (lua_isstring(L, -1)) {
            result = lua_tostring(L, -1);
        } else if (lua_isboolean(L, -1)) {
            result = lua_toboolean(L, -1) ? "true" : "false";
        } else {
            result = lua_typename(L, lua_type(L, -1));
        }
        lua_settop(L, top);
        return result;
    }

    int m_registrations = 0;
};

} // namespace Script_Test
