// Controller slots through SDL virtual joysticks: plug, unplug, buttons, axes and rumble.
#include "Platform_Test_Support.h"

#include "SDL_Platform/Platform_Library.h"

#include <cstring>

namespace vzn::test {
namespace {

using Controllers = Platform_Fixture;

// Drives the controller slots with virtual joysticks and checks what the layer's getters, log and
// rumble calls then report. The usual path is to change a pad, call Pump so that the change is
// handled, then call Poll_Controllers, after which buttons and axes can be read. Slot_Of finds a
// pad by its instance id, which stays the same while device indexes shift. The last two tests need
// no pad: they check the rumble effect and the mapping text directly.
TEST_F(Controllers, PluggedPadTakesTheSlotOfItsDeviceIndexAndReadsButtons)
{
    Virtual_Pad pad;
    Pump();
    ASSERT_EQ(Slot_Of(pad.Instance_Id()), 0);
    EXPECT_TRUE(Is_Controller_Attached(0));
    EXPECT_TRUE(Is_Controller_Attached(-1));
    EXPECT_FALSE(Is_Controller_Attached(1));
    // Slot 4 is one past the last slot; it must answer false.
    EXPECT_FALSE(Is_Controller_Attached(4));
    EXPECT_TRUE(Logged("Device Plugged In [0]"));
    EXPECT_TRUE(Logged("Input created joystick device"));
    EXPECT_TRUE(Logged("Haptic for joystick not detected."));

    pad.Set_Button(SDL_CONTROLLER_BUTTON_A, 1);
    Pump();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, 0), 0) << "applied only by the poll";
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, 0), 1);
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, -1), 1);
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, 1), 0);
    // A slot or button out of range reads as 0, even while a real button is down.
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, 7), 0);
    EXPECT_EQ(Get_Controller_Button(99, 0), 0);

    pad.Set_Button(SDL_CONTROLLER_BUTTON_A, 0);
    Pump();
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, 0), 0);
}

TEST_F(Controllers, AxesAreReadByThePollAndClampedWhenSummed)
{
    // The pads take slots 0 and 1, so slot -1 has two values to add.
    Virtual_Pad first;
    Virtual_Pad second;
    Pump();
    first.Set_Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    second.Set_Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    first.Set_Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Pump();
    EXPECT_EQ(Get_Controller_Axis(SDL_CONTROLLER_AXIS_LEFTX, 0), 0) << "read only by the poll";
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Axis(SDL_CONTROLLER_AXIS_LEFTX, 0), 30000);
    // 30000 + 30000 = 60000, held to 32767.
    EXPECT_EQ(Get_Controller_Axis(SDL_CONTROLLER_AXIS_LEFTX, -1), 32767);
    // A single slot is clamped too: -32768 becomes -32767, so the range is the same both ways.
    EXPECT_EQ(Get_Controller_Axis(SDL_CONTROLLER_AXIS_LEFTY, 0), -32767);
    EXPECT_EQ(Get_Controller_Axis(SDL_CONTROLLER_AXIS_LEFTX, 4), 0);
}

TEST_F(Controllers, UnpluggingEmptiesOnlyThatSlotAndKeepsItsLastValues)
{
    Virtual_Pad first;
    Virtual_Pad second;
    Pump();
    ASSERT_EQ(Slot_Of(first.Instance_Id()), 0);
    ASSERT_EQ(Slot_Of(second.Instance_Id()), 1);
    first.Set_Button(SDL_CONTROLLER_BUTTON_B, 1);
    first.Set_Axis(SDL_CONTROLLER_AXIS_RIGHTX, 12345);
    Pump();
    Poll_Controllers();

    first.Detach();
    Pump();
    EXPECT_FALSE(Is_Controller_Attached(0));
    EXPECT_TRUE(Is_Controller_Attached(1));
    EXPECT_EQ(Slot_Of(second.Instance_Id()), 1);
    // This poll must pass over the empty slot: the last button and axis values stay readable after
    // the unplug.
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_B, 0), 1);
    EXPECT_EQ(Get_Controller_Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0), 12345);
    EXPECT_TRUE(Logged("Device Unplugged"));

    // A reset, unlike an unplug, clears the kept values.
    Reset_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_B, 0), 0);
    EXPECT_EQ(Slot_Of(second.Instance_Id()), 1) << "a reset keeps the pads that are open";
}

