// The dummy devices' creation operations.
#include "Input/Dummy_Devices.h"

namespace JQZ_Pivrex_Sep_2002 {

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;

// Each creation operation of the dummy controller, mouse and keyboard ignores its index and hands
// the caller a newly allocated dummy part to own. Two calls with the same index therefore give two
// objects.
Owner_Ptr<Axis> Dummy_Controller::Create_Axis(s32)
{
    return Owner_Ptr<Axis>(new Dummy_Axis);
}

Owner_Ptr<Trigger> Dummy_Controller::Create_Trigger(s32)
{
    return Owner_Ptr<Trigger>(new Dummy_Trigger);
}

Owner_Ptr<Button> Dummy_Controller::Create_Button(s32)
{
    return Owner_Ptr<Button>(new Dummy_Button);
}

Owner_Ptr<Button> Dummy_Mouse::Create_Button(s32)
{
    return Owner_Ptr<Button>(new Dummy_Button);
}

Owner_Ptr<Bounded_Coordinate_Axis> Dummy_Mouse::Create_Bounded_Axis(s32)
{
    return Owner_Ptr<Bounded_Coordinate_Axis>(new Dummy_Bounded_Coordinate_Axis);
}

Owner_Ptr<Unbounded_Coordinate_Axis> Dummy_Mouse::Create_Unbounded_Axis(s32)
{
    return Owner_Ptr<Unbounded_Coordinate_Axis>(new Dummy_Unbounded_Coordinate_Axis);
}

// The SDL keyboard returns an empty pointer here; this one returns a real object that can be
// called.
Owner_Ptr<Button> Dummy_Keyboard::Create_Button(s32)
{
    return Owner_Ptr<Button>(new Dummy_Button);
}

} // namespace JQZ_Pivrex_Sep_2002
