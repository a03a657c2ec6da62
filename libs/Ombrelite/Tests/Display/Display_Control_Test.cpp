// The display control on the recording device: creation, letterboxes, frames, settings changes and lost devices.
#include "Display/Display_Control.h"

#include "D3D9/Backend.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Game_Runner.h"
#include "Recording_Fixture.h"
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Render_Targets_DX9.h"
#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Owner_Ptr;

// Notes what the display tells it, with the picture size it had at that moment.
class Noted_Resizes final : public Display_Resize_Listener {
public:
    void On_Display_Lost() override { m_calls.push_back("lost"); }
    void On_Display_Reset(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height) override
    {
        m_calls.push_back("reset " + std::to_string(width) + "x" + std::to_string(height));
    }
    // Losses and resets share one list, so a test checks their order as well as their number: one
    // remake must read "lost" and then "reset WxH".
    std::vector<std::string> m_calls;
};

// Each test starts with SDL and the recorder ready but no display. It calls Open with the window
// size it needs, draws with Frame, and then reads the recorder's call log to see what reached the
// device.
class Display_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        // Comes before any display is created, so that the device Open makes is the recorded one.
        m_recorder.Install();
        // These requests are globals that outlive a test, and several tests change them. Each test
        // therefore starts from no chosen mode, windowed, with vsync on and rendering not
        // suspended.
        g_requested_display_mode = -1;
        g_requested_fullscreen = false;
        g_requested_vsync = true;
        Set_Rendering_Suspended(false);
    }
    void TearDown() override
    {
        // The targets go before the display and the global device references after both; the
        // window and SDL stay until nothing uses them. The leak check has to be last, since all of
        // these may hold device objects.
        m_targets.Reset();
        m_display.Reset();
        Set_Global_D3D9_Device(nullptr);
        Get_Device_Holder().Reset(nullptr);
        vzn::Destroy_Window();
        SDL_Quit();
        // The message is only evaluated when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_recorder.Live_Objects().empty()) << m_recorder.Live_Objects().front();
    }
    // A window of that size, the display on it and the renderer's target manager.
    void Open(int width, int height)
    {
        ASSERT_TRUE(vzn::Create_Window(width, height, "Tessery", 0)) << SDL_GetError();
        Display_Control_Start start = {};
        start.native_window = vzn::Get_Main_Window();
        // Agrees with the vsync request made in SetUp, so the interval only changes when a test
        // asks for it.
        start.vsync = true;
        start.graphics_quality = 2;
        Create_Display_Control(m_display, start);
        Create_Render_Target_Manager(m_targets);
        // Drops the calls made by creation, so a test counts only what its own frames cause.
        m_recorder.Clear_Calls();
    }
    // The first frame clears; the first shown one applies the settings file's window, which may
    // resize the display: after these two the display is settled.
    void Settle()
    {
        Frame();
        Frame();
        // A resize during these two frames may have reset the device. Clearing the log lets the
        // tests expect exactly one Reset from the change they make themselves.
        m_recorder.Clear_Calls();
    }
    // Gives the tests the device, the back buffer and the letterbox viewport. The cast is
    // unchecked, so it relies on Create_Display_Control having made this type.
    Display_Control_GL& Display() { return static_cast<Display_Control_GL&>(*m_display); }
    // Both frame calls, as the renderer makes them.
    void Frame()
    {
        m_display->Begin_Frame();
        m_display->End_Frame();
    }
    bool Called(const std::string& prefix) const
    {
        // rfind with position 0 can only match at the start of the line, so a name that appears
        // later among another call's arguments does not count.
        for (const std::string& call : m_recorder.Calls())
            if (call.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    Render_Target* Target(const char* name)
    {
        // Looks the name up afresh on each call and gives null when no target has it. The pointer
        // is borrowed: the target belongs to the display or the manager.
        Weak_Handle<Render_Target> handle;
        Find_Render_Target_Handle(name, handle);
        return handle.Get();
    }

    // Declared before the two owners and so destroyed after them, because they release objects
    // that it counts.
    JQZ_D3D9::Recorder m_recorder;
    Owner_Ptr<Display_Control> m_display;
    Owner_Ptr<Render_Target_Manager> m_targets;
};

TEST_F(Display_Test, The_Render_Image_Is_The_Largest_Sixteen_By_Nine_Rectangle_Centred_In_The_Window)
{
    struct Case {
        int w, h;
        int render_w, render_h;
        DWORD x, y;
    };
    // The shorter fit wins and the spare space is halved, rounding down. 1280 x 1024 gives 1280 *
    // 9 / 16 = 720 rows and (1024 - 720) / 2 = 152 above. 1366 x 768 gives 768 * 16 / 9 = 1365.3,
    // so 1365 columns, and the one spare column halves to an offset of 0. 1000 x 400 gives 711
    // columns and 289 / 2 = 144.
    const Case cases[] = {
        {1920, 1200, 1920, 1080, 0, 60},
        {1280, 1024, 1280, 720, 0, 152},
        {1280, 720, 1280, 720, 0, 0},
        {1366, 768, 1365, 768, 0, 0}, // the last column stays black
        {1000, 400, 711, 400, 144, 0},
    };
    for (const Case& c : cases) {
        Open(c.w, c.h);
        const Display_Size* render = m_display->Get_Render_Size();
        EXPECT_EQ(c.render_w, render->width) << c.w << "x" << c.h;
        EXPECT_EQ(c.render_h, render->height) << c.w << "x" << c.h;
        const D3DVIEWPORT9& box = Display().Get_Letterbox_Viewport();
        EXPECT_EQ(c.x, box.X) << c.w << "x" << c.h;
        EXPECT_EQ(c.y, box.Y) << c.w << "x" << c.h;
        EXPECT_EQ(DWORD(c.render_w), box.Width);
        EXPECT_EQ(c.w, m_display->Get_Settings()->width);
        // The settings keep the shape of the window, not of the image: 1280 x 1024 gives 1.25 here
        // although the image is 16:9. The exact comparison holds only while both sides are the
        // same float division.
        EXPECT_EQ(float(c.w) / float(c.h), m_display->Get_Settings()->aspect);
        // Each case opens a window and display of its own, so the loop has to take them down in
        // TearDown's order before the next Open.
        m_targets.Reset();
        m_display.Reset();
        vzn::Destroy_Window();
    }
}

TEST_F(Display_Test, Creation_Makes_The_Four_Standing_Targets_At_The_Render_Size)
{
    // At this size the image is 720 high and the window 1024, so the height alone tells an
    // off-screen surface from the back buffer.
    Open(1280, 1024);
    Render_Target* front = Target("frontbuffer");
    Render_Target* system = Target("system");
    ASSERT_NE(nullptr, front);
    // The target found by name and the one the display hands out must be the same object, not two
    // of equal size.
    ASSERT_EQ(system, m_display->Get_System_Render_Target());
    EXPECT_EQ(720, front->Get_Size().height);
    EXPECT_EQ(1280, system->Get_Size().width);
    EXPECT_EQ(D3DFMT_A8R8G8B8, system->Get_Format()) << "the first format the adapter accepts";
    ASSERT_NE(nullptr, system->Get_Texture_Cell()->p_hw_texture);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(D3D_OK, front->Get_Bind_Surface()->GetDesc(&desc));
    EXPECT_EQ(720u, desc.Height) << "the game draws into an off-screen 16:9 surface";
    ASSERT_EQ(D3D_OK, Display().Get_Back_Buffer()->GetDesc(&desc));
    EXPECT_EQ(1024u, desc.Height) << "the holder keeps the device's back buffer";
    EXPECT_EQ(Display().Get_Device(), Get_Global_D3D9_Device());
}

TEST_F(Display_Test, Frames_Present_From_The_Second_On_And_Copy_The_Image_Into_The_Letterbox)
{
    Open(1280, 1024);
    // Takes the recorder's names for both surfaces, so that the expected lines below can spell out
    // which one is read and which is written.
    const std::string back = m_recorder.Name_Of(Display().Get_Back_Buffer());
    const std::string front = m_recorder.Name_Of(Target("frontbuffer")->Get_Bind_Surface());
    Frame();
    EXPECT_TRUE(m_recorder.Calls_Named("Present").empty()) << "the first frame clears instead";
    // Comparing the whole list also proves that there is only one copy per frame. The image's 720
    // rows start at row 152 and end before 152 + 720 = 872. The final 2 is D3DTEXF_LINEAR.
    EXPECT_EQ(std::vector<std::string>{"StretchRect(" + front + ", {0, 0, 1280, 720}, " + back +
                                       ", {0, 152, 1280, 872}, 2)"},
              m_recorder.Calls_Named("StretchRect"));
    EXPECT_TRUE(Called("SetRenderTarget(0, " + front + ")"))
        << "the frame draws into the off-screen image through the target manager";
    m_recorder.Clear_Calls();
    Frame();
    // Asks only for at least one Present, because this frame also shows the window and applies the
    // settings. The exact count is checked on the next, settled frame.
    EXPECT_FALSE(m_recorder.Calls_Named("Present").empty());
    EXPECT_TRUE(m_display->Is_Window_Shown());
    m_recorder.Clear_Calls();
    Frame();
    EXPECT_EQ(1u, m_recorder.Calls_Named("Present").size());
    int hooked = 0;
    // The hook captures a local by reference, so no frame may run once the test body has returned.
    m_display->Set_Frame_Hook([&](Display_Control&) { ++hooked; });
    Frame();
    EXPECT_EQ(1, hooked);
}

TEST_F(Display_Test, A_Lost_Device_Suspends_Rendering_Until_It_Can_Be_Reset_Without_Recursing)
{
    Open(1280, 720);
    Settle();
    Render_Target* system = Target("system");
    // Kept to compare after the reset. Whoever holds the cell must find the new texture through
    // the same pointer.
    Texture_Cell* cell = system->Get_Texture_Cell();
    m_recorder.Set_Device_Lost(true);
    // Cleared after the device is marked lost, so that the count of TestCooperativeLevel below
    // starts with the lost frame.
    m_recorder.Clear_Calls();
    Frame();
    EXPECT_TRUE(Is_Rendering_Suspended());
    EXPECT_TRUE(m_recorder.Calls_Named("Reset").empty());
    EXPECT_TRUE(m_recorder.Calls_Named("StretchRect").empty()) << "nothing is drawn for a lost frame";
    // The runner's frames go on; each asks once.
    for (int i = 0; i < 3; ++i)
        m_display->Update_Suspended();
    EXPECT_TRUE(Is_Rendering_Suspended());
    EXPECT_EQ(4u, m_recorder.Calls_Named("TestCooperativeLevel").size()) << "the lost frame's and one per frame";

    m_recorder.Set_Device_Lost(false);
    // This one call has to do the whole recovery: see that the device is back, reset it, make the
    // resources again and lift the suspension.
    m_display->Update_Suspended();
    EXPECT_FALSE(Is_Rendering_Suspended());
    ASSERT_EQ(1u, m_recorder.Calls_Named("Reset").size());
    // Direct3D 9 refuses a Reset while default-pool resources still exist. The recorded line must
    // therefore not mention anything "alive", and the message prints it if it does.
    EXPECT_EQ(std::string::npos, m_recorder.Calls_Named("Reset")[0].find("alive")) << m_recorder.Calls_Named("Reset")[0];
    // The cell is the same object as before the loss, while the texture inside it has been made
    // again.
    EXPECT_EQ(cell, system->Get_Texture_Cell());
    EXPECT_NE(nullptr, cell->p_hw_texture);
    EXPECT_NE(nullptr, Display().Get_Back_Buffer());
    EXPECT_NE(nullptr, Target("frontbuffer")->Get_Bind_Surface());
    m_recorder.Clear_Calls();
    // One whole frame after the recovery shows that drawing has really resumed, with a single copy
    // into the back buffer.
    Frame();
    EXPECT_EQ(1u, m_recorder.Calls_Named("StretchRect").size());
}

TEST_F(Display_Test, Resources_A_Reset_Could_Not_Make_Are_Made_On_A_Later_Frame_And_Never_Drawn_Through)
{
    Open(1280, 720);
    Settle();
    m_recorder.Set_Device_Lost(true);
    Frame();
    m_recorder.Set_Device_Lost(false);
    // The off-screen image surface fails to come back.
    m_recorder.Fail_Next("CreateRenderTarget", D3DERR_OUTOFVIDEOMEMORY);
    m_display->Update_Suspended();
    // The reset itself went through, but the image has no surface yet. The display has to live
    // with this null until a later attempt succeeds.
    EXPECT_EQ(nullptr, Target("frontbuffer")->Get_Bind_Surface());
    m_recorder.Clear_Calls();
    // Makes the retry fail as well, so the next frame still has no surface and must skip its copy
    // instead of passing null to the device.
    m_recorder.Fail_Next("CreateRenderTarget", D3DERR_OUTOFVIDEOMEMORY);
    Frame();
    EXPECT_TRUE(m_recorder.Calls_Named("StretchRect").empty());
    Frame();
    EXPECT_NE(nullptr, Target("frontbuffer")->Get_Bind_Surface());
    // The log was cleared before both frames, so a count of one means that only the second, with
    // its surface back, copied the image.
    EXPECT_EQ(1u, m_recorder.Calls_Named("StretchRect").size());
}

TEST_F(Display_Test, A_New_Window_Size_Remakes_Default_Pool_Resources_And_Keeps_Managed_Ones)
{
    Open(1280, 720);
    // A texture in the managed pool, which Direct3D 9 keeps across a Reset, unlike the default
    // pool. It is the control for the check that only the default-pool resources are made again.
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(D3D_OK, Display().Get_Device()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed,
                                                            nullptr));
    // Releases the texture when the test body ends, even if an ASSERT returns early, and so before
    // TearDown looks for live objects.
    const std::unique_ptr<IDirect3DTexture9, void (*)(IDirect3DTexture9*)> keep(
        managed, [](IDirect3DTexture9* t) { t->Release(); });
    const std::string managed_name = m_recorder.Name_Of(managed);
    Settle();
    Noted_Resizes resizes;
    // The display is given a pointer to a local. The test takes it back below, before the listener
    // goes out of scope.
    m_display->Set_Resize_Listener(&resizes);
    const std::string old_system = m_recorder.Name_Of(Target("system")->Get_Texture_Cell()->p_hw_texture);
    // Full screen on the whole display: the back buffer takes the display's size.
    g_requested_fullscreen = true;
    // Set once the requested values are in place; the next frame acts on them and clears the flag.
    g_display_settings_pending = true;
    Frame();
    // The full-screen size depends on the display the test runs on, so the expected values are
    // worked out from it and not written down.
    const vzn::Platform_Size size = vzn::Get_Window_Size();
    ASSERT_TRUE(vzn::Is_Window_Fullscreen());
    ASSERT_EQ(1u, m_recorder.Calls_Named("Reset").size());
    // Interval 0x1 is D3DPRESENT_INTERVAL_ONE, so vsync stays on through the switch to full
    // screen.
    EXPECT_EQ("Reset(" + std::to_string(size.width) + "x" + std::to_string(size.height) + ", interval 0x1)",
              m_recorder.Calls_Named("Reset")[0]);
    const Render_Size fitted = Fit_Aspect(size.width, size.height, 16.0f / 9.0f);
    EXPECT_EQ(fitted.width, m_display->Get_Render_Size()->width);
    EXPECT_EQ(fitted.height, m_display->Get_Render_Size()->height);
    Render_Target* system = Target("system");
    EXPECT_EQ(fitted.height, system->Get_Size().height);
    // A different name means a different texture: the old one was released for the reset and a new
    // one made at the fitted size.
    EXPECT_NE(old_system, m_recorder.Name_Of(system->Get_Texture_Cell()->p_hw_texture));
    // Half of the spare rows lie above the image. On a display of 1920 x 1200 that is (1200 -
    // 1080) / 2 = 60, and on a 16:9 display it is 0.
    EXPECT_EQ(DWORD(size.height - fitted.height) / 2, Display().Get_Letterbox_Viewport().Y);
    EXPECT_FALSE(g_display_settings_pending);
    EXPECT_EQ(managed_name, m_recorder.Name_Of(managed)) << "managed resources survive a reset";
    // The picture-sized targets of the game are let go before and made at the new picture size after.
    EXPECT_EQ((std::vector<std::string>{"lost", "reset " + std::to_string(fitted.width) + "x" +
                                                    std::to_string(fitted.height)}),
              resizes.m_calls);
    m_display->Set_Resize_Listener(nullptr);
    // A further frame must draw normally without another Reset, which shows that the change was
    // applied once and not on every frame.
    m_recorder.Clear_Calls();
    Frame();
    EXPECT_TRUE(m_recorder.Calls_Named("Reset").empty());
    EXPECT_EQ(1u, m_recorder.Calls_Named("StretchRect").size());
}

