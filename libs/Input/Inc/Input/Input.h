// The process-wide input object that creates devices and is polled once per fixed step.
#pragma once

#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Input/Devices.h"

namespace JQZ_Pivrex_Sep_2002 {

/// Anything polled once per step.
class Pollable_Device {
public:
    virtual ~Pollable_Device() = default;
    /// Reads the device's new state.
    virtual void Poll() = 0;
};

/// The device factory; its one instance is published as Global_Singleton<Input>.
class Input : public Pollable_Device, public JQZ_ORVO::Global_Singleton<Input> {
public:
    /// A controller for index (the caller owns it; may be empty).
    virtual JQZ_ORVO::Owner_Ptr<Controller> Create_Controller(JQZ_ORVO::s32 index) = 0;
    /// A keyboard (the caller owns it).
    virtual JQZ_ORVO::Owner_Ptr<Keyboard> Create_Keyboard() = 0;
    /// A mouse (the caller owns it).
    virtual JQZ_ORVO::Owner_Ptr<Mouse> Create_Mouse() = 0;
};

/// The SDL flavour of the input object.
class Input_SDL : public Input {
public:
    /// Reserved; does nothing in this implementation.
    virtual void Reserved_A() = 0;
    /// Reserved; does nothing in this implementation.
    virtual void Reserved_B() = 0;
};

/// Makes the input object (an Input_SDL_Impl2: keyboard from SDL, dummy controllers and mouse).
void Create_Input(JQZ_ORVO::Owner_Ptr<Input>& out);

} // namespace JQZ_Pivrex_Sep_2002
