// The game runner's frame (steps, render, frame rate) and the main loop that drives it.
#include "Engine/Game_Runner.h"

#include "Core/Log.h"
#include "Debug/Debug_Console.h"
#include "Display/Display_Control.h"
#include "Engine/Game_Logic.h"
#include "Exceptions/Exception.h"
#include "Render/Frame_Stats.h"
#include "Render/Game_Renderer.h"
#include "SDL_Platform/SDL_Platform.h"

#include <exception>
#include <cfenv>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_Core_Dec_2005::Timer_Reading;
using JQZ_Core_Dec_2005::Timer_Seconds_Between;

namespace {

Game_Runner* g_current_runner = nullptr;
Game_Logic* g_current_logic = nullptr;

// Frames counted before a frame rate is stored.
constexpr JQZ_ORVO::s32 Rate_Window_Frames = 5;
constexpr float Min_Rate_Window_Seconds = 0.01f;

} // namespace

Game_Runner_Impl::Game_Runner_Impl(Cycler_Clock* clock)
{
    if (clock == nullptr) {
        m_own_clock.Reset(new Cycler_Clock_Impl);
        clock = m_own_clock.Get();
    }
    m_clock = clock;
    m_control.Reset(new Game_Runner_Control_Impl);
    m_cycler.Reset(new System_Cycler(*m_clock));
    m_profiler.Reset(new Ingame_Profiler(m_clock));
    Create_Debug_Console(m_debug_console);
    m_last_frame_reading = m_clock->Now();
    // The scenes move on by the same clock as the game (a paced one in paced runs).
    if (Game_Renderer* renderer = Game_Renderer::Instance())
        renderer->Set_Clock(m_clock);
}

Game_Runner_Impl::~Game_Runner_Impl()
{
    if (Game_Renderer* renderer = Game_Renderer::Instance())
        renderer->Set_Clock(nullptr);
    m_profiler.Reset();
    m_cycler.Reset();
    m_debug_console.Reset();
    m_control.Reset();
}

void Game_Runner_Impl::Run_Frame()
{
    try {
        Run_Frame_Unguarded();
    } catch (const JQZ_ORVO::Exception& e) {
        JQZ_LOG("********** Exception occurred in main game loop! ********** \n");
        JQZ_LOG("Message: %s\n", e.Get_Message());
        throw;
    } catch (const std::exception& e) {
        JQZ_LOG("********** Exception occurred in main game loop! ********** \n");
        JQZ_LOG("Message: %s\n", e.what());
        throw;
    } catch (...) {
        JQZ_LOG("********** Exception occurred in main game loop! ********** \n");
        throw;
    }
}

void Game_Runner_Impl::Run_Frame_Unguarded()
{
    m_profiler->Begin_Frame();
    const Timer_Reading now = m_clock->Now();
    m_frame_time = Timer_Seconds_Between(now, m_last_frame_reading);
    m_last_frame_reading = now;
    m_profiler->Start_Update();

    const float step = m_control->Get_Step();
    const float busy = m_cycler->Run(m_frame_time, step, m_control->Get_Min_Frame_Time(), 8.0f * step);

    if (!Is_Rendering_Suspended()) {
        m_profiler->Start_Render();
        if (Game_Renderer* renderer = Game_Renderer::Instance())
            renderer->Render();
    } else if (Display_Control* display = Display_Control::Instance()) {
        // The device is lost: one attempt per frame to get it back, the game running meanwhile.
        display->Update_Suspended();
    }

    Get_Frame_Timings().update_ms = busy * 1000.0f;

    if (m_rate_countdown <= 0) {
        const Timer_Reading reading = m_clock->Now();
        const float elapsed = Timer_Seconds_Between(reading, m_rate_window_reading);
        if (m_rate_frame_count > 0 && elapsed > Min_Rate_Window_Seconds)
            Get_Frame_Stats().Set_Leading_Float(static_cast<float>(m_rate_frame_count) / elapsed);
        m_rate_window_reading = reading;
        m_rate_countdown = Rate_Window_Frames;
        m_rate_frame_count = 0;
    }
    ++m_rate_frame_count;
    --m_rate_countdown;
}

void Create_Game_Runner(JQZ_ORVO::Owner_Ptr<Game_Runner>& out, Cycler_Clock* clock)
{
    out.Reset(new Game_Runner_Impl(clock));
}

bool Pump_Platform_Events()
{
    bool quit = vzn::Take_Quit_Signal();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        vzn::Handle_Platform_Event(event);
        if (event.type == SDL_QUIT)
            quit = true;
    }
    return !quit;
}

void Run_Main_Loop(Game_Runner* runner, Game_Logic* logic)
{
    g_current_runner = runner;
    g_current_logic = logic;
    // Round to nearest; SSE has no precision control (floats are single precision already), and the
    // flush-to-zero bit set by the runner stays as it is.
    fesetround(FE_TONEAREST);
    for (;;) {
        if (!Pump_Platform_Events())
            break;
        runner->Run_Frame();
        if (logic->Is_Quit_Requested())
            break;
    }
    g_current_runner = nullptr;
    g_current_logic = nullptr;
}

Game_Runner* Get_Current_Game_Runner() { return g_current_runner; }
Game_Logic* Get_Current_Game_Logic() { return g_current_logic; }

} // namespace JQZ_Ombrelite_Jul_2007
