// The fixed-step cycler: steps owed to the clock, the frame update, and the waits between frames.
#include "Engine/System_Cycler.h"

#include "Core/Log.h"
#include "Debug/Debug_Console.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Control_Mapper.h"
#include "Engine/Game_Logic.h"
#include "Exceptions/Assert.h"
#include "Input/Input.h"
#include "Render/Frame_Stats.h"
#include "Thread/Thread_Starter.h"

#include <new>
#include <sched.h>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_Core_Dec_2005::Timer_Reading;
using JQZ_Core_Dec_2005::Timer_Seconds_Between;
using JQZ_ORVO::u32;

namespace {

// Below this much time left the wait yields instead of sleeping: sleeps overshoot by up to about a
// millisecond, so the last stretch is spun to keep the steps on time.
constexpr float Spin_Threshold = 0.002f;
// Taken off each sleep so that an overshoot still ends in time: with 5 ms left the wait sleeps 4
// ms, and the caller's loop asks again for the rest.
constexpr float Sleep_Margin = 0.001f;

// The longest lag that is still run; beyond it the backlog is dropped (a stall, a debugger break).
constexpr float Max_Lag = 2.0f;

// Steps still owed after this many in one Run are counted as skipped.
constexpr int Max_Steps_Per_Frame = 5;

// The standard bad-allocation exception, with the description the main loop's log line quotes.
class Out_Of_Memory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

Control_Mapper_Factory* Find_System_Control_Mapper_Factory()
{
    return Find_Control_Mapper_Factory(Get_Component_Id_Registry().Get_Id("system"));
}

} // namespace

Timer_Reading Cycler_Clock_Impl::Now() { return JQZ_Core_Dec_2005::Read_Timer(); }

// May return before the time is up, so the caller has to read the clock again and repeat.
void Cycler_Clock_Impl::Wait(float remaining)
{
    JQZ_Thread_Nov_2004::Thread_Starter* starter = JQZ_Thread_Nov_2004::Get_Thread_Starter();
    if (remaining > Spin_Threshold)
        starter->Sleep(remaining - Sleep_Margin);
    else
        starter->Yield();
}

Cycler_Clock_Paced::Cycler_Clock_Paced() : m_now(JQZ_Core_Dec_2005::Read_Timer()) {}

void Cycler_Clock_Paced::Wait(float remaining)
{
    // Moves the stored time instead of sleeping. The floor of 0.1 ms makes even a wait of zero or
    // less advance it, so a loop that waits on this clock makes progress.
    JQZ_Core_Dec_2005::Timer_Add_Seconds(m_now, remaining > 0.0f ? remaining : 1e-4f);
}

JQZ_ORVO::Vector<JQZ_Pivrex_Sep_2002::Pollable_Device*>& Get_Extra_Pollable_Devices()
{
    // Built on first use, so code that runs during static initialisation can already add devices.
    static JQZ_ORVO::Vector<JQZ_Pivrex_Sep_2002::Pollable_Device*> s_devices;
    return s_devices;
}

u32 Count_Affinity_Processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this thread may run on, which can be fewer than the machine has; a
    // failed query counts as one.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<u32>(count) : 1;
}

void New_Handler()
{
    JQZ_ORVO::Report_Assertion("Impl\\Engine\\Game_Runner", 77, "!\"OUT OF MEMORY: New_Handler() called!\". ", nullptr);
    // A new handler that returns makes operator new try again, so without freed memory it would be
    // called over and over. Throwing ends that, and the type is still caught as std::bad_alloc.
    throw Out_Of_Memory();
}

System_Cycler::System_Cycler(Cycler_Clock& clock) : m_clock(clock)
{
    JQZ_Core_Dec_2005::Create_Scheduler(m_frame_scheduler, 0.1f);
    JQZ_Core_Dec_2005::Create_Scheduler(m_step_scheduler, 0.1f);
    u32 processors = Count_Affinity_Processors();
    // One worker fewer than the allowed processors, but at least one: 8 processors give 7 workers,
    // 1 gives 1.
    Create_Task_Bagger(m_task_bagger, processors > 1 ? processors - 1 : 1);
    // Read after the workers are created, so that their setup does not count as lag.
    m_time_reference = m_clock.Now();
    Publish_Schedulers(m_step_scheduler.Get(), m_frame_scheduler.Get());
    std::set_new_handler(New_Handler);
    if (Control_Mapper_Factory* factory = Find_System_Control_Mapper_Factory())
        factory->Activate();
}

