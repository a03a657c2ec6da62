// The movie player: picture timing and skipping on the main thread, sound through SDL's audio thread.
#include "Video/Movie_Player.h"

#include "Video/Movie_Decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>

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

} // namespace

struct Movie_Player::State {
    explicit State(Without_Sound without) : without_sound(without) {}

    const Without_Sound without_sound;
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
    bool holds_audio = false; // this player's reference on SDL's audio subsystem
    std::atomic<u32> frames_played{0};
    Movie_Clock_Function clock;

    u32 Now() const { return clock ? clock() : SDL_GetTicks(); }

    void Clear_Planes() { plane_y = plane_u = plane_v = nullptr; }

    // The picture taken from the decoder but not yet shown still belongs to the clip, also after
    // the decoder has given out everything (the last picture, or the only one).
    bool Has_Something_To_Show() const { return Is_Decoding(decoder) || (current && !current_shown); }

    void Take_Picture(std::unique_ptr<Movie_Frame> picture)
    {
        current = std::move(picture);
        current_shown = false;
    }

    void Queue_Audio(std::unique_ptr<Movie_Audio> packet)
    {
        // Without a device the sound is dropped: nothing would ever take it.
        if (!device)
            return;
        SDL_LockAudioDevice(device);
        sounds.push_back({std::move(packet), 0});
        SDL_UnlockAudioDevice(device);
    }

    void Queue_Available_Sound()
    {
        while (std::unique_ptr<Movie_Audio> packet = Get_Movie_Audio(decoder))
            Queue_Audio(std::move(packet));
    }

    // Ends the wait of a start that can never get its first picture and sound.
    bool Fail_Start(const char* path, const char* why)
    {
        SDL_Log("Movie '%s' cannot play: %s\n", path, why);
        failed = true;
        return false;
    }

