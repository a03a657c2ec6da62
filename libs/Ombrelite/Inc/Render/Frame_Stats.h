// The frame statistics and frame timings that the runner writes and the debug pages read.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Frames per second and the steps of the last frame.
class Frame_Stats {
public:
    /// Frames per second over the last measuring window (0 until measured).
    float Get_Leading_Float() const { return m_fps; }
    /// Stores the frames per second.
    void Set_Leading_Float(float fps) { m_fps = fps; }
    /// Steps run in the last frame.
    JQZ_ORVO::s32 Get_Steps_Run() const { return m_steps_run; }
    /// Stores the steps run.
    void Set_Steps_Run(JQZ_ORVO::s32 steps) { m_steps_run = steps; }
    /// Steps skipped in the last frame.
    JQZ_ORVO::s32 Get_Skipped_Count() const { return m_skipped; }
    /// Stores the steps skipped.
    void Set_Skipped_Count(JQZ_ORVO::s32 skipped) { m_skipped = skipped; }
    /// Whether the frame-rate counter is shown.
    bool Get_Fps_Counter() const { return m_fps_counter; }
    /// Shows or hides the frame-rate counter.
    void Set_Fps_Counter(bool on) { m_fps_counter = on; }

private:
    float m_fps = 0.0f;
    JQZ_ORVO::s32 m_steps_run = 0;
    JQZ_ORVO::s32 m_skipped = 0;
    bool m_fps_counter = false;
};

/// Milliseconds of the last frame's parts.
struct Frame_Timings {
    /// Busy time of the logic steps and the frame update.
    float update_ms = 0.0f;
    /// Time spent rendering.
    float render_ms = 0.0f;
    /// Sampled, not shown.
    float other_ms = 0.0f;
    /// Time spent waiting.
    float wait_ms = 0.0f;
};

/// The process's frame statistics, created on first use.
Frame_Stats& Get_Frame_Stats();
/// The process's frame timings, created on first use.
Frame_Timings& Get_Frame_Timings();

} // namespace JQZ_Ombrelite_Jul_2007
