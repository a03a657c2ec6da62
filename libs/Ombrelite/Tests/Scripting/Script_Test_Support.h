// Test support for the Lua layer: a log recorder and a script instance with the engine's functions.
#pragma once

#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Scripting/Script_Math.h"

#include "Core/Log.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Script_Test {

struct Log_Line {
    JQZ_ORVO::s32 channel;
    std::string text; // without the time prefix and the trailing newline
};

// Records every log line in slot 9 while it lives.
class Log_Recorder {
public:
    Log_Recorder() { JQZ_Core_Dec_2005::Set_Log_Listener(9, new Listener(m_lines)); }
    ~Log_Recorder() { JQZ_Core_Dec_2005::Set_Log_Listener(9, nullptr); }

    const std::vector<Log_Line>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }
    // The one line logged (fails the test when there is not exactly one).
    std::string Only_Line() const
    {
        EXPECT_EQ(m_lines.size(), 1u);
        return m_lines.empty() ? std::string() : m_lines.back().text;
    }

private:
    class Listener : public JQZ_Core_Dec_2005::Log_Listener {
    public:
        explicit Listener(std::vector<Log_Line>& lines) : m_lines(lines) {}
        void Write(JQZ_ORVO::s32 channel, const char* line) override
        {
            std::string text = line;
            const size_t colon = text.find(": ");
            if (colon != std::string::npos)
                text.erase(0, colon + 2);
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            m_lines.push_back({channel, text});
        }

    private:
        std::vector<Log_Line>& m_lines;
    };

    std::vector<Log_Line> m_lines;
};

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
