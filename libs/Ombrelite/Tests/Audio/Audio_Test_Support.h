// Audio test support: tones written once per process, manifests, an audio system on a loopback output.
#pragma once

#include "Audio/Audio_System.h"
#include "Audio_System_Impl.h"
#include "Core/Log_Capture.h"
#include "Thread/Thread_Starter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Audio_Test {

/// Samples per second of the loopback output.
constexpr int Output_Rate = 44100;

/// The folder of this process's tones (written before the first test) and of the tests' manifests,
/// ending in '/'. "tone.ogg": 1 s mono 440 Hz; "blip.ogg": 0.25 s mono 660 Hz; "music.ogg": 1.5 s
/// stereo 330 Hz; all at amplitude 0.5.
const std::string& Media_Folder();

/// The manifest header with every category the game uses.
std::string Manifest_Header();

/// Writes a manifest file into the media folder.
void Write_Manifest(const std::string& file_name, const std::string& text);

/// Root mean square of one channel (0 left, 1 right, -1 both) of interleaved stereo.
float Rms(const std::vector<float>& stereo, int channel = -1);

/// A thread starter whose sleep returns at once and is counted.
class Instant_Thread_Starter : public JQZ_Thread_Nov_2004::Thread_Starter_Impl {
public:
    void Sleep(float seconds) override { m_slept += seconds; }
    float m_slept = 0.0f;
};

/// An initialised audio system (media path at the tones) on a loopback output the test renders,
/// with the log captured.
class Audio_Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes header + events as file_name and loads it (all data decoded before the call returns).
    void Load(const std::string& file_name, const std::string& events);
    /// seconds of logic steps at 60 per second: the audio update, then each_step(1/60) when set,
    /// then 1/60 s of output rendered; returns the stereo output.
    std::vector<float> Step(float seconds);
    /// Destroys the audio system now (for tests of the shut-down).
    void Destroy_Audio();

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Instant_Thread_Starter m_starter;
    JQZ_ORVO::Owner_Ptr<JQZ_PLAT_Audio_Oct_2004::Audio_System> m_audio_owner;
    JQZ_PLAT_Audio_Oct_2004::Audio_System_Impl* m_audio = nullptr;
    std::function<void(float)> m_each_step;
};

} // namespace Audio_Test