TEST_F(Controllers, PadPluggedWhileItsIndexSlotIsHeldTakesAFreeSlot)
{
    Virtual_Pad first;
    Virtual_Pad second;
    Pump();
    // Frees slot 0 while the second pad keeps slot 1.
    first.Detach();
    Pump();
    // SDL now numbers the second pad 0, so the next pad arrives as device index 1 while the
    // second pad still holds slot 1.
    Virtual_Pad third;
    // The case depends on this numbering; with another index the slots below would prove nothing.
    ASSERT_EQ(third.Device_Index(), 1);
    Pump();
    EXPECT_EQ(Slot_Of(second.Instance_Id()), 1);
    EXPECT_EQ(Slot_Of(third.Instance_Id()), 0);

    // The third pad has device index 1 but slot 0, so the press lands rightly only if it is
    // matched by instance id and not by index.
    third.Set_Button(SDL_CONTROLLER_BUTTON_Y, 1);
    Pump();
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_Y, 0), 1);
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_Y, 1), 0);
}

TEST_F(Controllers, FifthPadGetsNoSlot)
{
    Virtual_Pad pads[5];
    Pump();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Slot_Of(pads[i].Instance_Id()), i);
    // With the four slots held, the fifth pad is still announced in the log, under its device
    // index 4, but gets no slot.
    EXPECT_EQ(Slot_Of(pads[4].Instance_Id()), -1);
    EXPECT_TRUE(Logged("Device Plugged In [4]"));
}

TEST_F(Controllers, PadsPresentAtStartAreOpenedOnceByResetAndTheirAnnouncements)
{
    Virtual_Pad first;
    Virtual_Pad second;
    // No Pump has run yet, so the reset itself must find and open the pads.
    Reset_Controllers();
    EXPECT_EQ(Slot_Of(first.Instance_Id()), 0);
    EXPECT_EQ(Slot_Of(second.Instance_Id()), 1);
    Pump(); // SDL's added events for the same pads
    EXPECT_EQ(Slot_Of(first.Instance_Id()), 0);
    EXPECT_EQ(Slot_Of(second.Instance_Id()), 1);
    // An empty slot 2 shows that the late announcements did not open a pad a second time.
    EXPECT_EQ(Get_Controller_Instance_Id(2), -1);
}

TEST_F(Controllers, ButtonEventsOfAnUnpluggedPadAreDropped)
{
    Virtual_Pad pad;
    Pump();
    // Kept before the pad goes; the event names its pad by this id.
    const SDL_JoystickID id = pad.Instance_Id();
    SDL_Event press;
    SDL_zero(press);
    press.type = SDL_CONTROLLERBUTTONDOWN;
    press.cbutton.which = id;
    press.cbutton.button = SDL_CONTROLLER_BUTTON_X;
    press.cbutton.state = SDL_PRESSED;
    // Handed over directly, so that the press is already pending when the pad is detached; the
    // poll then finds no slot for its id.
    Handle_Platform_Event(press);
    pad.Detach();
    Pump();
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_X, 0), 0);
}

TEST_F(Controllers, ButtonNumbersPastTheKeptButtonsAreIgnored)
{
    Virtual_Pad pad;
    Pump();
    SDL_Event press;
    SDL_zero(press);
    press.type = SDL_CONTROLLERBUTTONDOWN;
    press.cbutton.which = pad.Instance_Id();
    // Slots keep buttons 0 to 15.
    press.cbutton.button = 200;
    press.cbutton.state = SDL_PRESSED;
    Handle_Platform_Event(press);
    Poll_Controllers(); // must not write past the slot's buttons (the sanitizer watches)
    // Checking the whole range also catches a number wrapped into it: 200 modulo 16 would press
    // button 8.
    for (int b = 0; b < Controller_Button_Count; ++b)
        EXPECT_EQ(Get_Controller_Button(b, 0), 0);
}

