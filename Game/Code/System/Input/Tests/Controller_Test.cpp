// Game controllers: state rules, mapping, dead zones, SDL pads with hot-plug, keyboard on pad 0,
// input blocking, focus and pad rumble.
#include "Game_Input_Test_Support.h"

#include <cmath>
#include <fstream>

namespace game_test {
namespace {

using JQZ_ORVO::Ref_Ptr;
using vzn::test::Rumble_Record;
using vzn::test::Virtual_Pad;

// Exercises controllers at three depths: buffered, mapped and null ones fed by hand through
// Set_State, the dead zone arithmetic called directly, and the pads behind Get_Pad_Controller
// driven by virtual SDL pads and SDL's key array. Pressed and released compare the last two
// states, so the number of updates between a change and a check matters. In the fixture tests a
// pad or key change reaches the controllers through Step, which pumps SDL's events and then
// updates them; rumble runs the other way and reaches the device without a Step. State_With builds
// a state in which one value is set and the rest are zero.
Controller_State State_With(JQZ_ORVO::u32 index, float value)
{
    Controller_State state = {};
    state.values[index] = value;
    return state;
}

TEST(State_Controller, DownPressedAndReleasedFollowTheHalfwayRule)
{
    struct Case {
        float previous, current;
        bool down, pressed, released;
    };
    // A press needs a previous value below 0.5 and a current one above it, so 0.5 to 1.0 is down
    // without ever having been pressed. A release needs a previous value that was down: 0.6 to 0.4
    // crosses the line, while 0.5 to 0.0 does not because 0.5 was not down.
    const Case cases[] = {
        {0.0f, 0.5f, false, false, false}, // exactly 0.5 is not down
        {0.5f, 1.0f, true, false, false},  // previous 0.5 is not below 0.5
        {0.0f, 1.0f, true, true, false},   {1.0f, 1.0f, true, false, false},
        {1.0f, 0.0f, false, false, true},  {0.5f, 0.0f, false, false, false},
        {0.6f, 0.4f, false, false, true},
    };
    for (const Case& c : cases) {
        // A fresh controller for each row keeps the history of the row before out of the
        // comparison. The two Set_State calls then supply exactly the previous and the current
        // state.
        Ref_Ptr<Game_Controller> controller;
        Create_Buffered_Controller(controller);
        controller->Set_State(State_With(Pad_A, c.previous));
        controller->Set_State(State_With(Pad_A, c.current));
        EXPECT_EQ(controller->Is_Down(Pad_A), c.down) << c.previous << " -> " << c.current;
        EXPECT_EQ(controller->Was_Pressed(Pad_A), c.pressed) << c.previous << " -> " << c.current;
        EXPECT_EQ(controller->Was_Released(Pad_A), c.released) << c.previous << " -> " << c.current;
        // Pad_A is the one non-zero value, so a press of any button has to agree with its own
        // press.
        EXPECT_EQ(controller->Any_Button_Pressed(), c.pressed);
        EXPECT_FLOAT_EQ(controller->Get_Value(Pad_A), c.current);
    }
}

TEST(State_Controller, IndicesOutsideTheStateReadAsNothing)
{
    Ref_Ptr<Game_Controller> controller;
    Create_Buffered_Controller(controller);
    controller->Set_State(State_With(Pad_A, 1.0f));
    // 0xFFFFFFFF is the largest 32-bit index; a bounds check that added one before comparing would
    // wrap to 0 and let it through.
    for (JQZ_ORVO::u32 i : {20u, 21u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(controller->Is_Down(i));
        EXPECT_FALSE(controller->Was_Pressed(i));
        EXPECT_FALSE(controller->Was_Released(i));
        EXPECT_EQ(controller->Get_Value(i), 0.0f);
    }
    // Zeroed first, so the 1.0 found below must have been written by Get_State. It also shows that
    // the queries with bad indices left the stored state alone.
    Controller_State out = {};
    controller->Get_State(&out);
    EXPECT_EQ(out.values[Pad_A], 1.0f);
}

TEST(Mapped_Controller, ReadsTheDeviceValueTheTableNames)
{
    Ref_Ptr<Game_Controller> device;
    Create_Buffered_Controller(device);
    Control_Mapping_Table table = {};
    table.action_count = 4;
    // A slot left at zero would name pad value 0, which is a real value, so unused slots need the
    // explicit unbound mark.
    for (JQZ_ORVO::u32& index : table.index)
        index = Unbound_Action;
    table.index[0] = Pad_A;
    table.index[1] = Pad_Left_X;
    table.index[2] = 57; // a damaged table entry
    Ref_Ptr<Game_Controller> mapped;
    Create_Mapped_Controller(mapped, device.Get(), table);

    Controller_State state = {};
    state.values[Pad_A] = 1.0f;
    state.values[Pad_Left_X] = -0.75f;
    // This is the first state set on a new device, so whatever is down has also just been pressed.
    // That is why the loop below checks Is_Down and Was_Pressed against the same column.
    device->Set_State(state);

    struct Case {
        JQZ_ORVO::u32 action;
        bool down;
        float value;
    };
    // Action 1 carries the stick's -0.75 through unchanged, yet is not down because the value is
    // not above 0.5. Action 2 names index 57 and action 3 is unbound; both read 0. Actions 127,
    // 128 and 5000 lie beyond action_count, which is 4.
    const Case cases[] = {{0, true, 1.0f}, {1, false, -0.75f}, {2, false, 0.0f}, {3, false, 0.0f},
                          {127, false, 0.0f}, {128, false, 0.0f}, {5000, false, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(mapped->Is_Down(c.action), c.down) << c.action;
        EXPECT_EQ(mapped->Was_Pressed(c.action), c.down) << c.action;
        EXPECT_FLOAT_EQ(mapped->Get_Value(c.action), c.value) << c.action;
    }
    EXPECT_TRUE(mapped->Any_Button_Pressed());
    Controller_State raw = {};
    mapped->Get_State(&raw);
    EXPECT_EQ(raw.values[Pad_Left_X], -0.75f) << "the device's unmapped state";
}

TEST(Null_Controller, ReportsNothingAndIsAlwaysThere)
{
    Ref_Ptr<Game_Controller> controller;
    Create_Null_Controller(controller);
    EXPECT_FALSE(controller->Is_Down(Pad_A));
    EXPECT_EQ(controller->Get_Value(Pad_Left_X), 0.0f);
    // It claims to be connected and responding although it has no device, so these two calls
    // cannot tell it from a working pad.
    EXPECT_TRUE(controller->Is_Connected());
    EXPECT_TRUE(controller->Is_Responding());
    EXPECT_FALSE(controller->Any_Button_Pressed());
}

TEST(Dead_Zone, ScalesTheStickBetweenTheZoneAndTheEdge)
{
    struct Case {
        float x, y, size, out_x, out_y;
    };
    // Results follow (length - size) / (1 - size) with the direction kept: 0.6 with size 0.2 gives
    // 0.4 / 0.8 = 0.5, and -0.6 gives -0.5. With size 1 the divisor is zero, so two rows pin that
    // case: 0.99 gives 0 and the very edge gives 1. Size 0 leaves 0.3, 0.4 as it is.
    const Case cases[] = {
        {0.1f, 0.1f, 0.2f, 0.0f, 0.0f},    {0.6f, 0.0f, 0.2f, 0.5f, 0.0f},
        {1.0f, 0.0f, 0.2f, 1.0f, 0.0f},    {0.0f, -0.6f, 0.2f, 0.0f, -0.5f},
        {0.0f, 0.0f, 0.2f, 0.0f, 0.0f},    {1e-8f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.99f, 0.0f, 1.0f, 0.0f, 0.0f},   {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {0.3f, 0.4f, 0.0f, 0.3f, 0.4f},
    };
    for (const Case& c : cases) {
        // Apply_Dead_Zone changes its arguments in place, so it works on copies and the row keeps
        // the input for the failure message.
        float x = c.x, y = c.y;
        Apply_Dead_Zone(x, y, c.size);
        EXPECT_NEAR(x, c.out_x, 1e-5f) << c.x << "," << c.y << " size " << c.size;
        EXPECT_NEAR(y, c.out_y, 1e-5f) << c.x << "," << c.y << " size " << c.size;
    }
}

using Pads = Game_Input_Fixture;

TEST_F(Pads, SdlPadButtonsSticksAndTriggersReachThePadState)
{
    Virtual_Pad pad;
    // The virtual pad exists in SDL from here on, but pad 0 takes it over when the events are
    // pumped and the controllers updated.
    Step();
    Game_Controller* controller = Get_Pad_Controller(0);
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->Is_Connected());
    EXPECT_TRUE(controller->Is_Responding());
    EXPECT_FALSE(Get_Pad_Controller(1)->Is_Connected());

    struct Button_Case {
        SDL_GameControllerButton sdl;
        JQZ_ORVO::u32 value;
    };
    const Button_Case buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Pad_Dpad_Up},         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Pad_Dpad_Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Pad_Dpad_Left},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Pad_Dpad_Right},
        {SDL_CONTROLLER_BUTTON_START, Pad_Start},             {SDL_CONTROLLER_BUTTON_BACK, Pad_Back},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, Pad_Left_Thumb},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Pad_Right_Thumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Pad_Left_Shoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Pad_Right_Shoulder},
        {SDL_CONTROLLER_BUTTON_A, Pad_A}, {SDL_CONTROLLER_BUTTON_B, Pad_B},
        {SDL_CONTROLLER_BUTTON_X, Pad_X}, {SDL_CONTROLLER_BUTTON_Y, Pad_Y},
    };
    for (const Button_Case& b : buttons) {
        pad.Set_Button(b.sdl, 1);
        Step();
        // Going through the whole button range catches a press that also shows up under a second
        // value, and two table entries that have been swapped.
        for (JQZ_ORVO::u32 i = 0; i < Controller_Button_Count; ++i)
            EXPECT_EQ(controller->Is_Down(i), i == b.value) << "SDL button " << b.sdl << ", value " << i;
        EXPECT_TRUE(controller->Was_Pressed(b.value));
        // The button must be up again before the next row, because the loop above expects exactly
        // one button to be down.
        pad.Set_Button(b.sdl, 0);
        Step();
        EXPECT_TRUE(controller->Was_Released(b.value));
    }

    struct Axis_Case {
        SDL_GameControllerAxis sdl;
        Sint16 raw;
        JQZ_ORVO::u32 value;
        float expected;
    };
    // SDL counts a stick pushed down as positive and the pad state counts up as positive, so both
    // vertical axes change sign and the horizontal ones do not. The 3000 in the last row is 3000 /
    // 32767, about 0.09 of the range, and reads as 0.
    const Axis_Case axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, Pad_Left_Y, 1.0f},   // pushed fully up
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, Pad_Left_Y, -1.0f},   // fully down
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, Pad_Left_X, 1.0f},
        {SDL_CONTROLLER_AXIS_RIGHTX, -32768, Pad_Right_X, -1.0f},
        {SDL_CONTROLLER_AXIS_RIGHTY, -32768, Pad_Right_Y, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, Pad_Left_Trigger, 1.0f},
        // SDL spreads a virtual trigger's full range over 0 to 32767: 0 is half pulled.
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, Pad_Right_Trigger, 16384.0f / 32767.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 3000, Pad_Left_X, 0.0f}, // inside the dead zone
    };
    for (const Axis_Case& a : axes) {
        pad.Set_Axis(a.sdl, a.raw);
        Step();
        EXPECT_NEAR(controller->Get_Value(a.value), a.expected, 1e-4f) << "SDL axis " << a.sdl << " at " << a.raw;
        // Returns the axis to rest so that it cannot disturb the next row. A virtual trigger rests
        // at -32768, since 0 means half pulled, while a stick rests at 0. The choice by number
        // relies on the trigger values coming after the stick values.
        pad.Set_Axis(a.sdl, a.value >= Pad_Left_Trigger ? -32768 : 0);
    }
}

