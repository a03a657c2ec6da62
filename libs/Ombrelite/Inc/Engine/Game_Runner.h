// The game runner: one frame at a time (steps, render, frame rate), and the main loop around it.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Core/Timer.h"
#include "Debug/Ingame_Profiler.h"
#include "Engine/Game_Runner_Control.h"
#include "Engine/System_Cycler.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Debug_Console;
class Game_Logic;

/// Runs the game one frame per call.
class Game_Runner {
public:
    virtual ~Game_Runner() = default;
    /// One frame: the logic steps it owes, the frame update, rendering, the frame rate.
    virtual void Run_Frame() = 0;
};

/// The engine's runner: the rate control, the cycler and the debug console.
class Game_Runner_Impl : public Game_Runner {
public:
    /// Control, cycler (on clock, or the real clock when null), console; the first frame's time
    /// counts from here.
    explicit Game_Runner_Impl(Cycler_Clock* clock = nullptr);
    /// Profiler, cycler, console, then the control.
    ~Game_Runner_Impl() override;
    Game_Runner_Impl(const Game_Runner_Impl&) = delete;
    Game_Runner_Impl& operator=(const Game_Runner_Impl&) = delete;

    /// Logs and rethrows an exception that escapes the frame.
    void Run_Frame() override;

    /// The rate control.
    Game_Runner_Control_Impl& Get_Control() { return *m_control; }
    /// The cycler.
    System_Cycler& Get_Cycler() { return *m_cycler; }
    /// The profiler that times each frame's update and render.
    Ingame_Profiler& Get_Profiler() { return *m_profiler; }

private:
    void Run_Frame_Unguarded();

    JQZ_ORVO::Owner_Ptr<Game_Runner_Control_Impl> m_control;
    JQZ_ORVO::Owner_Ptr<Debug_Console> m_debug_console;
    JQZ_ORVO::Owner_Ptr<System_Cycler> m_cycler;
    JQZ_ORVO::Owner_Ptr<Cycler_Clock> m_own_clock;
    Cycler_Clock* m_clock;
    float m_frame_time = 0.0f;
    JQZ_Core_Dec_2005::Timer_Reading m_last_frame_reading = 0;
    JQZ_Core_Dec_2005::Timer_Reading m_rate_window_reading = 0;
    JQZ_ORVO::s32 m_rate_countdown = 100;
    JQZ_ORVO::s32 m_rate_frame_count = -99999;
    JQZ_ORVO::Owner_Ptr<Ingame_Profiler> m_profiler;
};

/// Makes a Game_Runner_Impl on clock (kept, not owned), or on the real clock when it is null.
void Create_Game_Runner(JQZ_ORVO::Owner_Ptr<Game_Runner>& out, Cycler_Clock* clock = nullptr);

/// Hands every pending SDL event to the platform layer; false when one of them was a quit event.
bool Pump_Platform_Events();

/// Publishes runner and logic, then runs frames until a quit event or the logic's quit request.
void Run_Main_Loop(Game_Runner* runner, Game_Logic* logic);

/// The runner of the running main loop (null outside it).
Game_Runner* Get_Current_Game_Runner();
/// The game logic of the running main loop (null outside it).
Game_Logic* Get_Current_Game_Logic();

} // namespace JQZ_Ombrelite_Jul_2007
