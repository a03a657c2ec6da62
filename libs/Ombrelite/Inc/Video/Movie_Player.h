// The movie player: the one movie that plays, its picture clock and its sound on an SDL audio device.
#pragma once

#include "Base/Types.h"

#include <SDL.h>

namespace JQZ_Ombrelite_Jul_2007 {

/// Opens the movie and waits for its first picture and sound. False when the file cannot be
/// decoded, lacks a picture or a sound stream, or no sound device opens; the movie then counts as
/// finished. Every start is ended by Stop_Movie.
bool Start_Movie(const char* path);
/// Once per frame: true when a picture is due now; its planes are then readable until the next call.
bool Update_Movie();
/// The due picture's planes (IYUV): Y of width x height bytes, U and V of (width / 2) x (height / 2).
const JQZ_ORVO::u8* Get_Movie_Plane_Y();
const JQZ_ORVO::u8* Get_Movie_Plane_U();
const JQZ_ORVO::u8* Get_Movie_Plane_V();
/// Size of the due picture; 0 without one.
JQZ_ORVO::u32 Get_Movie_Width();
JQZ_ORVO::u32 Get_Movie_Height();
/// When the due picture is to be shown, in ms from the start.
JQZ_ORVO::u32 Get_Movie_Play_Time();
/// True when the movie has nothing more to show (also after a failed start).
bool Movie_Finished();
/// Stops the clock and the sound for good: a paused player never plays again.
void Pause_Movie();
/// Frees the picture, closes the sound device and ends the decoder.
void Stop_Movie();

/// SDL's audio callback: the queued sound as 16-bit samples, silence when none is left.
void Fill_Movie_Audio(void* user, Uint8* stream, int length);
/// One decoded sample as a 16-bit one: clamped to [-1, 1], scaled by 32767 and truncated.
JQZ_ORVO::s16 Movie_Sample_To_S16(float sample);

struct Movie_Decoder;
/// The decoder of the movie that plays, or none.
Movie_Decoder* Get_Movie_Decoder();

/// The clock the player times pictures with, in ms; null: SDL's ticks.
using Movie_Clock = JQZ_ORVO::u32 (*)();
void Set_Movie_Clock(Movie_Clock clock);
/// Sound frames handed to the audio device since the movie started.
JQZ_ORVO::u32 Get_Movie_Sound_Frames_Played();

} // namespace JQZ_Ombrelite_Jul_2007