System_Cycler::~System_Cycler()
{
    JQZ_LOG("~System_Cycler - Remove log listener");
    JQZ_Core_Dec_2005::Set_Log_Listener(2, JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Log_Listener>());
    if (Control_Mapper_Factory* factory = Find_System_Control_Mapper_Factory())
        factory->Deactivate();
    // Withdrawn before they die so that nothing registers on a deleted scheduler.
    Publish_Schedulers(nullptr, nullptr);
    // The bagger goes first because its destructor joins the workers, so no job is still running
    // when the schedulers are deleted.
    m_task_bagger.Reset();
    m_step_scheduler.Reset();
    m_frame_scheduler.Reset();
}

// Runs one step of s seconds, waits until the clock is m seconds past the reference, runs the
// further steps owed and ends with one frame update. The result is the time spent without the
// waits. s must be above zero, or the lag would never shrink and the loop would not end.
float System_Cycler::Run(float dt, float s, float m, float c)
{
    const Timer_Reading start = m_clock.Now();
    if (dt < 0.0f)
        dt = 0.0f;
    // Caps dt at c; written as a negation so that a NaN also becomes c.
    if (!(dt < c))
        dt = c;

    int steps = 0;
    int skipped = 0;
    bool stopped = false;
    float waited = 0.0f;
    float lag = 0.0f;
    bool first = true;
    // With s and m at 0.01 and a measured lag of 0.035, the lag falls to 0.025, 0.015 and 0.005,
    // so three steps run in all.
    while (first || lag >= s) {
        if (!stopped) {
            const Timer_Reading before = m_clock.Now();
            Step(s);
            const float duration = Timer_Seconds_Between(m_clock.Now(), before);
            if (m_step_observer)
                m_step_observer(duration);
            ++steps;
            // A step that takes longer than the time it covers cannot catch up. Later passes then
            // only count and move the reference on, which drops the backlog instead of leaving it
            // to the next call.
            if (duration > s || steps >= Max_Steps_Per_Frame)
                stopped = true;
        } else {
            ++skipped;
        }
        // The lag is measured only in here, so with m at zero or below exactly one step runs.
        if (first && m > lag) {
            const Timer_Reading wait_start = m_clock.Now();
            for (;;) {
                const Timer_Reading now = m_clock.Now();
                lag = Timer_Seconds_Between(now, m_time_reference);
                // A reference in the future or too far behind is given up and restarts from now. m
                // must therefore stay below Max_Lag, or the lag would be reset before it could
                // reach m.
                if (lag < 0.0f || lag > Max_Lag) {
                    m_time_reference = now;
                    lag = 0.0f;
                }
                if (lag >= m)
                    break;
                m_clock.Wait(m - lag);
            }
            waited += Timer_Seconds_Between(m_clock.Now(), wait_start);
        }
        // Advances by whole steps, not to the current time, so the unused part of the lag carries
        // over to the next call.
        JQZ_Core_Dec_2005::Timer_Add_Seconds(m_time_reference, s);
        lag -= s;
        first = false;
    }

    Update_Frame(dt);
    m_last = {steps, skipped};
    Frame_Stats& stats = Get_Frame_Stats();
    stats.Set_Steps_Run(steps);
    stats.Set_Skipped_Count(skipped);
    return Timer_Seconds_Between(m_clock.Now(), start) - waited;
}

void System_Cycler::Step(float s)
{
    m_step_scheduler->Cycle(s);
    // Polled ahead of the game logic, so that its update can work with this step's device state.
    for (JQZ_Pivrex_Sep_2002::Pollable_Device* device : Get_Extra_Pollable_Devices())
        device->Poll();
    if (Game_Logic* logic = Game_Logic::Instance())
        logic->Update(s);
    if (Debug_Console* console = Debug_Console::Instance())
        console->Step(s);
}

void System_Cycler::Update_Frame(float dt)
{
    m_frame_scheduler->Cycle(dt);
    if (Game_Logic* logic = Game_Logic::Instance())
        logic->Update_Frame(dt);
    if (Debug_Console* console = Debug_Console::Instance())
        console->Update_Frame(dt);
}

} // namespace JQZ_Ombrelite_Jul_2007
