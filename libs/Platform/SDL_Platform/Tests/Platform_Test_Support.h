// Test support: SDL started headless with a private preference folder, and virtual game pads.
#pragma once

#include "SDL_Platform/SDL_Platform.h"

#include "Core/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vzn::test {

/// Lines the layer logged since the fixture started.
inline std::vector<std::string>& Logged_Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void Record_Log(const char* text)
{
    Logged_Lines().emplace_back(text);
}

/// True when some logged line contains text.
inline bool Logged(const std::string& text)
{
    for (const std::string& line : Logged_Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

/// Starts the layer with XDG_DATA_HOME in a fresh temporary folder; ends it afterwards.
class Platform_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_temp = Testing::Make_Scratch_Folder("tessery_input_");
        ASSERT_FALSE(m_temp.empty());
        std::filesystem::create_directories(m_temp / "data");
        setenv("XDG_DATA_HOME", (m_temp / "data").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Logged_Lines().clear();
        Init_Platform(&Record_Log);
    }

    void TearDown() override
    {
        Shutdown_Platform();
        Testing::Remove_Tree(m_temp);
    }

    /// Hands every pending SDL event to the layer.
    static void Pump()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Handle_Platform_Event(event);
    }

    std::filesystem::path m_temp;
};

/// Motor speeds a virtual pad was last asked for.
struct Rumble_Record {
    int calls = 0;
    Uint16 low = 0;
    Uint16 high = 0;
};

/// A virtual game pad with the standard buttons and axes; detached when destroyed.
class Virtual_Pad {
public:
    explicit Virtual_Pad(const char* name = "Tessery Test Pad", Rumble_Record* rumble = nullptr)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        desc.userdata = rumble;
        if (rumble)
            desc.Rumble = [](void* userdata, Uint16 low, Uint16 high) {
                auto* record = static_cast<Rumble_Record*>(userdata);
                ++record->calls;
                record->low = low;
                record->high = high;
                return 0;
            };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        EXPECT_NE(m_joystick, nullptr) << SDL_GetError();
        m_instance = SDL_JoystickInstanceID(m_joystick);
        // Triggers at rest (a virtual trigger's axis rests at 0, which SDL reads as half pulled).
        SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }

    ~Virtual_Pad() { Detach(); }

    Virtual_Pad(const Virtual_Pad&) = delete;
    Virtual_Pad& operator=(const Virtual_Pad&) = delete;

    /// Pulls the pad out (SDL then announces its removal).
    void Detach()
    {
        if (!m_joystick)
            return;
        const int index = Device_Index();
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }

    /// Presses (1) or releases (0) an SDL game-controller button; events follow at the next pump.
    void Set_Button(SDL_GameControllerButton button, Uint8 state)
    {
        SDL_JoystickSetVirtualButton(m_joystick, button, state);
        SDL_JoystickUpdate();
    }

    /// Moves an SDL game-controller axis.
    void Set_Axis(SDL_GameControllerAxis axis, Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, axis, value);
        SDL_JoystickUpdate();
    }

    /// SDL's current device index of the pad, -1 once detached.
    int Device_Index() const
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_instance)
                return i;
        return -1;
    }

    SDL_JoystickID Instance_Id() const { return m_instance; }

private:
    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_instance = -1;
};

/// The slot that holds the joystick with instance id, -1 when none.
inline int Slot_Of(SDL_JoystickID instance)
{
    for (int slot = 0; slot < Controller_Slot_Count; ++slot)
        if (Get_Controller_Instance_Id(slot) == instance)
            return slot;
    return -1;
}

} // namespace vzn::test