TEST_F(Display_Test, Toggling_Vsync_Resets_The_Device_With_The_New_Interval)
{
    Open(1280, 720);
    Settle();
    // Read before the request, so the expected line shows the same size and only the interval
    // differs.
    const vzn::Platform_Size size = vzn::Get_Window_Size();
    g_requested_vsync = false;
    g_display_settings_pending = true;
    Frame();
    // 0x80000000 is D3DPRESENT_INTERVAL_IMMEDIATE, which presents without waiting for the vertical
    // blank. Comparing the whole list also rules out a second Reset.
    EXPECT_EQ(std::vector<std::string>{"Reset(" + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                       ", interval 0x80000000)"},
              m_recorder.Calls_Named("Reset"));
    EXPECT_FALSE(g_display_settings_pending);
    EXPECT_FALSE(m_display->Get_Vsync());
}

TEST_F(Display_Test, A_Request_That_Changes_Nothing_Leaves_The_Device_And_Clears_The_Pending_Flag)
{
    // The settings screen reads the flag to show the requested values in place of the window's:
    // left set, it would show a change that never comes.
    Open(1280, 720);
    // Settling first leaves vsync as the only difference, so the single Reset below can come only
    // from the first request.
    Settle();
    g_requested_vsync = false;
    g_display_settings_pending = true;
    Frame();
    ASSERT_EQ(1u, m_recorder.Calls_Named("Reset").size()) << "the first request changes the interval";
    m_recorder.Clear_Calls();
    // The same request again: nothing to change.
    g_display_settings_pending = true;
    Frame();
    EXPECT_FALSE(g_display_settings_pending);
    EXPECT_TRUE(m_recorder.Calls_Named("Reset").empty());
}