TEST_F(Pads, PadsPluggedAndPulledMidGameLeaveTheOthersAlone)
{
    Virtual_Pad first;
    Step();
    first.Set_Button(SDL_CONTROLLER_BUTTON_A, 1);
    Step();
    {
        // The block's end destroys this pad while B is still held, which makes the unplugging that
        // the Step after it reports.
        Virtual_Pad second;
        Step();
        EXPECT_TRUE(Get_Pad_Controller(1)->Is_Connected());
        EXPECT_TRUE(Get_Pad_Controller(0)->Is_Down(Pad_A));
        second.Set_Button(SDL_CONTROLLER_BUTTON_B, 1);
        Step();
        EXPECT_TRUE(Get_Pad_Controller(1)->Is_Down(Pad_B));
        EXPECT_FALSE(Get_Pad_Controller(0)->Is_Down(Pad_B));
    }
    Step();
    EXPECT_FALSE(Get_Pad_Controller(1)->Is_Connected());
    // Losing the device does not clear the state, so code that reads buttons without asking
    // Is_Connected still sees B held.
    EXPECT_TRUE(Get_Pad_Controller(1)->Is_Down(Pad_B)) << "a pad without device keeps its last buttons";
    EXPECT_TRUE(Get_Pad_Controller(0)->Is_Connected());
    EXPECT_TRUE(Get_Pad_Controller(0)->Is_Down(Pad_A));
    // A has been held on pad 0 through several updates. A new press here would mean that its state
    // was reset when the other pad came or went.
    EXPECT_FALSE(Get_Pad_Controller(0)->Was_Pressed(Pad_A));
}

