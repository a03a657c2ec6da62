// The movie player: picture timing and skipping on the main thread, sound through SDL's audio thread.
#include "Video/Movie_Player.h"

#include "Video/Movie_Decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s16;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

constexpr u32 Max_Queued_Pictures = 30;
constexpr Uint16 Sound_Buffer_Samples = 2048;

struct Queued_Sound {
    std::unique_ptr<Movie_Audio> packet;
    s32 position = 0; // frames already played
};

struct Movie_Player_State {
    Movie_Decoder* decoder = nullptr;
    std::unique_ptr<Movie_Frame> current;
    bool current_shown = false; // the current picture was due once already
    std::unique_ptr<Movie_Audio> first_sound;
    u32 frame_ms = 0;
    bool started = false;
    u32 start_tick = 0;
    bool paused = false;
    u32 elapsed = 0;
    bool failed = false;
    const u8* plane_y = nullptr;
    const u8* plane_u = nullptr;
    const u8* plane_v = nullptr;
    // Read by SDL's audio thread under the device lock.
    std::deque<Queued_Sound> sounds;
    SDL_AudioDeviceID device = 0;
    bool audio_started_here = false;
    std::atomic<u32> frames_played{0};
    Movie_Clock clock = nullptr;
};

Movie_Player_State g_movie;

u32 Now()
{
    return g_movie.clock ? g_movie.clock() : SDL_GetTicks();
}

void Clear_Planes()
{
    g_movie.plane_y = g_movie.plane_u = g_movie.plane_v = nullptr;
}

// The picture taken from the decoder but not yet shown still belongs to the movie, also after
// the decoder has given out everything (the last picture, or the only one).
bool Has_Something_To_Show()
{
    return Is_Decoding(g_movie.decoder) || (g_movie.current && !g_movie.current_shown);
}

void Take_Picture(std::unique_ptr<Movie_Frame> picture)
{
    g_movie.current = std::move(picture);
    g_movie.current_shown = false;
}

void Queue_Movie_Audio(std::unique_ptr<Movie_Audio> packet)
{
    // Nothing takes sound before a device is open.
    if (!g_movie.device)
        return;
    SDL_LockAudioDevice(g_movie.device);
    g_movie.sounds.push_back({std::move(packet), 0});
    SDL_UnlockAudioDevice(g_movie.device);
}

void Queue_Available_Sound()
{
    while (std::unique_ptr<Movie_Audio> packet = Get_Movie_Audio(g_movie.decoder))
        Queue_Movie_Audio(std::move(packet));
}

// Ends the wait of a start that can never get its first picture and sound.
bool Fail_Start(const char* path, const char* why)
{
    SDL_Log("Movie '%s' cannot play: %s\n", path, why);
    g_movie.failed = true;
    return false;
}

} // namespace

s16 Movie_Sample_To_S16(float sample)
{
    if (sample < -1.0f)
        return -32768;
    if (sample > 1.0f)
        return 32767;
    return s16(sample * 32767.0f);
}

void Fill_Movie_Audio(void*, Uint8* stream, int length)
{
    if (length <= 0)
        return;
    s32 room = length / 2;
    s16* out = reinterpret_cast<s16*>(stream);
    while (room > 0 && !g_movie.sounds.empty()) {
        Queued_Sound& head = g_movie.sounds.front();
        const Movie_Audio& packet = *head.packet;
        const s32 channels = packet.channels > 0 ? packet.channels : 1;
        // Whole frames only, so that a frame's channels never split across two buffers.
        const s32 left = (packet.frames - head.position) * channels;
        const s32 count = std::min(room - room % channels, left);
        if (count <= 0) {
            if (left <= 0)
                g_movie.sounds.pop_front();
            else
                break;
            continue;
        }
        const float* in = packet.samples.data() + std::size_t(head.position) * std::size_t(channels);
        for (s32 i = 0; i < count; ++i)
            out[i] = Movie_Sample_To_S16(in[i]);
        out += count;
        room -= count;
        head.position += count / channels;
        g_movie.frames_played.fetch_add(u32(count / channels));
        if (head.position >= packet.frames)
            g_movie.sounds.pop_front();
    }
    const std::size_t used = std::size_t(reinterpret_cast<Uint8*>(out) - stream);
    std::memset(stream + used, 0, std::size_t(length) - used);
}

