// Test fixture: an event system on a loopback output, test tones, a manifest, rendering and measuring.
#pragma once

#include "Sound/FMOD_Layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sound_Test {

/// The manifest the fixture writes as "tessery.fev".
extern const char* const TEST_MANIFEST;

/// Log lines captured from the layer.
std::vector<std::string>& Captured_Log();

/// An initialised event system rendering only when the test asks, media path at the tones.
class Sound_Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    /// Loads TEST_MANIFEST and decodes all its data at once.
    FMOD::EventProject* Load_Test_Project();
    /// The system id of a loaded event by name (-1 when missing).
    int Event_Id(const char* name);
    /// A new instance by name.
    FMOD::Event* Get(const char* name);
    /// Runs seconds of game steps at 60 per second (update, then render); returns the stereo output.
    std::vector<float> Step(float seconds);
    /// Root mean square of one channel (0 left, 1 right, -1 both) of interleaved stereo.
    static float Rms(const std::vector<float>& stereo, int channel = -1);

    static std::string s_folder;
    FMOD::EventSystem* m_events = nullptr;
    FMOD::System* m_system = nullptr;
};

} // namespace Sound_Test
