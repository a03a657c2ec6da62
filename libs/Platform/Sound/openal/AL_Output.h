// The OpenAL output: a device (or a silent or test-driven loopback one), its clock and its reverb.
#pragma once

#include "Sound/FMOD_Layer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace JQZ_Sound_AL {

class Stream_Feeder;

/// How the output was opened.
enum Output_Kind {
    OUTPUT_NONE,            ///< not open
    OUTPUT_DEVICE,          ///< a real device (with ALSOFT_DRIVERS=null, OpenAL Soft's silent one)
    OUTPUT_SILENT_LOOPBACK, ///< no device could be opened: a loopback device rendered in real time, unheard
    OUTPUT_MANUAL_LOOPBACK, ///< tests: a loopback device rendered only on request
};

/// One OpenAL device and context, current for the whole process while open.
class AL_Output {
public:
    AL_Output() = default;
    ~AL_Output();
    AL_Output(const AL_Output&) = delete;
    AL_Output& operator=(const AL_Output&) = delete;

    /// Opens the device, or a loopback one when none opens; false only when OpenAL itself fails.
    bool Open(Stream_Feeder* feeder);
    /// Stops the clock thread, deletes the reverb and closes the device.
    void Close();
    /// How it was opened.
    Output_Kind Get_Kind() const { return m_kind; }
    /// Seconds on the mixing clock (rendered frames for loopback devices, wall time otherwise).
    double Now() const;
    /// Output frames per second.
    int Get_Rate() const { return m_rate; }
    /// Frames mixed per block.
    int Get_Block_Frames() const { return m_block_frames; }
    /// The reverb slot 3-D voices send to; 0 when the device has no effects.
    ALuint Get_Reverb_Slot() const { return m_reverb_slot; }
    /// Sets the reverb; a room level of -10000 turns it off.
    void Set_Reverb(const FMOD_REVERB_PROPERTIES& props);
    /// Manual loopback only: renders frames of interleaved stereo floats; false otherwise.
    bool Render(float* out, int frames);

private:
    void Open_Effects();
    void Run_Silent_Clock();

    Output_Kind m_kind = OUTPUT_NONE;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    Stream_Feeder* m_feeder = nullptr;
    int m_rate = 44100;
    int m_block_frames = 1024;
    ALuint m_reverb_slot = 0;
    ALuint m_reverb_effect = 0;
    std::atomic<long long> m_rendered_frames{0};
    std::chrono::steady_clock::time_point m_opened;
    std::thread m_clock_thread;
    std::atomic<bool> m_clock_quit{false};
};

/// Tests: when rate > 0 the next outputs opened are manual loopback devices at that rate.
void Set_Manual_Loopback_Rate(int rate);

} // namespace JQZ_Sound_AL
