// Event routing, the key queue, the log and the window of the SDL platform layer.
#include "Platform_Test_Support.h"

#include <csignal>
#include <fstream>

namespace vzn::test {
namespace {

using Events = Platform_Fixture;

// Feeds events to the platform layer and checks what comes out: key queue, controller slots, log
// lines, quit signals, preference folder, display modes and window state. The fixture starts the
// layer before each test and ends it afterwards; a test that needs another environment shuts it
// down and starts it again itself. Events built by hand go straight to Handle_Platform_Event, past
// SDL's queue, while Pump passes on what SDL queued, such as the arrival of a virtual pad. A key
// event's state follows from its type: pressed for SDL_KEYDOWN, otherwise released.
SDL_Event Key_Event(Uint32 type, SDL_Scancode scancode)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    return event;
}

TEST_F(Events, EachEventTypeGoesWhereItBelongs)
{
    Virtual_Pad pad;
    // The pad's arrival is still in SDL's queue; until it is handled no slot holds the pad, and
    // the cases below read slot 0.
    Pump();
    ASSERT_EQ(Slot_Of(pad.Instance_Id()), 0);
    Start_Key_Queue();

    struct Case {
        const char* name;
        SDL_Event event;
        JQZ_ORVO::u32 keys_after;  // key queue size afterwards
        int button_after;          // slot 0's Start button after a poll
    };
    SDL_Event window;
    SDL_zero(window);
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_Event motion;
    SDL_zero(motion);
    motion.type = SDL_MOUSEMOTION;
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_Event start_down;
    SDL_zero(start_down);
    start_down.type = SDL_CONTROLLERBUTTONDOWN;
    // The order is type, timestamp, which, button, state and two padding bytes. The type is given
    // again because cbutton shares its storage with event.type, and a zero there would wipe it.
    start_down.cbutton = {SDL_CONTROLLERBUTTONDOWN, 0, pad.Instance_Id(), SDL_CONTROLLER_BUTTON_START,
                          SDL_PRESSED, 0, 0};
    SDL_Event start_up = start_down;
    start_up.type = start_up.cbutton.type = SDL_CONTROLLERBUTTONUP;
    start_up.cbutton.state = SDL_RELEASED;
    SDL_Event joy_button;
    SDL_zero(joy_button);
    joy_button.type = SDL_JOYBUTTONDOWN;
    joy_button.jbutton.which = pad.Instance_Id();
    // Same button number as Start, so a layer that also took raw joystick buttons would show 1 in
    // that row instead of 0.
    joy_button.jbutton.button = SDL_CONTROLLER_BUTTON_START;

    // The rows share one queue and one pad, so their order counts: keys_after is a running total
    // (1 after key down, 2 after key up, then unchanged), and the last row needs the button that
    // the row before it pressed.
    const Case cases[] = {
        {"window", window, 0, 0},
        {"mouse", motion, 0, 0},
        {"quit", quit, 0, 0},
        {"key down", Key_Event(SDL_KEYDOWN, SDL_SCANCODE_A), 1, 0},
        {"key up", Key_Event(SDL_KEYUP, SDL_SCANCODE_A), 2, 0},
        {"raw joystick button", joy_button, 2, 0},
        {"controller button down", start_down, 2, 1},
        {"controller button up", start_up, 2, 0},
    };
    for (const Case& c : cases) {
        Handle_Platform_Event(c.event);
        Poll_Controllers();
        EXPECT_EQ(Get_Key_Queue_Size(), c.keys_after) << c.name;
        EXPECT_EQ(Get_Controller_Button(SDL_CONTROLLER_BUTTON_START, 0), c.button_after) << c.name;
    }
}

TEST_F(Events, JoystickPlugAndUnplugEventsOpenAndCloseSlots)
{
    Virtual_Pad pad;
    SDL_Event event;
    bool added = false;
    // Pump written out, so that the test can see the arrival event pass on its way to the layer.
    while (SDL_PollEvent(&event)) {
        Handle_Platform_Event(event);
        added |= event.type == SDL_JOYDEVICEADDED;
    }
    ASSERT_TRUE(added);
    EXPECT_EQ(Slot_Of(pad.Instance_Id()), 0);
    SDL_Event removed;
    SDL_zero(removed);
    removed.type = SDL_JOYDEVICEREMOVED;
    removed.jdevice.which = pad.Instance_Id();
    Handle_Platform_Event(removed);
    EXPECT_EQ(Get_Controller_Instance_Id(0), -1);
}

TEST_F(Events, KeyQueueKeepsArrivalOrderAndEmptiesOnStartAndStop)
{
    Start_Key_Queue();
    const SDL_Scancode order[] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D};
    for (SDL_Scancode code : order)
        Handle_Platform_Event(Key_Event(SDL_KEYDOWN, code));
    for (SDL_Scancode code : order) {
        SDL_Event out;
        ASSERT_TRUE(Pop_Key_Event(&out));
        EXPECT_EQ(out.key.keysym.scancode, code);
        EXPECT_EQ(out.key.state, SDL_PRESSED);
    }
    SDL_Event out;
    EXPECT_FALSE(Pop_Key_Event(&out));

