// Ogg clips of Theora pictures and Vorbis sound, made from pictures and sound computed here.
#pragma once

#include "Base/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace Video_Gen {

/// One picture in video-range Y'CbCr 4:2:0: Y of width x height bytes, Cb and Cr of
/// (width / 2) x (height / 2) bytes each.
struct Picture {
    std::vector<JQZ_ORVO::u8> y, cb, cr;
};

/// The sample world's clips are made at the size the game shows them (16:9), so that nothing is
/// blown up on screen.
constexpr JQZ_ORVO::u32 Picture_Width = 960;
constexpr JQZ_ORVO::u32 Picture_Height = 540;

/// What a clip holds. Width and height are even.
struct Clip_Spec {
    JQZ_ORVO::u32 width = 128;
    JQZ_ORVO::u32 height = 72;
    JQZ_ORVO::u32 fps = 12;
    JQZ_ORVO::u32 pictures = 24;
    JQZ_ORVO::s32 rate = 22050;
    JQZ_ORVO::s32 channels = 1;
    /// Fills picture index (its planes already sized).
    std::function<void(JQZ_ORVO::u32 index, Picture& picture)> draw;
    /// The sound's sample at a time in seconds, -1 to 1 (null: silence).
    std::function<float(double seconds)> sound;
};

/// Encodes the clip, pages of the two streams interleaved picture by picture; false with error set
/// when an encoder refuses the clip's format.
bool Encode_Clip(const Clip_Spec& spec, std::vector<JQZ_ORVO::u8>& out, std::string& error);

/// The clips of the sample world's cinematics: "opening" and "ending", with their file names.
struct Named_Clip {
    std::string file_name;
    Clip_Spec spec;
};
std::vector<Named_Clip> Make_Cinematic_Clips();
/// The splash clip the first screen plays: a sphere of light that swells and fades.
Named_Clip Make_Splash_Clip();

} // namespace Video_Gen
