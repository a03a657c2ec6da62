// Devices that report nothing: the library's answer where SDL offers no device.
#pragma once

#include "Input/Devices.h"

namespace JQZ_Pivrex_Sep_2002 {

/// Never held.
class Dummy_Button : public Button {
public:
    // The four answers describe one steady state: up, not down, and no change since the last step,
    // so code that waits for an edge simply never fires.
    bool Is_Down() override { return false; }
    bool Is_Up() override { return true; }
    bool Was_Pressed() override { return false; }
    bool Was_Released() override { return false; }
};

/// Always 0.
class Dummy_Axis : public Axis {
public:
    float Get_Value() override { return 0.0f; }
};

/// Always 0.
class Dummy_Trigger : public Trigger {
public:
    float Get_Value() override { return 0.0f; }
};

/// Position 0 between 1 and 0.
class Dummy_Bounded_Coordinate_Axis : public Bounded_Coordinate_Axis {
public:
    // The position equals extent B, so the axis rests at one end of its range. The extents differ
    // by 1, so scaling by their distance doesn't divide by zero.
    float Get_Position() override { return 0.0f; }
    float Get_Extent_A() override { return 1.0f; }
    float Get_Extent_B() override { return 0.0f; }
};

/// Never moves.
class Dummy_Unbounded_Coordinate_Axis : public Unbounded_Coordinate_Axis {
public:
    float Get_Delta() override { return 0.0f; }
};

/// No axes, triggers or buttons; any index gives a dummy part.
class Dummy_Controller : public Controller {
public:
    // The counts below are 0, yet the creators take an index without a range check, so a caller
    // with a fixed index needs no special case.
    JQZ_ORVO::Owner_Ptr<Axis> Create_Axis(JQZ_ORVO::s32) override;
    JQZ_ORVO::Owner_Ptr<Trigger> Create_Trigger(JQZ_ORVO::s32) override;
    JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32) override;
    // A loop from 0 up to any of these counts ends at once and creates no parts.
    JQZ_ORVO::s32 Get_Axis_Count() override { return 0; }
    JQZ_ORVO::s32 Get_Trigger_Count() override { return 0; }
    JQZ_ORVO::s32 Get_Button_Count() override { return 0; }
    // The value is dropped; no getter of this class reflects it.
    void Set_Controller_Value(JQZ_ORVO::u32) override {}
    bool Get_Controller_Flag_A() override { return true; }
    bool Get_Controller_Flag_B() override { return false; }
};

/// Dummy buttons and axes.
class Dummy_Mouse : public Mouse {
public:
    JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32) override;
    JQZ_ORVO::Owner_Ptr<Bounded_Coordinate_Axis> Create_Bounded_Axis(JQZ_ORVO::s32) override;
    JQZ_ORVO::Owner_Ptr<Unbounded_Coordinate_Axis> Create_Unbounded_Axis(JQZ_ORVO::s32) override;
    bool Get_Mouse_Flag() override { return false; }
};

/// No key is ever held; the queue is always empty.
class Dummy_Keyboard : public Keyboard {
public:
    JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32) override;
    bool Is_Down(JQZ_ORVO::s32) override { return false; }
    bool Is_Up(JQZ_ORVO::s32) override { return true; }
    bool Was_Pressed(JQZ_ORVO::s32) override { return false; }
    bool Was_Released(JQZ_ORVO::s32) override { return false; }
    // The same 48 comes back whatever key is asked for, so the result tells nothing about the key.
    JQZ_ORVO::s32 Get_Key_Byte(JQZ_ORVO::s32) override { return 48; }
    void Clear_Queue() override {}
    bool Is_Queue_Empty() override { return true; }
    bool Is_Queue_Full() override { return false; }
    // Unlike a pop from the SDL keyboard's empty queue, which leaves the caller's event untouched,
    // this one writes key -1 with pressed 1. Callers should test Is_Queue_Empty first or treat -1
    // as no key.
    void Pop_Event(Key_Event* out) override
    {
        // A null pointer is accepted and nothing is written.
        if (out)
            *out = {-1, 1};
    }
};

} // namespace JQZ_Pivrex_Sep_2002
