// Ogg Vorbis encoding of synthesised sounds with libvorbisenc.
#pragma once

#include "Sound_Synth.h"

#include <string>
#include <vector>

namespace Sound_Gen {

/// The sound as an Ogg Vorbis file (variable bit rate at quality -0.1 .. 1, one logical stream of
/// the given serial number); false with error set when the encoder refuses the sound's format.
bool Encode_Ogg(const Sound& sound, float quality, int serial, std::vector<JQZ_ORVO::u8>& out, std::string& error);

} // namespace Sound_Gen