TEST_F(Pads, BlockedInputReadsZeroAndReleasesHeldButtons)
{
    Virtual_Pad pad;
    Step(); // plugged in first: SDL reports buttons of open controllers only
    pad.Set_Button(SDL_CONTROLLER_BUTTON_X, 1);
    Step();
    Game_Controller* controller = Get_Pad_Controller(0);
    ASSERT_TRUE(controller->Is_Down(Pad_X));
    // Three updates of 1/60 s make 0.05 s, so the loop stays well inside the half second.
    controller->Block_Input(0.5f);
    for (int update = 0; update < 3; ++update) {
        Step();
        EXPECT_FALSE(controller->Is_Down(Pad_X));
        // Blocking feeds zeros in as a new state, so the held button gives one release on the
        // first blocked update and none afterwards.
        EXPECT_EQ(controller->Was_Released(Pad_X), update == 0);
    }
    // A time of zero ends the block at once. X was held on the device throughout, so it comes back
    // as a new press.
    controller->Block_Input(0.0f);
    Step();
    EXPECT_TRUE(controller->Was_Pressed(Pad_X));

    // Unlike Block_Input this switch takes no duration; it holds across the Step and is turned off
    // by hand.
    controller->Set_Input_Disabled(true);
    Step();
    EXPECT_TRUE(controller->Is_Input_Disabled());
    EXPECT_FALSE(controller->Is_Down(Pad_X));
    controller->Set_Input_Disabled(false);
    Step();
    EXPECT_TRUE(controller->Is_Down(Pad_X));
}

