// The input library: key table, keyboard state and queue, shared keyboards, dummy devices.
#include "Input/Dummy_Devices.h"
#include "Input/Input.h"
#include "Input/Key_Codes.h"
#include "SDL/Pivrex_SDL.h"
#include "SDL_Platform/SDL_Platform.h"

#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <string>

namespace JQZ_Pivrex_Sep_2002 {
namespace {

using JQZ_ORVO::Owner_Ptr;

// Hands a key event straight to the platform layer's handler, so the tests need neither a window
// nor SDL's own event queue. The event then waits in the platform key queue until an input object
// polls it.
void Send_Key(SDL_Scancode scancode, Uint8 state)
{
    SDL_Event event;
    // Zeroing first keeps the fields that aren't set below from holding stack garbage.
    SDL_zero(event);
    event.type = state == SDL_PRESSED ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = state;
    event.key.keysym.scancode = scancode;
    vzn::Handle_Platform_Event(event);
}

// Each test gets its own input object and one keyboard. Members are destroyed in reverse order, so
// the keyboard goes before the input that made it.
class Keyboard_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Create_Input(m_input);
        m_keyboard = m_input->Create_Keyboard();
    }

    Owner_Ptr<Input> m_input;
    Owner_Ptr<Keyboard> m_keyboard;
};

TEST(Key_Table, TranslatesTheListedScancodesOnly)
{
    struct Case {
        JQZ_ORVO::s32 scancode;
        JQZ_ORVO::s32 key;
    };
    // The rows probe both ends of each run: scancodes 4 to 29 map to 10 to 35 (add 6), 30 to 38
    // map to 1 to 9 (subtract 29), and 58 to 69 map to 84 to 95 (add 26). Scancode 39, the digit
    // 0, breaks the digit run and maps to 0.
    const Case cases[] = {
        {39, 0},    {30, 1},    {38, 9},    {4, 10},    {29, 35},   {225, 36},  {229, 36},
        {224, 39},  {226, 42},  {40, 48},   {44, 49},   {42, 51},   {76, 54},   {82, 56},
        {81, 57},   {80, 58},   {79, 59},   {86, 78},   {45, 78},   {87, 79},   {55, 80},
        {58, 84},   {69, 95},
        // right control, right alt, keypad digits, Home, End, Page Up, Page Down, Escape
        {228, -1},  {230, -1},  {89, -1},   {98, -1},   {74, -1},   {77, -1},   {75, -1},
        {78, -1},   {41, -1},   {0, -1},    {255, -1},  {256, -1},  {-1, -1},   {100000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translate_Scancode(c.scancode), c.key) << "scancode " << c.scancode;
}

// Key state and event queue are separate results of one poll: the state keeps only where the key
// ended up, while the queue keeps every change in order.
TEST_F(Keyboard_Test, PressReleasePressBetweenPollsLeavesKeyDownAndThreeEvents)
{
    Send_Key(SDL_SCANCODE_A, SDL_PRESSED);
    Send_Key(SDL_SCANCODE_A, SDL_RELEASED);
    Send_Key(SDL_SCANCODE_A, SDL_PRESSED);
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Is_Down(Key_A));
    EXPECT_TRUE(m_keyboard->Was_Pressed(Key_A));
    const Key_Event expected[] = {{Key_A, 1}, {Key_A, 0}, {Key_A, 1}};
    for (const Key_Event& e : expected) {
        ASSERT_FALSE(m_keyboard->Is_Queue_Empty());
        // The value -5 is no key code and no pressed state, so a pop that wrote nothing would show
        // up in the checks below.
        Key_Event out = {-5, -5};
        m_keyboard->Pop_Event(&out);
        EXPECT_EQ(out.key, e.key);
        EXPECT_EQ(out.pressed, e.pressed);
    }
    EXPECT_TRUE(m_keyboard->Is_Queue_Empty());
    // A pop from an empty queue must leave the caller's event as it was.
    Key_Event untouched = {-5, -5};
    m_keyboard->Pop_Event(&untouched);
    EXPECT_EQ(untouched.key, -5);
}

// Pressed and released are edges between two polls. With no new events the key stays down, but the
// second poll already clears Was_Pressed; the release edge likewise lasts for one poll.
TEST_F(Keyboard_Test, HeldKeyIsPressedOnTheFirstPollOnly)
{
    Send_Key(SDL_SCANCODE_SPACE, SDL_PRESSED);
    const bool pressed[] = {true, false, false};
    for (bool expect : pressed) {
        m_input->Poll();
        EXPECT_TRUE(m_keyboard->Is_Down(Key_Space));
        EXPECT_FALSE(m_keyboard->Is_Up(Key_Space));
        EXPECT_EQ(m_keyboard->Was_Pressed(Key_Space), expect);
    }
    Send_Key(SDL_SCANCODE_SPACE, SDL_RELEASED);
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Was_Released(Key_Space));
    m_input->Poll();
    EXPECT_FALSE(m_keyboard->Was_Released(Key_Space));
    EXPECT_TRUE(m_keyboard->Is_Up(Key_Space));
}

