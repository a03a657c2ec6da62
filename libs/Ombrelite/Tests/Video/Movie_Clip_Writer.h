// Test support: small Ogg clips encoded at test time, Theora pictures of solid colours and a Vorbis tone.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace Movie_Test {

/// One solid picture colour in video-range Y'CbCr.
struct Colour {
    JQZ_ORVO::u8 y, cb, cr;
};

/// What a clip holds.
struct Clip_Spec {
    bool video = true;
    bool audio = true;
    JQZ_ORVO::u32 width = 64;
    JQZ_ORVO::u32 height = 48;
    JQZ_ORVO::u32 fps = 10;
    /// One picture per colour; without video, the clip still lasts that many frame times.
    std::vector<Colour> colours;
    JQZ_ORVO::s32 rate = 22050;
    JQZ_ORVO::s32 channels = 1;
    float tone_hz = 441.0f;
    float amplitude = 0.5f;
    /// The sound's pages are held back until this many pictures are in the file (0: none).
    JQZ_ORVO::u32 sound_after_pictures = 0;
    /// Each picture's sound goes into the file this many pictures after it (0: beside it).
    JQZ_ORVO::u32 sound_lag_pictures = 0;
    /// The colour space written into the picture stream's first header (-1: unspecified).
    int colour_space = -1;
    /// Where the picture region starts in the coded frame (Theora allows odd offsets).
    JQZ_ORVO::u32 pic_x = 0;
    JQZ_ORVO::u32 pic_y = 0;
    /// Pictures of a pattern that differs at every pixel and moves from picture to picture, in
    /// place of the solid colours (which then only give the number of pictures).
    bool patterned = false;
};

/// Six distinct colours.
std::vector<Colour> Six_Colours();

/// Encodes the clip into path; false when an encoder or the file failed.
bool Write_Clip(const std::string& path, const Clip_Spec& spec);

/// The whole file's bytes ("" when it cannot be read).
std::string Read_File(const std::string& path);
/// Writes bytes as the whole file.
bool Write_File(const std::string& path, const std::string& bytes);

/// One Ogg page of a clip: its bytes, its stream's serial number (the picture stream is 1, the
/// sound stream 2) and its number in that stream (a sound stream's pages 0 and 1 hold its headers).
struct Clip_Page {
    std::string bytes;
    JQZ_ORVO::u32 serial;
    JQZ_ORVO::u32 number;
};
/// The pages of a clip's bytes, in file order (up to the first bytes that are no page).
std::vector<Clip_Page> Split_Pages(const std::string& bytes);

} // namespace Movie_Test