TEST_F(Pads, DeadZoneModeZeroPassesTheStickThrough)
{
    Virtual_Pad pad;
    pad.Set_Axis(SDL_CONTROLLER_AXIS_LEFTX, 3277); // about 0.1
    Step();
    Game_Controller* controller = Get_Pad_Controller(0);
    EXPECT_EQ(controller->Get_Value(Pad_Left_X), 0.0f);
    // The size of 0.2 is larger than the stick's 0.1, so the value would still read 0 if mode 0
    // applied the size.
    controller->Set_Dead_Zone(0.2f, 0);
    Step();
    EXPECT_NEAR(controller->Get_Value(Pad_Left_X), 0.1f, 1e-3f);
}

TEST_F(Pads, KeyboardFeedsPadZeroOnlyWhileItsPadIsIdle)
{
    // Writes straight into SDL's key array, so Space stays down for the rest of the test without
    // further events.
    Set_Sdl_Key(SDL_SCANCODE_SPACE, true);
    Step();
    Game_Controller* controller = Get_Pad_Controller(0);
    EXPECT_TRUE(controller->Is_Down(Pad_A)) << "no pad at all: the keyboard plays";
    EXPECT_FALSE(Get_Pad_Controller(1)->Is_Down(Pad_A)) << "only pad 0 reads the keyboard";

    Virtual_Pad pad;
    Step();
    EXPECT_TRUE(controller->Is_Down(Pad_A)) << "an idle pad leaves the keyboard in charge";
    pad.Set_Button(SDL_CONTROLLER_BUTTON_B, 1);
    Step();
    // Space is still down here, so A reading false proves that the keyboard is shut out as a whole
    // and not merged with the pad's buttons.
    EXPECT_FALSE(controller->Is_Down(Pad_A)) << "a held pad button shuts the keyboard out";
    EXPECT_TRUE(controller->Is_Down(Pad_B));
}