TEST_F(Keyboard_Test, QueueHoldsThirtyTwoEventsAndStillTracksKeysWhenFull)
{
    // 16 rounds of press and release make exactly 32 events, the queue's capacity.
    for (int i = 0; i < 16; ++i) {
        Send_Key(SDL_SCANCODE_B, SDL_PRESSED);
        Send_Key(SDL_SCANCODE_B, SDL_RELEASED);
    }
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Is_Queue_Full());
    // It finds no room in the queue, yet the key state must still change, or a full queue would
    // lose held keys.
    Send_Key(SDL_SCANCODE_C, SDL_PRESSED); // the 33rd event
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Is_Down(Key_A + 2));
    int count = 0;
    Key_Event last = {};
    while (!m_keyboard->Is_Queue_Empty()) {
        m_keyboard->Pop_Event(&last);
        ++count;
    }
    EXPECT_EQ(count, 32);
    // The last event popped is B's release, not C's press: a full queue drops the newest event and
    // keeps the older ones.
    EXPECT_EQ(last.key, Key_A + 1);

    // The queue is empty again here. Repeated presses of a key that is already held each take a
    // slot, so 31 of them leave one slot free.
    for (int i = 0; i < 31; ++i)
        Send_Key(SDL_SCANCODE_D, SDL_PRESSED);
    m_input->Poll();
    EXPECT_FALSE(m_keyboard->Is_Queue_Full());
    Send_Key(SDL_SCANCODE_D, SDL_PRESSED);
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Is_Queue_Full()) << "full from the 32nd event on";
    m_keyboard->Clear_Queue();
    EXPECT_TRUE(m_keyboard->Is_Queue_Empty());
}

// Left and right shift have no separate state, so the latest event from either decides. After left
// down, right down and right up, the code reads as up although the left key is still held.
TEST_F(Keyboard_Test, BothShiftKeysFeedOneCode)
{
    Send_Key(SDL_SCANCODE_LSHIFT, SDL_PRESSED);
    Send_Key(SDL_SCANCODE_RSHIFT, SDL_PRESSED);
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Is_Down(Key_Shift));
    Send_Key(SDL_SCANCODE_RSHIFT, SDL_RELEASED);
    m_input->Poll();
    EXPECT_FALSE(m_keyboard->Is_Down(Key_Shift)) << "one code: releasing either clears it";
}

TEST_F(Keyboard_Test, UnlistedKeysAndOddStatesChangeNothing)
{
    // Right control and Home have no key code (Translate_Scancode gives -1), so they must reach
    // neither the queue nor the state.
    Send_Key(SDL_SCANCODE_RCTRL, SDL_PRESSED);
    Send_Key(SDL_SCANCODE_HOME, SDL_PRESSED);
    SDL_Event odd;
    SDL_zero(odd);
    odd.type = SDL_KEYDOWN;
    // The state 7 is neither SDL_PRESSED nor SDL_RELEASED. The key itself is a listed one, so only
    // the state can be the reason for ignoring the event.
    odd.key.state = 7;
    odd.key.keysym.scancode = SDL_SCANCODE_E;
    vzn::Handle_Platform_Event(odd);
    m_input->Poll();
    EXPECT_TRUE(m_keyboard->Is_Queue_Empty());
    for (JQZ_ORVO::s32 key = 0; key < Key_Code_Count; ++key)
        EXPECT_FALSE(m_keyboard->Is_Down(key)) << key;
}

TEST_F(Keyboard_Test, KeyCodesOutsideTheTableReadAsUp)
{
    // Valid codes run from 0 to 95, so -1 and 96 are the nearest values outside; the far ones
    // would expose an unchecked array index.
    for (JQZ_ORVO::s32 key : {-1, 96, 1000, -100000}) {
        EXPECT_FALSE(m_keyboard->Is_Down(key));
        EXPECT_TRUE(m_keyboard->Is_Up(key));
        EXPECT_FALSE(m_keyboard->Was_Pressed(key));
        EXPECT_FALSE(m_keyboard->Was_Released(key));
    }
    // The SDL keyboard answers 0 here and creates no button, even for a valid key. The dummy
    // keyboard answers 48 instead, so the two aren't interchangeable on this call.
    EXPECT_EQ(m_keyboard->Get_Key_Byte(Key_A), 0);
    EXPECT_FALSE(m_keyboard->Create_Button(Key_A));
}

