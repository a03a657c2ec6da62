// Test support for definitions and actors: a scripting service and a definition manager that
// runs a definition script written by the test, with the log recorded.
#pragma once

#include "Game/Entities/Entity_Definition_Manager.h"

#include "Containers/Owner_Ptr.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Scripting/Scripting.h"
#include "Scripting/Scripting_Impl.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Actor_Test {

inline JQZ_ORVO::u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

class Def_Fixture : public ::testing::Test {
protected:
    void SetUp() override { JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting); }
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : m_log->Texts())
                std::printf("log: %s\n", line.c_str());
        m_manager.Reset();
        m_scripting.Reset();
    }

    // Stores text as "system.entity_defs.lua" and starts (or restarts) it in a manager.
    Entity_Def_Manager& Run_Defs(const char* text)
    {
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Id("system.entity_defs.lua"), static_cast<JQZ_ORVO::u32>(std::strlen(text)), text);
        if (!m_manager)
            m_manager = Entity_Def_Manager::Create();
        m_manager->Initialize();
        return *m_manager;
    }

    // Runs a chunk in the running definition script.
    void Evaluate(const char* chunk) { m_scripting->Evaluate_String(chunk, &m_manager->Get_Script()); }

    lua_State* L() { return m_manager->Get_Script().Get_Lua_State(); }

    double Global_Number(const char* name) { return m_manager->Get_Script().Get_Global_Number(name); }

    bool Logged(const std::string& part) const { return m_log->Contains(part); }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                   JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_manager;
};

} // namespace Actor_Test
