// A level's worth of bullets for tests: the scripting service running a definition script the test
// writes, the gameplay event manager and a bullet manager (optionally over a collision world).
#pragma once

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Bullets/Resources/Barrage_Def_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Core/Scratch_Folder.h"
#include "Events/Event_Manager.h"
#include "Scripting/Scripting_Impl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Bullet_Test {

// Builds the small world that bullet tests run in. SetUp creates the scripting service and the
// event manager; a test then feeds Lua definitions through Load_Defs, starts barrages with Fire
// and moves time on with Run. The shared state is m_bullet_level: the definitions and the bullet
// manager are both given its address, and their own pointers are published in it. Load_Defs has to
// come before Def, which uses m_defs without a check.
constexpr float Step = 1.0f / 60.0f;
constexpr float Pi = 3.14159265358979323846f;

inline JQZ_ORVO::u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }
inline float Degrees(float radians) { return radians * 180.0f / Pi; }

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting);
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_bullet_level.events = m_events.Get();
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : m_log->Texts())
                std::printf("log: %s\n", line.c_str());
        // Bullets go before the definitions and events that their level points at. The global
        // event managers are cleared before m_events is released, so the globals never hold a dead
        // pointer.
        m_bullets.reset();
        m_defs.Reset();
        m_scripting.Reset();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
    }

    // Writes the definitions (wrapped in begin and end) to barrage_defs.lua in a scratch folder and
    // loads that file as the definition script.
    Barrage_Def_Manager& Load_Defs(const std::string& body)
    {
        const std::string path = m_folder / "barrage_defs.lua";
        {
            // The inner scope closes the stream, so buffered text is on disk before the file is
            // read back.
            std::ofstream out(path, std::ios::binary);
            out << "BARRAGE_DEF_begin()\n" << body << "\nBARRAGE_DEF_end()\n";
        }
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The script is stored under the id of the bare file name, without the scratch folder
        // path.
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Id("barrage_defs.lua"), static_cast<JQZ_ORVO::u32>(text.size()), text.c_str());
        // A second call keeps the same manager and runs Load on it again.
        if (!m_defs)
            m_defs = Barrage_Def_Manager::Create();
        m_bullet_level.barrage_defs = m_defs.Get();
        m_defs->Set_Level(&m_bullet_level);
        m_defs->Load();
        return *m_defs;
    }

    // A missing definition fails the test without ending it; the static empty definition keeps the
    // returned reference valid.
    const Barrage_Def& Def(const char* name, JQZ_ORVO::s32 variant = 0)
    {
        const Barrage_Def* def = m_defs->Get_Def(Id(name), variant);
        EXPECT_NE(def, nullptr) << name;
        static const Barrage_Def empty;
        return def != nullptr ? *def : empty;
    }

    // Built on first use, so whatever a test puts in m_bullet_level beforehand is there when
    // Set_Level runs.
    Bullet_Manager& Bullets()
    {
        if (!m_bullets) {
            m_bullets = std::make_unique<Bullet_Manager>();
            m_bullets->Set_Level(&m_bullet_level);
            m_bullet_level.bullets = m_bullets.get();
        }
        return *m_bullets;
    }

    // Starts a barrage of a definition pointing up from the origin.
    Barrage_Inst* Fire(const char* name, float direction = 0.0f, JQZ_ORVO::Vec2 at = {0.0f, 0.0f})
    {
        const JQZ_ORVO::u32 id = Bullets().Spawn_Barrage(at, direction, Id(name), 0, true, nullptr, 4);
        return Bullets().Find_Barrage(id);
    }

    // Events are dispatched before bullets update within each step. With the default dt, 60 steps
    // make one second.
    void Run(JQZ_ORVO::u32 steps, float dt = Step)
    {
        for (JQZ_ORVO::u32 i = 0; i < steps; ++i) {
            m_events->Dispatch(dt);
            Bullets().Update(dt);
        }
    }

    JQZ_ORVO::u32 Live_Bullets(const Barrage_Inst& barrage) const
    {
        JQZ_ORVO::u32 n = 0;
        for (JQZ_ORVO::u32 i = 0; i < barrage.Get_Bullet_Count(); ++i)
            n += barrage.Get_Bullet(i).m_data->Is_Alive() ? 1u : 0u;
        return n;
    }

    bool Logged(const std::string& part) const { return m_log->Contains(part); }

    // Declared first, so it is destroyed last and still captures what the other members log while
    // they go away.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                   JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    Testing::Scratch_Folder m_folder{"tessery_bullets_"};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    JQZ_ORVO::Owner_Ptr<Barrage_Def_Manager> m_defs;
    /// The level of the bullets: the definitions and the manager.
    Level_Services m_bullet_level;
    std::unique_ptr<Bullet_Manager> m_bullets;
};

} // namespace Bullet_Test
