// The movie decoder: an Ogg file with Theora pictures and Vorbis sound, decoded on a thread of its own
// into a queue of pictures and a queue of sound packets.
#pragma once

#include "Base/Types.h"

#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// How decoded pictures are laid out.
enum Movie_Format : JQZ_ORVO::u32 {
    Movie_Format_YV12 = 0, ///< Y plane, then Cr, then Cb (chroma at half width and height)
    Movie_Format_IYUV = 1, ///< Y plane, then Cb, then Cr (chroma at half width and height)
    Movie_Format_RGB = 2,  ///< 3 bytes a pixel
    Movie_Format_RGBA = 3, ///< 4 bytes a pixel, alpha 255
};

/// One decoded picture.
struct Movie_Frame {
    JQZ_ORVO::u32 play_ms = 0; ///< when it is due, from the start of the movie
    double frames_per_second = 0.0;
    JQZ_ORVO::u32 width = 0;
    JQZ_ORVO::u32 height = 0;
    Movie_Format format = Movie_Format_IYUV;
    std::vector<JQZ_ORVO::u8> pixels;
};

/// One packet of decoded sound.
struct Movie_Audio {
    JQZ_ORVO::u32 play_ms = 0; ///< when its first sample is due
    JQZ_ORVO::s32 channels = 0;
    JQZ_ORVO::s32 rate = 0;   ///< samples a second
    JQZ_ORVO::s32 frames = 0; ///< samples per channel
    std::vector<float> samples; ///< interleaved by frame: frames x channels
};

struct Movie_Decoder;

/// Opens the file and starts its decoder thread, which keeps at most max_pictures pictures queued.
/// None when the file cannot be opened or the thread cannot start.
Movie_Decoder* Start_Decoding(const char* path, JQZ_ORVO::u32 max_pictures, Movie_Format format);
/// The oldest queued picture, or none.
std::unique_ptr<Movie_Frame> Get_Movie_Video(Movie_Decoder* decoder);
/// The oldest queued sound packet, or none.
std::unique_ptr<Movie_Audio> Get_Movie_Audio(Movie_Decoder* decoder);
/// True while something is queued or the thread may still queue more.
bool Is_Decoding(Movie_Decoder* decoder);
/// True once the headers were read; has_video and has_audio then tell which streams the file has.
bool Is_Prepared(Movie_Decoder* decoder, bool* has_video, bool* has_audio);
/// True when the thread ended on a failure (missing or bad headers, unsupported pictures) rather
/// than at the end of the file or on a halt.
bool Has_Decode_Error(Movie_Decoder* decoder);
/// True once the decoder will queue no more sound: the file's sound is all decoded (what was
/// decoded is queued before this turns true), or the thread ended.
bool Is_Sound_Ended(Movie_Decoder* decoder);
/// True once the decoder thread has ended (at the end of the file, on a failure or on a halt).
bool Is_Decoder_Done(Movie_Decoder* decoder);
/// Halts and joins the thread, frees everything still queued and the decoder.
void Stop_Decoding(Movie_Decoder* decoder);

/// Converts one Y'CbCr sample (video range) to 8-bit R, G, B.
void Movie_YCbCr_To_RGB(JQZ_ORVO::u8 y, JQZ_ORVO::u8 cb, JQZ_ORVO::u8 cr, JQZ_ORVO::u8 rgb[3]);

} // namespace JQZ_Ombrelite_Jul_2007
