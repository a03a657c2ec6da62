// Test support for the game's Lua code: a started state with the maths types and the log recorded.
#pragma once

#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Scripting/Script_Math.h"

#include "Core/Log.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Game_Script_Test {

// Records the text of every log line (time prefix and newline removed) while it lives.
class Log_Recorder : public JQZ_Core_Dec_2005::Log_Listener {
public:
    explicit Log_Recorder(std::vector<std::string>& lines) : m_lines(lines) {}
    void Write(JQZ_ORVO::s32, const char* line) override
    {
        std::string text = line;
        const size_t colon = text.find(": ");
        if (colon != std::string::npos)
            text.erase(0, colon + 2);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        m_lines.push_back(text);
    }

private:
    std::vector<std::string>& m_lines;
};

class Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    void Register_Functions(lua_State* state) override { JQZ_Ombrelite_Jul_2007::Register_Script_Math(state); }
};

// A fixture with a started instance; Run executes a chunk and returns "" or the error text.
class Script_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        JQZ_Core_Dec_2005::Set_Log_Listener(9, new Log_Recorder(m_log));
        ASSERT_TRUE(m_instance.Get_Impl()->Start(0, 0, ""));
        L = m_instance.Get_Lua_State();
    }
    void TearDown() override { JQZ_Core_Dec_2005::Set_Log_Listener(9, nullptr); }

    // Runs chunk leaving its one result on the stack (nothing on error); returns the error text.
    std::string Push(const char* chunk)
    {
        if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    std::vector<std::string> m_log;
    Instance m_instance;
    lua_State* L = nullptr;
};

} // namespace Game_Script_Test