TEST_F(Controllers, ControllerRumbleReachesThePadThroughThePadLibraryTable)
{
    // Declared before the pad that is given its address, so it is destroyed after the pad.
    Rumble_Record record;
    Virtual_Pad pad("Rumbling Pad", &record);
    Pump();
    Platform_Library* library = Load_Platform_Library("XInput1_4.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Find_Platform_Function(library, "XInputGetState"), nullptr);
    // The table returns an untyped pointer, so this cast must name the exact signature of the
    // function behind it.
    auto set_state = reinterpret_cast<XInput_Set_State_Function>(
        Find_Platform_Function(library, "XInputSetState"));
    ASSERT_NE(set_state, nullptr);

    XINPUT_VIBRATION vibration = {40000, 1000};
    EXPECT_EQ(set_state(0, &vibration), ERROR_SUCCESS);
    EXPECT_EQ(record.calls, 1);
    // The left motor speed arrives as the low-frequency value, the right one as the high-frequency
    // value.
    EXPECT_EQ(record.low, 40000);
    EXPECT_EQ(record.high, 1000);
    // An empty slot and a pad number beyond the slots give the same error.
    EXPECT_EQ(set_state(1, &vibration), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(set_state(9, &vibration), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Load_Platform_Library("dbghelp.dll"), nullptr);
    EXPECT_EQ(Load_Platform_Library("XInput1_3.dll") != nullptr, true);
}

TEST_F(Controllers, PadWithoutRumbleSupportIsRefusedByControllerRumble)
{
    Virtual_Pad pad; // no rumble callback
    Rumble_Record record;
    Virtual_Pad rumbling("Rumbling Pad", &record);
    Pump();
    ASSERT_EQ(Slot_Of(pad.Instance_Id()), 0);
    ASSERT_EQ(Slot_Of(rumbling.Instance_Id()), 1);
    EXPECT_FALSE(Set_Controller_Rumble(100, 100, 0));
    // The refusal for slot 0 must not reach the rumbling pad next to it.
    EXPECT_EQ(record.calls, 0);

    // Neither pad has a haptic device: the haptic rumble reaches no motor, on any slot.
    EXPECT_FALSE(Logged("Input detects expected haptic support."));
    // Covers the all-slots value, both held slots and one out of range.
    for (int slot : {-1, 0, 1, 4})
        Set_Rumble(100, 100, slot);
    EXPECT_EQ(record.calls, 0);
    // Shows that the record does count calls, so the zeros above mean that no rumble arrived.
    EXPECT_TRUE(Set_Controller_Rumble(300, 200, 1));
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.low, 300);
}

TEST_F(Controllers, JoystickSdlDoesNotKnowGetsTheDefaultMappingUnderACleanedName)
{
    // A plain joystick (with USB-style ids, as real pads have) that SDL has no mapping for,
    // whose name would break the mapping's fields if it went in as it is.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    // Six axes, eleven buttons and one hat are just what the default mapping names: a0 to a5, b0
    // to b10 and h0.
    desc.naxes = 6;
    desc.nbuttons = 11;
    desc.nhats = 1;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Odd, a:b9\nPad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // If SDL knew this joystick, the default mapping would not be tried.
    ASSERT_FALSE(SDL_IsGameController(index));
    // The test's own handle drives the raw inputs. SDL counts opens, so closing it later does not
    // take the joystick from the slot.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);

    Pump();
    EXPECT_TRUE(Logged("Found a joystick without a game controller mapping, attempting to create one..."));
    ASSERT_EQ(Slot_Of(instance), 0);
    EXPECT_TRUE(Logged("Input created joystick device"));
    EXPECT_TRUE(Logged(",Odd  a:b9 Pad,a:b0,b:b1,back:b6,")) << "the name's comma and line feed are gone";

    // Raw button 0 is A, raw button 2 is X and the hat's down is the D-pad's down.
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    SDL_JoystickSetVirtualButton(joystick, 2, 1);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_DOWN);
    // SDL takes up the values set on a virtual joystick at its next update, which then raises the
    // events that Pump handles.
    SDL_JoystickUpdate();
    Pump();
    Poll_Controllers();
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_A, 0), 1);
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_X, 0), 1);
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0), 1);
    // Raw button 1 was not pressed, so B stays 0; a mapping shifted by one would show here.
    EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_B, 0), 0);

    SDL_JoystickClose(joystick);
    // The index from the attach still fits, as no other device came or went meanwhile.
    SDL_JoystickDetachVirtual(index);
    Pump();
    EXPECT_EQ(Slot_Of(instance), -1);
}

