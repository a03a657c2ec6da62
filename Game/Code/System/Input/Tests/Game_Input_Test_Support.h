// Test support for the game's controllers: SDL headless with pads, a private working folder,
// captured log lines and SDL's keyboard state under the test's control.
#pragma once

#include "Platform_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Engine/Input_Settings.h"
#include "System/Command_Line_Options.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace game_test {

/// Log listener slot the tests use.
constexpr JQZ_ORVO::u32 Capture_Slot = 7;

/// Sets one key in SDL's keyboard state (SDL updates that array only from real devices).
inline void Set_Sdl_Key(SDL_Scancode code, bool down)
{
    const_cast<Uint8*>(SDL_GetKeyboardState(nullptr))[code] = down ? 1 : 0;
}

/// The platform layer, a private working folder, the pads and default settings.
class Game_Input_Fixture : public vzn::test::Platform_Fixture {
protected:
    void SetUp() override
    {
        Platform_Fixture::SetUp();
        m_work = m_temp / "work";
        std::filesystem::create_directories(m_work);
        m_old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_work);
        JQZ_Ombrelite_Jul_2007::Set_Input_Settings({});
        g_option_no_rumble = false;
        for (JQZ_ORVO::s32 pad = 0; pad < Pad_Count; ++pad)
            for (JQZ_ORVO::s32 motor = 0; motor < 2; ++motor)
                Set_Pad_Rumble(pad, motor, 0.0f);
        Init_Controllers();
    }

    void TearDown() override
    {
        Clear_Keys();
        Release_Player_Controls();
        Release_Controllers();
        std::filesystem::current_path(m_old_cwd);
        Platform_Fixture::TearDown();
    }

    static void Clear_Keys()
    {
        int count = 0;
        Uint8* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
        std::fill(keys, keys + count, Uint8(0));
    }

    /// One logic update after handing SDL's pending events to the layer.
    static void Step(float seconds = 1.0f / 60.0f)
    {
        Pump();
        Update_Controllers(seconds);
    }

    std::filesystem::path m_work;
    std::filesystem::path m_old_cwd;
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Capture_Slot};
};

} // namespace game_test
