// The sample world's sounds, synthesised: a few short effects, a looping wind and two looping
// music pieces, the same samples on every run.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace Sound_Gen {

/// One synthesised sound: frames of channels interleaved samples in -1 .. 1.
struct Sound {
    std::string file_name; ///< the Ogg Vorbis file it is written to
    int channels = 1;
    int rate = 22050;          ///< frames per second
    bool loop = false;         ///< made to repeat without a seam
    std::vector<float> samples;

    /// Frames (samples per channel).
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

/// Our own seeded noise source (a 32-bit linear congruential generator): no run-time generator,
/// so the sounds never change with the C library.
class Noise {
public:
    explicit Noise(JQZ_ORVO::u32 seed) : m_state(seed) {}
    /// The next value, uniform in -1 .. 1.
    float Next();

private:
    JQZ_ORVO::u32 m_state;
};

/// A bell-like chime, mono, one second.
Sound Make_Chime();
/// A short bright click, mono.
Sound Make_Click();
/// A low thump, mono.
Sound Make_Thump();
/// Soft wind: filtered noise that breathes, mono, looping.
Sound Make_Wind_Loop();
/// The meadow's music: a bright pentatonic tune over a bass, stereo, looping.
Sound Make_Music_Meadow();
/// The quarry's music: a lower minor-pentatonic tune, stereo, looping.
Sound Make_Music_Quarry();
/// The hollow's music: a slow, dark tune in D minor over a walking bass, stereo, looping.
Sound Make_Music_Hollow();
/// The golem arena's music: a fast, driving minor riff over a pounding bass, stereo, looping.
Sound Make_Music_Arena();

/// Every sound the world's event project names.
std::vector<Sound> Make_All_Sounds();

} // namespace Sound_Gen