TEST(Rumble_Effect, FollowsTheDeviceCapabilities)
{
    struct Case {
        unsigned int capabilities;
        Uint16 large, small;
        Uint16 type;
        int magnitude_or_large;
    };
    // Left-right wins when both effects are supported. The sine magnitudes are a quarter of the
    // sum: (40000 + 20000) / 4 = 15000, and 131070 / 4 cuts to 32767, the most that SDL's signed
    // 16-bit field holds. With neither effect the type is 0.
    const Case cases[] = {
        {SDL_HAPTIC_LEFTRIGHT | SDL_HAPTIC_SINE, 40000, 20000, SDL_HAPTIC_LEFTRIGHT, 40000},
        {SDL_HAPTIC_SINE, 40000, 20000, SDL_HAPTIC_SINE, 15000},
        {SDL_HAPTIC_SINE, 65535, 65535, SDL_HAPTIC_SINE, 32767},
        {SDL_HAPTIC_CONSTANT, 40000, 20000, 0, 0},
    };
    for (const Case& c : cases) {
        const SDL_HapticEffect effect = Make_Rumble_Effect(c.capabilities, c.large, c.small);
        EXPECT_EQ(effect.type, c.type);
        // The effect is a union, so only the member that its type names may be read.
        if (c.type == SDL_HAPTIC_LEFTRIGHT) {
            EXPECT_EQ(effect.leftright.large_magnitude, c.large);
            EXPECT_EQ(effect.leftright.small_magnitude, c.small);
            EXPECT_EQ(effect.leftright.length, SDL_HAPTIC_INFINITY);
        } else if (c.type == SDL_HAPTIC_SINE) {
            EXPECT_EQ(effect.periodic.magnitude, c.magnitude_or_large);
            EXPECT_EQ(effect.periodic.period, 100);
            EXPECT_EQ(effect.periodic.length, SDL_HAPTIC_INFINITY);
        }
    }
}

TEST(Default_Mapping, KeepsThePadNameFromBreakingTheMappingFields)
{
    char mapping[1024];
    ASSERT_TRUE(Build_Default_Mapping(mapping, sizeof(mapping), "0300abcd", "Pad, a:b9\nx"));
    // The comma and the line feed each become a space while the colon stays; 31 characters reach
    // past the name into the first two mapping fields.
    EXPECT_EQ(std::strncmp(mapping, "0300abcd,Pad  a:b9 x,a:b0,b:b1,", 31), 0) << mapping;
    // A null name leaves an empty field between two commas, so the fields keep their places.
    ASSERT_TRUE(Build_Default_Mapping(mapping, sizeof(mapping), "0300abcd", nullptr));
    EXPECT_EQ(std::strncmp(mapping, "0300abcd,,a:b0", 14), 0);

    // 2000 characters can't fit in 1024 bytes: the name is shortened, not the mapping after it.
    const std::string long_name(2000, 'n');
    ASSERT_TRUE(Build_Default_Mapping(mapping, sizeof(mapping), "g", long_name.c_str()))
        << "names are cut to fit";
    char tiny[16];
    // 16 bytes can't hold the fixed mapping, so cutting the name does not help and the call fails.
    EXPECT_FALSE(Build_Default_Mapping(tiny, sizeof(tiny), "0300abcd", "Pad"));
}

} // namespace
} // namespace vzn::test