TEST_F(Display_Test, A_Window_Resized_Or_Switched_From_Outside_Gets_A_Back_Buffer_Of_Its_New_Size)
{
    Open(1280, 720);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(D3D_OK, Display().Get_Device()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed,
                                                            nullptr));
    const std::unique_ptr<IDirect3DTexture9, void (*)(IDirect3DTexture9*)> keep(
        managed, [](IDirect3DTexture9* t) { t->Release(); });
    const std::string managed_name = m_recorder.Name_Of(managed);
    Settle();
    SDL_Window* window = vzn::Get_Main_Window();
    // Builds the line the recorder writes for a Reset to this size with vsync on, which stays on
    // throughout this test.
    const auto reset_line = [](vzn::Platform_Size size) {
        return "Reset(" + std::to_string(size.width) + "x" + std::to_string(size.height) + ", interval 0x1)";
    };

    // A window event that changes nothing (our own resizes come back this way) resets nothing.
    SDL_Event same;
    // The whole union is zeroed first, so the fields not set below hold no stray values when the
    // event is read.
    SDL_zero(same);
    same.type = SDL_WINDOWEVENT;
    same.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // SDL window events name their window by id, so this is needed for the event to count as one
    // of the display's own window.
    same.window.windowID = SDL_GetWindowID(window);
    same.window.data1 = 1280;
    same.window.data2 = 720;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on failure.
    ASSERT_EQ(1, SDL_PushEvent(&same));
    ASSERT_TRUE(Pump_Platform_Events());
    Frame();
    EXPECT_TRUE(m_recorder.Calls_Named("Reset").empty());

    // The user drags the window to 1000 x 600: the display follows instead of forcing it back.
    const std::string old_system = m_recorder.Name_Of(Target("system")->Get_Texture_Cell()->p_hw_texture);
    // Resizes the window through SDL and not through the display, which therefore learns of it
    // only from the pumped events.
    SDL_SetWindowSize(window, 1000, 600);
    ASSERT_TRUE(Pump_Platform_Events());
    m_recorder.Clear_Calls();
    Frame();
    EXPECT_EQ(std::vector<std::string>{reset_line({1000, 600})}, m_recorder.Calls_Named("Reset"));
    EXPECT_EQ(1000, vzn::Get_Window_Size().width);
    EXPECT_EQ(600, vzn::Get_Window_Size().height);
    EXPECT_EQ(1000, m_display->Get_Render_Size()->width);
    // 1000 * 9 / 16 is 562.5, which rounds up to 563.
    EXPECT_EQ(563, m_display->Get_Render_Size()->height);
    // 600 - 563 leaves 37 rows, and half of that rounds down to 18. The image ends at row 18 + 563
    // = 581, so the bar below it is 19 rows high.
    EXPECT_EQ(DWORD(18), Display().Get_Letterbox_Viewport().Y);
    EXPECT_EQ(563, Target("system")->Get_Size().height);
    EXPECT_NE(old_system, m_recorder.Name_Of(Target("system")->Get_Texture_Cell()->p_hw_texture))
        << "default-pool resources are made again";
    EXPECT_EQ(managed_name, m_recorder.Name_Of(managed)) << "managed resources survive the reset";
    // With a real index here, the next settings check could take the window back to that mode's
    // size.
    EXPECT_EQ(-1, g_requested_display_mode) << "the options see a size that is no listed mode";
    EXPECT_EQ(std::vector<std::string>{"StretchRect(" +
                                       m_recorder.Name_Of(Target("frontbuffer")->Get_Bind_Surface()) +
                                       ", {0, 0, 1000, 563}, " + m_recorder.Name_Of(Display().Get_Back_Buffer()) +
                                       ", {0, 18, 1000, 581}, 2)"},
              m_recorder.Calls_Named("StretchRect"));
    // The events of the display's own window calls change nothing more.
    ASSERT_TRUE(Pump_Platform_Events());
    m_recorder.Clear_Calls();
    Frame();
    EXPECT_TRUE(m_recorder.Calls_Named("Reset").empty());
    EXPECT_EQ(1000, vzn::Get_Window_Size().width);

    // The window manager switches to full screen and back.
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    ASSERT_TRUE(Pump_Platform_Events());
    m_recorder.Clear_Calls();
    Frame();
    const vzn::Platform_Size full = vzn::Get_Window_Size();
    EXPECT_EQ(std::vector<std::string>{reset_line(full)}, m_recorder.Calls_Named("Reset"));
    EXPECT_TRUE(g_requested_fullscreen);
    // A second pump and frame give the settings check its chance to undo the switch. It must not,
    // since the request now says full screen too.
    ASSERT_TRUE(Pump_Platform_Events());
    Frame();
    EXPECT_TRUE(vzn::Is_Window_Fullscreen()) << "the settings check keeps what the window manager chose";

    SDL_SetWindowFullscreen(window, 0);
    ASSERT_TRUE(Pump_Platform_Events());
    m_recorder.Clear_Calls();
    Frame();
    // The window takes whatever size SDL gives it back; the display follows that size.
    EXPECT_EQ(std::vector<std::string>{reset_line(vzn::Get_Window_Size())}, m_recorder.Calls_Named("Reset"));
    // The request has to follow the window on the way back as well, or a later settings check
    // would see full screen still asked for.
    EXPECT_FALSE(g_requested_fullscreen);
    EXPECT_FALSE(vzn::Is_Window_Fullscreen());
}

