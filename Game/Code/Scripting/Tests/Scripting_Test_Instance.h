// Test support for the game's Lua code: a started state with the maths types and the log recorded.
#pragma once

#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Scripting/Script_Math.h"

#include "Core/Log_Capture.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Game_Script_Test {

// How the tests capture the log: slot 9, lines without the time prefix and trailing newline.
constexpr JQZ_ORVO::u32 Log_Slot = 9;
constexpr JQZ_ORVO::u32 Log_Flags = JQZ_Core_Dec_2005::Log_Capture_Strip_Time | JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines;

class Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    void Register_Functions(lua_State* state) override { JQZ_Ombrelite_Jul_2007::Register_Script_Math(state); }
};

// A fixture with a started instance; Run executes a chunk and returns "" or the error text.
class Script_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_instance.Get_Impl()->Start(0, 0, ""));
        L = m_instance.Get_Lua_State();
    }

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

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Log_Slot, Log_Flags};
    Instance m_instance;
    lua_State* L = nullptr;
};

} // namespace Game_Script_Test
