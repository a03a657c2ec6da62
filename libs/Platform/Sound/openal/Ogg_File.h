// Reading Ogg Vorbis files through vorbisfile: whole-file decoding for samples, chunks for streams.
#pragma once

#include "Sound/FMOD_Layer.h"

#include <cstdint>
#include <string>
#include <vector>

struct OggVorbis_File;

namespace JQZ_Sound_AL {

/// One open Ogg Vorbis file, decoded to interleaved 16-bit samples.
class Ogg_File {
public:
    Ogg_File();
    ~Ogg_File();
    Ogg_File(const Ogg_File&) = delete;
    Ogg_File& operator=(const Ogg_File&) = delete;

    /// Opens and checks the file (1 or 2 channels, a sane rate); FMOD_OK or why not.
    FMOD_RESULT Open(const std::string& path);
    /// Channels (1 or 2) of the open file.
    int Get_Channels() const { return m_channels; }
    /// Frames per second of the open file.
    int Get_Rate() const { return m_rate; }
    /// Decodes up to max_frames frames; returns the frames written (0 at the end or on an error).
    int Read_Frames(int16_t* out, int max_frames);
    /// Goes back to the first frame; false when the file cannot seek.
    bool Rewind();
    /// True when a read stopped on a decoding error rather than the end.
    bool Has_Failed() const { return m_failed; }

private:
    OggVorbis_File* m_file;
    int m_channels = 0;
    int m_rate = 0;
    bool m_failed = false;
};

/// Decoded sound: interleaved 16-bit frames.
struct Decoded_Sound {
    std::vector<int16_t> samples; ///< frames x channels
    int channels = 0;             ///< 1 or 2
    int rate = 0;                 ///< frames per second
};

/// Longest sample decoded whole; longer sounds must be streamed.
constexpr int MAX_SAMPLE_SECONDS = 120;

/// Decodes a whole file into out; FMOD_OK, or why not (logged).
FMOD_RESULT Decode_Ogg_File(const std::string& path, Decoded_Sound* out);

} // namespace JQZ_Sound_AL