TEST_F(Display_Test, Every_Listed_Mode_Applies_Windowed_And_Full_Screen_As_The_Settings_Request_It)
{
    // The settings screen asks through the requested globals and checks the result by the
    // remembered window size and the window's flags: each request must come out as asked.
    vzn::List_Display_Modes(0); // as the runner does at start
    Open(320, 240);
    Settle();
    const int count = vzn::Get_Display_Mode_Count();
    ASSERT_GT(count, 0);
    // Each mode is asked for windowed, full screen and windowed again, so both entering and
    // leaving full screen are covered. Nothing is put back between modes, so each request starts
    // from the state the one before it left.
    for (int mode = 0; mode < count; ++mode)
        for (const bool fullscreen : {false, true, false}) {
            // Adds the mode and the window state to any failure inside the loop, which would
            // otherwise not say which request went wrong.
            SCOPED_TRACE(testing::Message() << "mode " << mode << (fullscreen ? " full screen" : " windowed"));
            const vzn::Platform_Size size = vzn::Get_Display_Mode(mode);
            g_requested_display_mode = mode;
            g_requested_fullscreen = fullscreen;
            g_display_settings_pending = true;
            Frame();
            // The first frame changes the window, and the pump then delivers the events of that
            // change. The second frame must take them as its own doing and leave the result alone.
            ASSERT_TRUE(Pump_Platform_Events());
            Frame();
            EXPECT_FALSE(g_display_settings_pending);
            EXPECT_EQ(mode, g_requested_display_mode) << "a mode that could not be set is dropped to -1";
            EXPECT_EQ(fullscreen, vzn::Is_Window_Fullscreen());
            // The remembered size and the actual one are checked separately, because the settings
            // screen judges by the first while the user sees the second.
            EXPECT_EQ(size.width, vzn::Get_Remembered_Window_Size().width);
            EXPECT_EQ(size.height, vzn::Get_Remembered_Window_Size().height);
            EXPECT_EQ(mode, vzn::Find_Current_Display_Mode()) << "the settings would report a failure";
            EXPECT_EQ(size.width, vzn::Get_Window_Size().width);
            EXPECT_EQ(size.height, vzn::Get_Window_Size().height);
        }
}

using Display_Death_Test = Display_Test;

TEST_F(Display_Death_Test, An_Unfit_Adapter_Ends_The_Process_With_A_Failure_Code)
{
    // In this style the child process runs the test again from its start instead of forking in the
    // middle, which suits a process where SDL may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The capabilities are changed before Open, because the adapter is judged while the display is
    // being created.
    m_recorder.Config().caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    // Open runs in the child process only, so here in the parent m_display stays empty and the
    // next case can call Open again.
    EXPECT_EXIT(Open(1280, 720), ::testing::ExitedWithCode(1), "");
    // Puts the shader version back to 3.0, so the missing vertex type is the only thing wrong with
    // the adapter in the next case.
    m_recorder.Config().caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    m_recorder.Config().caps.DeclTypes &= ~D3DDTCAPS_FLOAT16_2;
    EXPECT_EXIT(Open(1280, 720), ::testing::ExitedWithCode(1), "");
    JQZ_D3D9::Set_Direct3D_Factory(nullptr);
    EXPECT_EXIT(Open(1280, 720), ::testing::ExitedWithCode(1), "");
    vzn::Destroy_Window();
}

} // namespace