TEST_F(Pads, KeyboardBindingsGiveTheirPadValues)
{
    struct Case {
        SDL_Scancode key;
        JQZ_ORVO::u32 value;
    };
    // Return is absent from the default KeyboardMap.ini text, so it gives Pad_A beside the jump
    // binding and not through it. Right Ctrl is jump's second key.
    const Case cases[] = {
        {SDL_SCANCODE_W, Pad_Dpad_Up},        {SDL_SCANCODE_DOWN, Pad_Dpad_Down},
        {SDL_SCANCODE_A, Pad_Dpad_Left},      {SDL_SCANCODE_RIGHT, Pad_Dpad_Right},
        {SDL_SCANCODE_M, Pad_Back},           {SDL_SCANCODE_L, Pad_Left_Shoulder},
        {SDL_SCANCODE_I, Pad_Right_Shoulder}, {SDL_SCANCODE_RETURN, Pad_A},
        {SDL_SCANCODE_RCTRL, Pad_A},          {SDL_SCANCODE_K, Pad_B},
        {SDL_SCANCODE_J, Pad_X},              {SDL_SCANCODE_G, Pad_Y},
        {SDL_SCANCODE_H, Pad_Left_Trigger},   {SDL_SCANCODE_U, Pad_Right_Trigger},
        {SDL_SCANCODE_R, Pad_Right_Thumb},
    };
    Game_Controller* controller = Get_Pad_Controller(0);
    for (const Case& c : cases) {
        Set_Sdl_Key(c.key, true);
        Step();
        EXPECT_EQ(controller->Get_Value(c.value), 1.0f) << "scancode " << c.key;
        Set_Sdl_Key(c.key, false);
        // Some rows share a pad value, such as Return and Right Ctrl with Pad_A. A key left down
        // would hide a failure of the next one.
        Step();
        EXPECT_EQ(controller->Get_Value(c.value), 0.0f) << "scancode " << c.key;
    }
    // One key can drive two pad values at once: Escape gives both Start and B.
    Set_Sdl_Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    EXPECT_TRUE(controller->Is_Down(Pad_Start));
    EXPECT_TRUE(controller->Is_Down(Pad_B));
    Set_Sdl_Key(SDL_SCANCODE_ESCAPE, false);
    Set_Sdl_Key(SDL_SCANCODE_F, true); // the left thumb, and swap_alignment's second key
    Step();
    EXPECT_TRUE(controller->Is_Down(Pad_Left_Thumb));
    EXPECT_TRUE(controller->Is_Down(Pad_Right_Shoulder));
}