    Handle_Platform_Event(Key_Event(SDL_KEYDOWN, SDL_SCANCODE_Q));
    // Starting again must drop the Q press that is still queued.
    Start_Key_Queue();
    EXPECT_FALSE(Pop_Key_Event(&out));
    Handle_Platform_Event(Key_Event(SDL_KEYUP, SDL_SCANCODE_Q));
    Stop_Key_Queue();
    EXPECT_FALSE(Pop_Key_Event(&out));
}

TEST_F(Events, LogLinesCarryThePrefixAndTextIsNeverAFormat)
{
    Platform_Log("value %d", 7);
    EXPECT_TRUE(Logged("VZNSDL: value 7"));
    Logged_Lines().clear();
    // Used as a format, this name would make %s read and %n write through arguments that were not
    // passed.
    Virtual_Pad pad("Pad %s %n 100%");
    Pump();
    EXPECT_TRUE(Logged("Device Plugged In [0]"));
}

TEST_F(Events, QuitSignalsWaitForThePumpAndIgnoredOnesStayIgnored)
{
    // Blocked since the start: without that, SIGTERM's default action would end this process.
    EXPECT_FALSE(Take_Quit_Signal());
    raise(SIGTERM);
    raise(SIGTERM);
    // A standard signal is pending at most once, and taking drains the set, so two raises give one
    // true and then false.
    EXPECT_TRUE(Take_Quit_Signal());
    EXPECT_FALSE(Take_Quit_Signal());

    // Started with SIGINT ignored (as from a background shell): it is left to be ignored.
    Shutdown_Platform();
    // The action has to be in place before Init_Platform, which reads it to decide what to block.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &previous);
    // Shutdown_Platform leaves the signal mask alone, so a block from the fixture's start has to
    // be lifted by hand.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    Init_Platform(&Record_Log);
    raise(SIGINT);
    EXPECT_FALSE(Take_Quit_Signal());
    // Signal actions belong to the whole process, so later tests would inherit the ignored SIGINT.
    sigaction(SIGINT, &previous, nullptr);
}

TEST_F(Events, PreferenceFolderFollowsXdgDataHome)
{
    const std::string path = Get_Preference_Path();
    EXPECT_EQ(path.rfind((m_temp / "data").string(), 0), 0u) << path;
    EXPECT_EQ(path.back(), '/');
    const std::string file = path + "scratch.txt";
    // The temporary stream closes at the end of the statement, so the file is written before it is
    // deleted.
    std::ofstream(file) << "x";
    EXPECT_TRUE(Delete_File(file.c_str()));
    EXPECT_FALSE(Delete_File(file.c_str()));
}