bool Start_Movie(const char* path)
{
    g_movie.failed = false;
    g_movie.frames_played.store(0);
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        g_movie.audio_started_here = true;
    g_movie.decoder = Start_Decoding(path, Max_Queued_Pictures, Movie_Format_IYUV);
    if (!g_movie.decoder) {
        SDL_Log("Failed to start decoding '%s'!\n", path ? path : "");
        g_movie.failed = true;
        return false;
    }
    // The decoder always ends (end of file, failure) or tells that its sound has ended: when it
    // does, or tells that a stream is missing, before both a picture and a sound came, they never will.
    while (!g_movie.first_sound || !g_movie.current) {
        const bool done = Is_Decoder_Done(g_movie.decoder);
        // Read before the sound is taken: what was decoded is queued before the end is told.
        const bool sound_ended = Is_Sound_Ended(g_movie.decoder);
        if (!g_movie.first_sound)
            g_movie.first_sound = Get_Movie_Audio(g_movie.decoder);
        if (!g_movie.current)
            Take_Picture(Get_Movie_Video(g_movie.decoder));
        if (g_movie.first_sound && g_movie.current)
            break;
        bool has_video = false, has_audio = false;
        if (Is_Prepared(g_movie.decoder, &has_video, &has_audio) && (!has_video || !has_audio))
            return Fail_Start(path, has_video ? "no sound stream" : "no picture stream");
        // The decoder rests on a full picture queue once the sound has ended: no sound is coming.
        if (!g_movie.first_sound && sound_ended && !done)
            return Fail_Start(path, "it has no sound");
        if (done)
            return Fail_Start(path, Has_Decode_Error(g_movie.decoder) ? "the file could not be decoded"
                                                                      : "it ended before its first picture and sound");
        SDL_Delay(10);
    }
    const double fps = g_movie.current->frames_per_second;
    g_movie.frame_ms = fps > 0.0 ? u32(1000.0 / fps) : 0;

    SDL_AudioSpec want{};
    want.freq = g_movie.first_sound->rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(g_movie.first_sound->channels > 0 && g_movie.first_sound->channels <= 8
                              ? g_movie.first_sound->channels
                              : 0);
    want.samples = Sound_Buffer_Samples;
    want.callback = Fill_Movie_Audio;
    SDL_AudioSpec have{};
    // A device of its own, started paused: other sound output never shares it.
    g_movie.device = want.channels ? SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) : 0;
    // A film is its pictures with their sound: without a sound device it is refused, and the
    // caller goes on without it (a later update finds nothing to show).
    if (!g_movie.device)
        return Fail_Start(path, "no sound device opened");
    Queue_Movie_Audio(std::move(g_movie.first_sound));
    Queue_Available_Sound();
    return true;
}

bool Update_Movie()
{
    if (g_movie.paused || g_movie.failed || !Has_Something_To_Show())
        return false;
    if (!g_movie.started) {
        g_movie.started = true;
        g_movie.start_tick = Now();
        if (g_movie.device)
            SDL_PauseAudioDevice(g_movie.device, 0);
    }
    if (g_movie.elapsed != 0 && g_movie.current && g_movie.current->play_ms <= g_movie.elapsed) {
        g_movie.current.reset();
        Clear_Planes();
    }
    g_movie.elapsed = Now() - g_movie.start_tick;
    const u32 elapsed = g_movie.elapsed;
    bool due = false;
    if (!g_movie.current)
        Take_Picture(Get_Movie_Video(g_movie.decoder));
    if (g_movie.current && g_movie.current->play_ms <= elapsed) {
        // Behind by a frame or more: skip to the newest picture that is less than a frame late.
        if (g_movie.frame_ms != 0 && elapsed - g_movie.current->play_ms >= g_movie.frame_ms) {
            while (std::unique_ptr<Movie_Frame> next = Get_Movie_Video(g_movie.decoder)) {
                Take_Picture(std::move(next));
                // A picture not yet due counts as less than a frame late (no wrap-around).
                if (g_movie.current->play_ms > elapsed || elapsed - g_movie.current->play_ms < g_movie.frame_ms)
                    break;
            }
        }
        const Movie_Frame& picture = *g_movie.current;
        g_movie.plane_y = picture.pixels.data();
        g_movie.plane_u = g_movie.plane_y + std::size_t(picture.width) * picture.height;
        g_movie.plane_v = g_movie.plane_u + std::size_t(picture.width / 2) * (picture.height / 2);
        g_movie.current_shown = true;
        due = true;
    }
    Queue_Available_Sound();
    return due;
}

const u8* Get_Movie_Plane_Y() { return g_movie.plane_y; }
const u8* Get_Movie_Plane_U() { return g_movie.plane_u; }
const u8* Get_Movie_Plane_V() { return g_movie.plane_v; }
u32 Get_Movie_Width() { return g_movie.current ? g_movie.current->width : 0; }
u32 Get_Movie_Height() { return g_movie.current ? g_movie.current->height : 0; }
u32 Get_Movie_Play_Time() { return g_movie.current ? g_movie.current->play_ms : 0; }

bool Movie_Finished()
{
    return g_movie.failed || !Has_Something_To_Show();
}

void Pause_Movie()
{
    if (g_movie.paused)
        return;
    if (g_movie.device)
        SDL_LockAudioDevice(g_movie.device);
    g_movie.paused = true;
    if (g_movie.device) {
        SDL_UnlockAudioDevice(g_movie.device);
        SDL_PauseAudioDevice(g_movie.device, 1);
    }
}

void Stop_Movie()
{
    g_movie.started = false;
    g_movie.start_tick = 0;
    g_movie.elapsed = 0;
    g_movie.current.reset();
    g_movie.first_sound.reset();
    Clear_Planes();
    // Whatever the start opened is closed, so that the next movie finds the sound free.
    if (g_movie.device) {
        SDL_CloseAudioDevice(g_movie.device);
        g_movie.device = 0;
    }
    g_movie.sounds.clear();
    if (g_movie.audio_started_here) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_movie.audio_started_here = false;
    }
    Stop_Decoding(g_movie.decoder);
    g_movie.decoder = nullptr;
    g_movie.failed = false;
    g_movie.frame_ms = 0;
    // A pause holds for the clip it stopped: a skipped splash must not leave every later
    // cinematic without pictures and sound.
    g_movie.paused = false;
}

Movie_Decoder* Get_Movie_Decoder() { return g_movie.decoder; }

void Set_Movie_Clock(Movie_Clock clock) { g_movie.clock = clock; }

u32 Get_Movie_Sound_Frames_Played() { return g_movie.frames_played.load(); }

} // namespace JQZ_Ombrelite_Jul_2007