TEST_F(Pads, TheKeysPromptsNameGiveTheirPadValues)
{
    // The key named for a pad value must give that value when pressed, also after a rebind.
    std::ofstream("KeyboardMap.ini") << "jump=Q\nbook=N,Z\nattack=P\n";
    // The temporary stream above is destroyed at the end of its statement, so the file is complete
    // and closed before it is read here. It lies in the fixture's private working folder.
    Load_Keyboard_Map();
    // The same pad value can have different keys by use: without a Key_Use argument Pad_A still
    // gives Return, and the rebound jump key shows up for Play.
    EXPECT_EQ(Get_Pad_Value_Key(Pad_A), SDL_SCANCODE_RETURN);
    EXPECT_EQ(Get_Pad_Value_Key(Pad_A, Key_Use::Play), SDL_SCANCODE_Q) << "the player's own jump key";
    EXPECT_EQ(Get_Pad_Value_Key(Pad_Back), SDL_SCANCODE_N) << "the player's own binding";
    EXPECT_EQ(Get_Pad_Value_Key(Pad_Start, Key_Use::Play), SDL_SCANCODE_ESCAPE) << "start has no binding";
    EXPECT_EQ(Get_Pad_Value_Key(Pad_Left_X), 0) << "no key gives a stick";
    EXPECT_EQ(Get_Pad_Value_Key(Controller_Value_Count), 0);
    Game_Controller* controller = Get_Pad_Controller(0);
    // Runs through the pad values twice, first for Menu and then for Play: n =
    // Controller_Value_Count + 3 checks value 3 for Play.
    for (JQZ_ORVO::u32 n = 0; n < 2 * Controller_Value_Count; ++n) {
        const JQZ_ORVO::u32 value = n % Controller_Value_Count;
        const JQZ_ORVO::s32 key = Get_Pad_Value_Key(value, n < Controller_Value_Count ? Key_Use::Menu : Key_Use::Play);
        // Relies on the stick values being numbered without a gap from Pad_Left_X to Pad_Right_Y.
        // The comparison below then works both ways: sticks have no key, and other values must
        // have one.
        const bool stick = value >= Pad_Left_X && value <= Pad_Right_Y;
        EXPECT_EQ(key == 0, stick) << "value " << value;
        if (key == 0)
            continue;
        Set_Sdl_Key(SDL_Scancode(key), true);
        Step();
        EXPECT_EQ(controller->Get_Value(value), 1.0f) << "value " << value << ", key " << key;
        Set_Sdl_Key(SDL_Scancode(key), false);
        Step();
    }
    struct Name_Case {
        JQZ_ORVO::s32 scancode;
        const char* name;
    };
    // EXPECT_STREQ tells a null pointer from an empty string, so zero, a negative code and one
    // past SDL's last scancode must all give a real empty string.
    const Name_Case names[] = {{SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_ESCAPE, "Esc"},
                               {SDL_SCANCODE_SPACE, "Space"},  {SDL_SCANCODE_J, "J"},
                               {SDL_SCANCODE_RCTRL, "Right Ctrl"}, {0, ""}, {-3, ""}, {SDL_NUM_SCANCODES, ""}};
    for (const Name_Case& n : names)
        EXPECT_STREQ(Get_Key_Display_Name(n.scancode), n.name) << n.scancode;
}