TEST_F(Events, EveryVideoDriverListsTheModeItRunsAtAtLeast)
{
    // The off-screen driver lists one empty mode: the settings would then offer no resolution.
    for (const char* driver : {"dummy", "offscreen"}) {
        SCOPED_TRACE(driver);
        Shutdown_Platform();
        // SDL picks the driver while its video part starts, so the variable has to change between
        // shutdown and start.
        setenv("SDL_VIDEODRIVER", driver, 1);
        Init_Platform(&Record_Log);
        SDL_DisplayMode current;
        ASSERT_EQ(0, SDL_GetCurrentDisplayMode(0, &current)) << SDL_GetError();
        ASSERT_GT(Get_Display_Mode_Count(), 0);
        EXPECT_TRUE(Is_Display_Mode({current.w, current.h}));
        for (int i = 0; i < Get_Display_Mode_Count(); ++i) {
            EXPECT_GT(Get_Display_Mode(i).width, 0) << "mode " << i;
            EXPECT_GT(Get_Display_Mode(i).height, 0) << "mode " << i;
        }
    }
}

TEST_F(Events, WindowAndDisplayModes)
{
    EXPECT_EQ(Get_Window_Size().width, 0);
    EXPECT_EQ(Find_Current_Display_Mode(), -1);
    ASSERT_GT(Get_Display_Mode_Count(), 0);
    const Platform_Size first = Get_Display_Mode(0);
    EXPECT_TRUE(Is_Display_Mode(first));
    // One past the last index: out of range gives an empty size, not a failure.
    EXPECT_EQ(Get_Display_Mode(Get_Display_Mode_Count()).width, 0);

    ASSERT_TRUE(Create_Window(first.width, first.height, "Tessery", 0));
    EXPECT_NE(SDL_GetWindowFlags(Get_Main_Window()) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(Get_Window_Size().width, first.width);
    EXPECT_EQ(Find_Current_Display_Mode(), 0);
    EXPECT_FALSE(Is_Window_Fullscreen());

    // Edges, not a size: 330 - 10 = 320 wide and 260 - 20 = 240 high.
    Set_Window_Rect({10, 20, 330, 260});
    EXPECT_EQ(Get_Remembered_Window_Size().width, 320);
    EXPECT_EQ(Get_Remembered_Window_Size().height, 240);
    EXPECT_EQ(Get_Display_Mode(-1).height, 240);
    Platform_Rect rect;
    Get_Window_Rect(&rect);
    EXPECT_EQ(rect.right - rect.left, 320);
    Get_Window_Rect(nullptr);
    Destroy_Window();
    EXPECT_EQ(Get_Main_Window(), nullptr);
}


TEST_F(Events, SizeAndStateChangesOfTheMainWindowAreMarkedOnce)
{
    ASSERT_TRUE(Create_Window(320, 240, "Tessery", 0));
    Pump();
    // Creating the window may have left a mark; taking it here makes the first row start unmarked.
    Take_Window_Change();
    const Uint32 main_id = SDL_GetWindowID(Get_Main_Window());
    struct Case {
        const char* name;
        Uint8 what;
        Uint32 window_id;
        bool marked;
    };
    const Case cases[] = {
        {"size changed", SDL_WINDOWEVENT_SIZE_CHANGED, main_id, true},
        {"maximised", SDL_WINDOWEVENT_MAXIMIZED, main_id, true},
        {"restored", SDL_WINDOWEVENT_RESTORED, main_id, true},
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, main_id, false},
        {"moved", SDL_WINDOWEVENT_MOVED, main_id, false},
        {"another window's size", SDL_WINDOWEVENT_SIZE_CHANGED, main_id + 1, false},
    };
    for (const Case& c : cases) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = c.what;
        event.window.windowID = c.window_id;
        Handle_Platform_Event(event);
        EXPECT_EQ(Take_Window_Change(), c.marked) << c.name;
        EXPECT_FALSE(Take_Window_Change()) << c.name << ": taking clears the mark";
    }

    // A real resize arrives through SDL's queue.
    SDL_SetWindowSize(Get_Main_Window(), 400, 300);
    Pump();
    EXPECT_TRUE(Take_Window_Change());
    Destroy_Window();
}

} // namespace
} // namespace vzn::test