    void Fill(Uint8* stream, int length)
    {
        s32 room = length / 2;
        s16* out = reinterpret_cast<s16*>(stream);
        while (room > 0 && !sounds.empty()) {
            Queued_Sound& head = sounds.front();
            const Movie_Audio& packet = *head.packet;
            const s32 channels = packet.channels > 0 ? packet.channels : 1;
            // Whole frames only, so that a frame's channels never split across two buffers.
            const s32 left = (packet.frames - head.position) * channels;
            const s32 count = std::min(room - room % channels, left);
            if (count <= 0) {
                if (left <= 0)
                    sounds.pop_front();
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
            frames_played.fetch_add(u32(count / channels));
            if (head.position >= packet.frames)
                sounds.pop_front();
        }
        const std::size_t used = std::size_t(reinterpret_cast<Uint8*>(out) - stream);
        std::memset(stream + used, 0, std::size_t(length) - used);
    }
};

s16 Movie_Sample_To_S16(float sample)
{
    if (sample < -1.0f)
        return -32768;
    if (sample > 1.0f)
        return 32767;
    return s16(sample * 32767.0f);
}

Movie_Player::Movie_Player(Without_Sound without_sound) : m_state(new State(without_sound)) {}

Movie_Player::~Movie_Player() { Stop(); }

void Movie_Player::Fill_Audio(void* player, Uint8* stream, int length)
{
    if (length <= 0)
        return;
    State& state = *static_cast<Movie_Player*>(player ? player : &Get_Process_Movie_Player())->m_state;
    state.Fill(stream, length);
}

bool Movie_Player::Start(const char* path)
{
    State& s = *m_state;
    s.failed = false;
    s.frames_played.store(0);
    // Each player holds a reference of its own on SDL's audio (SDL counts them), so that one
    // player's stop never closes the sound of another.
    if (!s.holds_audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        s.holds_audio = true;
    s.decoder = Start_Decoding(path, Max_Queued_Pictures, Movie_Format_IYUV);
    if (!s.decoder) {
        SDL_Log("Failed to start decoding '%s'!\n", path ? path : "");
        s.failed = true;
        return false;
    }
    // The decoder always ends (end of file, failure) or tells that its sound has ended: when it
    // does, or tells that a stream is missing, before both a picture and a sound came, they never will.
    while (!s.first_sound || !s.current) {
        const bool done = Is_Decoder_Done(s.decoder);
        // Read before the sound is taken: what was decoded is queued before the end is told.
        const bool sound_ended = Is_Sound_Ended(s.decoder);
        if (!s.first_sound)
            s.first_sound = Get_Movie_Audio(s.decoder);
        if (!s.current)
            s.Take_Picture(Get_Movie_Video(s.decoder));
        if (s.first_sound && s.current)
            break;
        bool has_video = false, has_audio = false;
        if (Is_Prepared(s.decoder, &has_video, &has_audio) && (!has_video || !has_audio))
            return s.Fail_Start(path, has_video ? "no sound stream" : "no picture stream");
        // The decoder rests on a full picture queue once the sound has ended: no sound is coming.
        if (!s.first_sound && sound_ended && !done)
            return s.Fail_Start(path, "it has no sound");
        if (done)
            return s.Fail_Start(path, Has_Decode_Error(s.decoder) ? "the file could not be decoded"
                                                                  : "it ended before its first picture and sound");
        SDL_Delay(10);
    }
    const double fps = s.current->frames_per_second;
    s.frame_ms = fps > 0.0 ? u32(1000.0 / fps) : 0;

    SDL_AudioSpec want{};
    want.freq = s.first_sound->rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(s.first_sound->channels > 0 && s.first_sound->channels <= 8 ? s.first_sound->channels : 0);
    want.samples = Sound_Buffer_Samples;
    want.callback = &Movie_Player::Fill_Audio;
    want.userdata = this;
    SDL_AudioSpec have{};
    // A device of its own, started paused: other sound output never shares it.
    s.device = want.channels && s.holds_audio ? SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) : 0;
    if (!s.device) {
        // A film is its pictures with their sound: a player that refuses it lets the caller go on
        // without it (a later update finds nothing to show).
        if (s.without_sound == Without_Sound::Refuse)
            return s.Fail_Start(path, "no sound device opened");
        SDL_Log("Movie '%s' plays without sound: no sound device opened\n", path);
        s.first_sound.reset();
        s.Queue_Available_Sound();
        return true;
    }
    s.Queue_Audio(std::move(s.first_sound));
    s.Queue_Available_Sound();
    return true;
}

bool Movie_Player::Update()
{
    State& s = *m_state;
    if (s.paused || s.failed || !s.Has_Something_To_Show())
        return false;
    if (!s.started) {
        s.started = true;
        s.start_tick = s.Now();
        if (s.device)
            SDL_PauseAudioDevice(s.device, 0);
    }
    if (s.elapsed != 0 && s.current && s.current->play_ms <= s.elapsed) {
        s.current.reset();
        s.Clear_Planes();
    }
    s.elapsed = s.Now() - s.start_tick;
    const u32 elapsed = s.elapsed;
    bool due = false;
    if (!s.current)
        s.Take_Picture(Get_Movie_Video(s.decoder));
    if (s.current && s.current->play_ms <= elapsed) {
        // Behind by a frame or more: skip to the newest picture that is less than a frame late.
        if (s.frame_ms != 0 && elapsed - s.current->play_ms >= s.frame_ms) {
            while (std::unique_ptr<Movie_Frame> next = Get_Movie_Video(s.decoder)) {
                s.Take_Picture(std::move(next));
                // A picture not yet due counts as less than a frame late (no wrap-around).
                if (s.current->play_ms > elapsed || elapsed - s.current->play_ms < s.frame_ms)
                    break;
            }
        }
        const Movie_Frame& picture = *s.current;
        s.plane_y = picture.pixels.data();
        s.plane_u = s.plane_y + std::size_t(picture.width) * picture.height;
        s.plane_v = s.plane_u + std::size_t(picture.width / 2) * (picture.height / 2);
        s.current_shown = true;
        due = true;
    }
    s.Queue_Available_Sound();
    return due;
}

const u8* Movie_Player::Get_Plane_Y() const { return m_state->plane_y; }
const u8* Movie_Player::Get_Plane_U() const { return m_state->plane_u; }
const u8* Movie_Player::Get_Plane_V() const { return m_state->plane_v; }
u32 Movie_Player::Get_Width() const { return m_state->current ? m_state->current->width : 0; }
u32 Movie_Player::Get_Height() const { return m_state->current ? m_state->current->height : 0; }
u32 Movie_Player::Get_Play_Time() const { return m_state->current ? m_state->current->play_ms : 0; }

bool Movie_Player::Is_Finished() const { return m_state->failed || !m_state->Has_Something_To_Show(); }

void Movie_Player::Pause()
{
    State& s = *m_state;
    if (s.paused)
        return;
    if (s.device)
        SDL_LockAudioDevice(s.device);
    s.paused = true;
    if (s.device) {
        SDL_UnlockAudioDevice(s.device);
        SDL_PauseAudioDevice(s.device, 1);
    }
}

bool Movie_Player::Is_Paused() const { return m_state->paused; }

void Movie_Player::Stop()
{
    State& s = *m_state;
    s.started = false;
    s.start_tick = 0;
    s.elapsed = 0;
    s.current.reset();
    s.first_sound.reset();
    s.Clear_Planes();
    // Whatever the start opened is closed, so that the next clip finds the sound free.
    if (s.device) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
    s.sounds.clear();
    if (s.holds_audio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.holds_audio = false;
    }
    Stop_Decoding(s.decoder);
    s.decoder = nullptr;
    s.failed = false;
    s.frame_ms = 0;
}

bool Movie_Player::Has_Sound_Device() const { return m_state->device != 0; }

Movie_Decoder* Movie_Player::Get_Decoder() const { return m_state->decoder; }

void Movie_Player::Set_Clock(Movie_Clock_Function clock) { m_state->clock = std::move(clock); }

u32 Movie_Player::Get_Sound_Frames_Played() const { return m_state->frames_played.load(); }

Movie_Player& Get_Process_Movie_Player()
{
    // Never destroyed: nothing may reach SDL from the process's exit, after SDL_Quit.
    static Movie_Player* const player = new Movie_Player(Movie_Player::Without_Sound::Refuse);
    return *player;
}

bool Start_Movie(const char* path) { return Get_Process_Movie_Player().Start(path); }
bool Update_Movie() { return Get_Process_Movie_Player().Update(); }
const u8* Get_Movie_Plane_Y() { return Get_Process_Movie_Player().Get_Plane_Y(); }
const u8* Get_Movie_Plane_U() { return Get_Process_Movie_Player().Get_Plane_U(); }
const u8* Get_Movie_Plane_V() { return Get_Process_Movie_Player().Get_Plane_V(); }
u32 Get_Movie_Width() { return Get_Process_Movie_Player().Get_Width(); }
u32 Get_Movie_Height() { return Get_Process_Movie_Player().Get_Height(); }
u32 Get_Movie_Play_Time() { return Get_Process_Movie_Player().Get_Play_Time(); }
bool Movie_Finished() { return Get_Process_Movie_Player().Is_Finished(); }
void Pause_Movie() { Get_Process_Movie_Player().Pause(); }
void Stop_Movie() { Get_Process_Movie_Player().Stop(); }

void Fill_Movie_Audio(void* user, Uint8* stream, int length) { Movie_Player::Fill_Audio(user, stream, length); }

Movie_Decoder* Get_Movie_Decoder() { return Get_Process_Movie_Player().Get_Decoder(); }

void Set_Movie_Clock(Movie_Clock clock)
{
    Get_Process_Movie_Player().Set_Clock(clock ? Movie_Clock_Function(clock) : Movie_Clock_Function());
}

u32 Get_Movie_Sound_Frames_Played() { return Get_Process_Movie_Player().Get_Sound_Frames_Played(); }

} // namespace JQZ_Ombrelite_Jul_2007
