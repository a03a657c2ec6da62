// The movie player: one clip's picture clock and its sound on an SDL audio device; the process's
// movie (the splash) through free functions, and players of their own for whoever needs one.
#pragma once

#include "Base/Types.h"

#include <SDL.h>

#include <functional>
#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {

struct Movie_Decoder;

/// The clock a player times pictures with, in ms; empty: SDL's ticks.
using Movie_Clock_Function = std::function<JQZ_ORVO::u32()>;

/// One clip at a time: its decoder, the picture that is due, its clock and its sound device. A
/// pause holds for good: a paused player never plays again, even after a new Start. Start, Stop
/// and the destructor on the thread that opens and closes SDL's devices; Update and the picture
/// queries on one thread at a time.
class Movie_Player {
public:
    /// What a player does when its clip's sound cannot be heard (no sound device opens).
    enum class Without_Sound {
        Refuse, ///< the start fails and the clip counts as finished
        Play_Silently, ///< the pictures play by the clock and the sound is dropped
    };

    explicit Movie_Player(Without_Sound without_sound = Without_Sound::Refuse);
    ~Movie_Player();
    Movie_Player(const Movie_Player&) = delete;
    Movie_Player& operator=(const Movie_Player&) = delete;

    /// Opens the clip and waits for its first picture and sound. False when the file cannot be
    /// decoded, lacks a picture or a sound stream, or (Refuse) no sound device opens; the clip then
    /// counts as finished. Every start is ended by Stop.
    bool Start(const char* path);
    /// Once per frame: true when a picture is due now; its planes are then readable until the next call.
    bool Update();
    /// The due picture's planes (IYUV): Y of width x height bytes, U and V of (width / 2) x (height / 2).
    const JQZ_ORVO::u8* Get_Plane_Y() const;
    const JQZ_ORVO::u8* Get_Plane_U() const;
    const JQZ_ORVO::u8* Get_Plane_V() const;
    /// Size of the due picture; 0 without one.
    JQZ_ORVO::u32 Get_Width() const;
    JQZ_ORVO::u32 Get_Height() const;
    /// When the due picture is to be shown, in ms from the start.
    JQZ_ORVO::u32 Get_Play_Time() const;
    /// True when the clip has nothing more to show (also after a failed start).
    bool Is_Finished() const;
    /// Stops the clock and the sound for good.
    void Pause();
    bool Is_Paused() const;
    /// Frees the picture, closes the sound device and ends the decoder; a pause stays.
    void Stop();
    /// A sound device is open for the clip.
    bool Has_Sound_Device() const;
    /// The decoder of the clip that plays, or none.
    Movie_Decoder* Get_Decoder() const;
    void Set_Clock(Movie_Clock_Function clock);
    /// Sound frames handed to the audio device since the clip started.
    JQZ_ORVO::u32 Get_Sound_Frames_Played() const;

    /// SDL's audio callback of the player given as user: the queued sound as 16-bit samples,
    /// silence when none is left.
    static void Fill_Audio(void* player, Uint8* stream, int length);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// The process's movie player (the splash's); it refuses a clip it cannot hear.
Movie_Player& Get_Process_Movie_Player();

/// The process's movie, as Movie_Player does it.
bool Start_Movie(const char* path);
bool Update_Movie();
const JQZ_ORVO::u8* Get_Movie_Plane_Y();
const JQZ_ORVO::u8* Get_Movie_Plane_U();
const JQZ_ORVO::u8* Get_Movie_Plane_V();
JQZ_ORVO::u32 Get_Movie_Width();
JQZ_ORVO::u32 Get_Movie_Height();
JQZ_ORVO::u32 Get_Movie_Play_Time();
bool Movie_Finished();
/// Stops the clock and the sound for good: a paused player never plays again.
void Pause_Movie();
/// Frees the picture, closes the sound device and ends the decoder.
void Stop_Movie();

/// SDL's audio callback: user is the player (null: the process's).
void Fill_Movie_Audio(void* user, Uint8* stream, int length);
/// One decoded sample as a 16-bit one: clamped to [-1, 1], scaled by 32767 and truncated.
JQZ_ORVO::s16 Movie_Sample_To_S16(float sample);

/// The decoder of the process's movie, or none.
Movie_Decoder* Get_Movie_Decoder();

/// The clock the process's player times pictures with, in ms; null: SDL's ticks.
using Movie_Clock = JQZ_ORVO::u32 (*)();
void Set_Movie_Clock(Movie_Clock clock);
/// Sound frames handed to the audio device since the process's movie started.
JQZ_ORVO::u32 Get_Movie_Sound_Frames_Played();

} // namespace JQZ_Ombrelite_Jul_2007