// Both keyboards look at one shared state, which lives as long as any holder. The input object is
// one holder and each keyboard is another, so the order in which they go away matters below.
TEST_F(Keyboard_Test, KeyboardsShareOneStateThatOutlivesTheInput)
{
    Owner_Ptr<Keyboard> second = m_input->Create_Keyboard();
    Send_Key(SDL_SCANCODE_W, SDL_PRESSED);
    Send_Key(SDL_SCANCODE_S, SDL_PRESSED);
    m_input->Poll();
    EXPECT_TRUE(second->Is_Down(Key_A + 22));
    Key_Event out;
    second->Pop_Event(&out);
    // W was sent first and went to the first pop, so this pop gets S: 10 + 18 = 28.
    m_keyboard->Pop_Event(&out);
    EXPECT_EQ(out.key, Key_A + 18) << "popping through one keyboard removes the event for both";
    EXPECT_TRUE(m_keyboard->Is_Queue_Empty());

    EXPECT_EQ(JQZ_ORVO::Global_Singleton<Input>::Instance(), m_input.Get());
    // Destroying the input withdraws the global instance, but the keyboards go on reading the
    // state from the last poll.
    m_input.Reset();
    EXPECT_EQ(JQZ_ORVO::Global_Singleton<Input>::Instance(), nullptr);
    EXPECT_TRUE(second->Is_Down(Key_A + 22));

    // With no input object left to poll, the event stays in the platform queue, which makes its
    // size a probe for when the shared state is destroyed.
    Send_Key(SDL_SCANCODE_Q, SDL_PRESSED);
    EXPECT_EQ(vzn::Get_Key_Queue_Size(), 1u);
    m_keyboard.Reset();
    EXPECT_EQ(vzn::Get_Key_Queue_Size(), 1u) << "another keyboard still holds the state";
    second.Reset();
    EXPECT_EQ(vzn::Get_Key_Queue_Size(), 0u) << "the last holder empties the platform queue";
}

// Keys typed before the input exists must not show up in its first poll.
TEST(Input_Object, CreatingItEmptiesThePlatformQueue)
{
    Send_Key(SDL_SCANCODE_Z, SDL_PRESSED);
    Owner_Ptr<Input> input;
    Create_Input(input);
    EXPECT_EQ(vzn::Get_Key_Queue_Size(), 0u);
    // Index 5 still yields an object, one that reports no axes, so the caller can use it without a
    // null check.
    Owner_Ptr<Controller> controller = input->Create_Controller(5);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->Get_Axis_Count(), 0);
}

TEST(Input_Object, MouseIsAProgrammingErrorAnsweredByADummy)
{
    std::string report;
    // The override stores the report text and answers Ignore_Now, so execution goes on past the
    // failed assertion to the dummy mouse. The context pointer carries the string because a lambda
    // with captures can't become a plain function pointer.
    JQZ_ORVO::Set_Assertion_Answer_Override(
        [](const char* text, void* context) {
            *static_cast<std::string*>(context) = text;
            return int(JQZ_ORVO::Assertion_Answer_Ignore_Now);
        },
        &report);
    Owner_Ptr<Input> input;
    Create_Input(input);
    Owner_Ptr<Mouse> mouse = input->Create_Mouse();
    // The override is taken away before the first ASSERT, which may leave the test early;
    // otherwise it would keep pointing at the local string after the test ends.
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
    ASSERT_TRUE(mouse);
    EXPECT_FALSE(mouse->Get_Mouse_Flag());
    EXPECT_NE(report.find("Pivrex_SDL"), std::string::npos) << report;
    EXPECT_NE(report.find("Not possible!"), std::string::npos) << report;
}

TEST(Dummy_Devices, AnswerTheirConstants)
{
    Dummy_Controller controller;
    EXPECT_EQ(controller.Get_Axis_Count() + controller.Get_Trigger_Count() + controller.Get_Button_Count(), 0);
    EXPECT_TRUE(controller.Get_Controller_Flag_A());
    EXPECT_FALSE(controller.Get_Controller_Flag_B());
    // The controller reports no buttons, so 99 is out of range by its own count and still has to
    // give a working part.
    Owner_Ptr<Button> button = controller.Create_Button(99);
    EXPECT_FALSE(button->Is_Down());
    EXPECT_TRUE(button->Is_Up());
    EXPECT_FALSE(button->Was_Pressed());
    EXPECT_FALSE(button->Was_Released());
    // The temporary owner lives until the end of the full expression, so the part still exists
    // while its value is read.
    EXPECT_EQ(controller.Create_Axis(-3)->Get_Value(), 0.0f);
    EXPECT_EQ(controller.Create_Trigger(0)->Get_Value(), 0.0f);

    Dummy_Mouse mouse;
    Owner_Ptr<Bounded_Coordinate_Axis> bounded = mouse.Create_Bounded_Axis(0);
    EXPECT_EQ(bounded->Get_Position(), 0.0f);
    EXPECT_EQ(bounded->Get_Extent_A(), 1.0f);
    EXPECT_EQ(bounded->Get_Extent_B(), 0.0f);
    EXPECT_EQ(mouse.Create_Unbounded_Axis(0)->Get_Delta(), 0.0f);

    Dummy_Keyboard keyboard;
    EXPECT_EQ(keyboard.Get_Key_Byte(3), 48);
    EXPECT_TRUE(keyboard.Is_Queue_Empty());
    EXPECT_FALSE(keyboard.Is_Queue_Full());
    // Starting from key 0 and pressed 0 makes both expected values, -1 and 1, differ from what was
    // there before.
    Key_Event out = {};
    keyboard.Pop_Event(&out);
    EXPECT_EQ(out.key, -1);
    EXPECT_EQ(out.pressed, 1);
}

} // namespace
} // namespace JQZ_Pivrex_Sep_2002