TEST_F(Pads, TheDeviceTouchedLastDecidesWhetherTheKeyboardIsInUse)
{
    EXPECT_TRUE(Is_Keyboard_In_Use()) << "no pad attached at start";
    Virtual_Pad pad;
    Step();
    EXPECT_TRUE(Is_Keyboard_In_Use()) << "a pad plugged in but untouched changes nothing";
    pad.Set_Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Step();
    EXPECT_FALSE(Is_Keyboard_In_Use()) << "a pushed stick";
    pad.Set_Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Step();
    EXPECT_FALSE(Is_Keyboard_In_Use()) << "nothing touched: the choice stays";
    Set_Sdl_Key(SDL_SCANCODE_RETURN, true);
    Step();
    EXPECT_TRUE(Is_Keyboard_In_Use());
    // Return is still down, so the pad has to win over a key that is merely being held.
    pad.Set_Button(SDL_CONTROLLER_BUTTON_A, 1);
    Step();
    EXPECT_FALSE(Is_Keyboard_In_Use()) << "a pad button while a key is held";
    // Both devices are let go first, so that F5 alone decides the last check.
    pad.Set_Button(SDL_CONTROLLER_BUTTON_A, 0);
    Set_Sdl_Key(SDL_SCANCODE_RETURN, false);
    Step();
    Set_Sdl_Key(SDL_SCANCODE_F5, true);
    Step();
    EXPECT_TRUE(Is_Keyboard_In_Use()) << "any key, bound or not";
}

TEST_F(Pads, PadInputNeedsTheMainWindowFocusUnlessToldOtherwise)
{
    Virtual_Pad pad;
    Step();
    pad.Set_Button(SDL_CONTROLLER_BUTTON_A, 1);
    // Just the address is used, as a window handle that matches no real window. Being static it
    // stays valid after the test, when the settings may still hold it; the fixture restores the
    // defaults in SetUp.
    static int not_a_window;
    JQZ_Ombrelite_Jul_2007::Input_Settings settings;
    settings.main_window = &not_a_window; // some window other than the focused one (none)
    JQZ_Ombrelite_Jul_2007::Set_Input_Settings(settings);
    Step();
    EXPECT_FALSE(Get_Pad_Controller(0)->Is_Down(Pad_A));
    // With this off the foreign window no longer matters, and the A held since before the first
    // check appears on the next Step.
    settings.control_focus = false;
    JQZ_Ombrelite_Jul_2007::Set_Input_Settings(settings);
    Step();
    EXPECT_TRUE(Get_Pad_Controller(0)->Is_Down(Pad_A));
}

TEST_F(Pads, RumbleGoesThroughControllerRumbleAndSendsOnlyChanges)
{
    // Declared before the pad, which is given its address, so that it is destroyed after the pad.
    Rumble_Record record;
    Virtual_Pad pad("Rumbling Pad", &record);
    Step();
    Get_Pad_Controller(0)->Set_Motor(0, 0.5f);
    EXPECT_EQ(record.calls, 1);
    // Motor 0 is the low-frequency one. 0.5 x 65535 is 32767.5, and the fraction is cut off.
    EXPECT_EQ(record.low, 32767);
    EXPECT_EQ(record.high, 0);
    Set_Pad_Rumble(0, 1, 2.0f); // clamped to the full speed
    EXPECT_EQ(record.calls, 2);
    EXPECT_EQ(record.low, 32767);
    EXPECT_EQ(record.high, 65535);
    Set_Pad_Rumble(0, 1, 2.0f);
    EXPECT_EQ(record.calls, 2) << "the same level twice sends nothing the second time";
    // Clamped to 0, which differs from the level before and makes the third and last request that
    // is recorded.
    Set_Pad_Rumble(0, 0, -1.0f);
    EXPECT_EQ(record.low, 0);
    Set_Pad_Rumble(0, 0, std::nanf("")); // reads as 0; SDL drops the unchanged request
    EXPECT_EQ(record.low, 0);

    Set_Pad_Rumble(2, 0, 0.7f); // no pad there: falls back to the haptic path, level kept
    EXPECT_FLOAT_EQ(Get_Pad_Rumble(2, 0), 0.7f);
    // Pad 9 and motor 5 do not exist, so both calls are ignored. The count stays at three: one
    // request each for 0.5, 2.0 and -1.0.
    Set_Pad_Rumble(9, 0, 1.0f);
    Set_Pad_Rumble(0, 5, 1.0f);
    EXPECT_EQ(record.calls, 3);
}

} // namespace
} // namespace game_test
