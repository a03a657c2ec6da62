// The input library's device interfaces: keyboard, mouse, controller and their parts.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"

namespace JQZ_Pivrex_Sep_2002 {

/// A digital control.
class Button {
public:
    virtual ~Button() = default;
    /// True while held.
    virtual bool Is_Down() = 0;
    /// True while not held.
    virtual bool Is_Up() = 0;
    /// True on the poll that found it newly held.
    virtual bool Was_Pressed() = 0;
    /// True on the poll that found it newly let go.
    virtual bool Was_Released() = 0;
};

/// A two-sided analogue control.
class Axis {
public:
    virtual ~Axis() = default;
    /// -1 to 1.
    virtual float Get_Value() = 0;
};

/// A one-sided analogue control.
class Trigger {
public:
    virtual ~Trigger() = default;
    /// 0 to 1.
    virtual float Get_Value() = 0;
};

/// A pointer coordinate inside bounds.
class Bounded_Coordinate_Axis {
public:
    virtual ~Bounded_Coordinate_Axis() = default;
    /// The coordinate.
    virtual float Get_Position() = 0;
    /// One bound.
    virtual float Get_Extent_A() = 0;
    /// The other bound.
    virtual float Get_Extent_B() = 0;
};

/// A pointer movement without bounds.
class Unbounded_Coordinate_Axis {
public:
    virtual ~Unbounded_Coordinate_Axis() = default;
    /// Movement since the last poll.
    virtual float Get_Delta() = 0;
};

/// One queued key event.
struct Key_Event {
    /// Key code (Key_Codes.h), -1 for none.
    JQZ_ORVO::s32 key;
    /// 1 pressed, 0 released.
    JQZ_ORVO::s32 pressed;
};

/// A keyboard, addressed by the library's key codes (0 to 95).
class Keyboard {
public:
    virtual ~Keyboard() = default;
    /// A button object for key (may be empty).
    virtual JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32 key) = 0;
    /// True while key is held.
    virtual bool Is_Down(JQZ_ORVO::s32 key) = 0;
    /// True while key is not held.
    virtual bool Is_Up(JQZ_ORVO::s32 key) = 0;
    /// True when the last poll found key newly held.
    virtual bool Was_Pressed(JQZ_ORVO::s32 key) = 0;
    /// True when the last poll found key newly let go.
    virtual bool Was_Released(JQZ_ORVO::s32 key) = 0;
    /// A byte for key (no use settles its meaning).
    virtual JQZ_ORVO::s32 Get_Key_Byte(JQZ_ORVO::s32 key) = 0;
    /// Empties the event queue.
    virtual void Clear_Queue() = 0;
    /// True when no event is queued.
    virtual bool Is_Queue_Empty() = 0;
    /// True when the queue takes no more events.
    virtual bool Is_Queue_Full() = 0;
    /// Moves the oldest event to out; nothing is written when the queue is empty.
    virtual void Pop_Event(Key_Event* out) = 0;
};

/// A mouse.
class Mouse {
public:
    virtual ~Mouse() = default;
    /// A button object for button index.
    virtual JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32 index) = 0;
    /// A bounded coordinate axis for index.
    virtual JQZ_ORVO::Owner_Ptr<Bounded_Coordinate_Axis> Create_Bounded_Axis(JQZ_ORVO::s32 index) = 0;
    /// An unbounded coordinate axis for index.
    virtual JQZ_ORVO::Owner_Ptr<Unbounded_Coordinate_Axis> Create_Unbounded_Axis(JQZ_ORVO::s32 index) = 0;
    /// A flag (no use settles its meaning).
    virtual bool Get_Mouse_Flag() = 0;
};

/// A game controller as the library offers it.
class Controller {
public:
    virtual ~Controller() = default;
    /// An axis object for axis index.
    virtual JQZ_ORVO::Owner_Ptr<Axis> Create_Axis(JQZ_ORVO::s32 index) = 0;
    /// A trigger object for trigger index.
    virtual JQZ_ORVO::Owner_Ptr<Trigger> Create_Trigger(JQZ_ORVO::s32 index) = 0;
    /// A button object for button index.
    virtual JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32 index) = 0;
    /// Number of axes.
    virtual JQZ_ORVO::s32 Get_Axis_Count() = 0;
    /// Number of triggers.
    virtual JQZ_ORVO::s32 Get_Trigger_Count() = 0;
    /// Number of buttons.
    virtual JQZ_ORVO::s32 Get_Button_Count() = 0;
    /// Takes a value (no use settles its meaning).
    virtual void Set_Controller_Value(JQZ_ORVO::u32 value) = 0;
    /// A flag (no use settles its meaning).
    virtual bool Get_Controller_Flag_A() = 0;
    /// A flag (no use settles its meaning).
    virtual bool Get_Controller_Flag_B() = 0;
};

} // namespace JQZ_Pivrex_Sep_2002
