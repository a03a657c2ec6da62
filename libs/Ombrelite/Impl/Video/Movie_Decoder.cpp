// The movie decoder's thread: Ogg pages into Theora pictures and Vorbis sound packets, queued for the player.
#include "Video/Movie_Decoder.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

struct Movie_Decoder {
    std::mutex mutex;
    std::condition_variable changed; // a queue shrank, the thread ended or a halt was asked for
    std::thread thread;
    std::atomic<bool> halt{false}; // written by the player's thread, polled by the decoder's
    bool thread_done = false;
    std::FILE* file = nullptr;
    u32 max_pictures = 0;
    bool prepared = false;
    bool has_video = false;
    bool has_audio = false;
    bool decode_error = false;
    bool sound_ended = false; // no more sound will be queued
    Movie_Format format = Movie_Format_IYUV;
    std::deque<std::unique_ptr<Movie_Frame>> pictures;
    std::deque<std::unique_ptr<Movie_Audio>> sounds;
};

namespace {

constexpr long Read_Size = 4096;
constexpr u32 Max_Frame_Side = 100000;
// Sides below the limit above can still multiply past a 32-bit size: pictures beyond this are refused.
constexpr JQZ_ORVO::u64 Max_Picture_Bytes = 256u << 20;
// While the pictures wait, sound is decoded on until it runs this far ahead of them...
constexpr double Sound_Lead_Seconds = 1.0;
// ...unless that means reading this much of the file (held as coded pictures) past the last picture.
constexpr JQZ_ORVO::u64 Max_Read_Ahead_Bytes = 64u << 20;

// Everything the codec libraries hold for one file; freed whatever way the thread ends.
struct Codec_State {
    ogg_sync_state sync;
    ogg_stream_state video_stream;
    ogg_stream_state audio_stream;
    bool video_chosen = false;
    bool audio_chosen = false;
    th_info theora_info;
    th_comment theora_comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* theora = nullptr;
    vorbis_info vorbis_info_;
    vorbis_comment vorbis_comment_;
    vorbis_dsp_state vorbis_dsp;
    vorbis_block vorbis_block_;
    bool vorbis_started = false;
    bool block_started = false;
    int theora_headers = 0;
    int vorbis_headers = 0;

    Codec_State()
    {
        ogg_sync_init(&sync);
        th_info_init(&theora_info);
        th_comment_init(&theora_comment);
        vorbis_info_init(&vorbis_info_);
        vorbis_comment_init(&vorbis_comment_);
    }
    ~Codec_State()
    {
        if (theora)
            th_decode_free(theora);
        if (setup)
            th_setup_free(setup);
        th_comment_clear(&theora_comment);
        th_info_clear(&theora_info);
        if (block_started)
            vorbis_block_clear(&vorbis_block_);
        if (vorbis_started)
            vorbis_dsp_clear(&vorbis_dsp);
        vorbis_comment_clear(&vorbis_comment_);
        vorbis_info_clear(&vorbis_info_);
        if (video_chosen)
            ogg_stream_clear(&video_stream);
        if (audio_chosen)
            ogg_stream_clear(&audio_stream);
        ogg_sync_clear(&sync);
    }
    Codec_State(const Codec_State&) = delete;
    Codec_State& operator=(const Codec_State&) = delete;
};

// Up to 4096 more bytes into the sync buffer; false at the end of the file or on a read error.
bool Read_More(Movie_Decoder& d, Codec_State& c)
{
    char* buffer = ogg_sync_buffer(&c.sync, Read_Size);
    if (!buffer)
        return false;
    const std::size_t got = std::fread(buffer, 1, std::size_t(Read_Size), d.file);
    if (got == 0)
        return false;
    ogg_sync_wrote(&c.sync, long(got));
    return true;
}

void Hand_Page(Codec_State& c, ogg_page& page)
{
    if (c.video_chosen)
        ogg_stream_pagein(&c.video_stream, &page);
    if (c.audio_chosen)
        ogg_stream_pagein(&c.audio_stream, &page);
}

// Beginning-of-stream pages pick the streams; the first other page ends the step.
bool Find_Streams(Movie_Decoder& d, Codec_State& c)
{
    for (;;) {
        if (!Read_More(d, c))
            return false;
        ogg_page page;
        while (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                Hand_Page(c, page);
                return c.video_chosen || c.audio_chosen;
            }
            ogg_stream_state candidate;
            if (ogg_stream_init(&candidate, ogg_page_serialno(&page)) != 0)
                continue;
            ogg_stream_pagein(&candidate, &page);
            ogg_packet packet;
            if (ogg_stream_packetout(&candidate, &packet) == 1) {
                if (!c.video_chosen && th_decode_headerin(&c.theora_info, &c.theora_comment, &c.setup, &packet) > 0) {
                    c.video_stream = candidate;
                    c.video_chosen = true;
                    c.theora_headers = 1;
                    continue;
                }
                if (!c.audio_chosen && vorbis_synthesis_headerin(&c.vorbis_info_, &c.vorbis_comment_, &packet) == 0) {
                    c.audio_stream = candidate;
                    c.audio_chosen = true;
                    c.vorbis_headers = 1;
                    continue;
                }
            }
            ogg_stream_clear(&candidate);
        }
    }
}

// The second and third header of each chosen stream.
bool Read_Headers(Movie_Decoder& d, Codec_State& c)
{
    ogg_packet packet;
    while ((c.video_chosen && c.theora_headers < 3) || (c.audio_chosen && c.vorbis_headers < 3)) {
        while (c.video_chosen && c.theora_headers < 3) {
            const int got = ogg_stream_packetout(&c.video_stream, &packet);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            // 0 is a picture packet before the setup header.
            if (th_decode_headerin(&c.theora_info, &c.theora_comment, &c.setup, &packet) <= 0)
                return false;
            ++c.theora_headers;
        }
        while (c.audio_chosen && c.vorbis_headers < 3) {
            const int got = ogg_stream_packetout(&c.audio_stream, &packet);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (vorbis_synthesis_headerin(&c.vorbis_info_, &c.vorbis_comment_, &packet) != 0)
                return false;
            ++c.vorbis_headers;
        }
        if ((!c.video_chosen || c.theora_headers >= 3) && (!c.audio_chosen || c.vorbis_headers >= 3))
            break;
        ogg_page page;
        if (ogg_sync_pageout(&c.sync, &page) > 0)
            Hand_Page(c, page);
        else if (!Read_More(d, c))
            return false;
    }
    return true;
}

bool Start_Codecs(Codec_State& c, double& fps)
{
    if (c.video_chosen) {
        const th_info& info = c.theora_info;
        if (info.frame_width >= Max_Frame_Side || info.frame_height >= Max_Frame_Side)
            return false;
        // Taken as its bytes: a header may carry a number th_colorspace does not name, and loading
        // such a value as the enum is undefined.
        int colour_space = 0;
        static_assert(sizeof colour_space == sizeof info.colorspace, "th_colorspace is an int");
        std::memcpy(&colour_space, &info.colorspace, sizeof colour_space);
        if (colour_space != TH_CS_UNSPECIFIED && colour_space != TH_CS_ITU_REC_470M &&
            colour_space != TH_CS_ITU_REC_470BG)
            return false;
        if (info.pixel_fmt != TH_PF_420)
            return false;
        if (info.pic_width == 0 || info.pic_height == 0 || info.pic_x + info.pic_width > info.frame_width ||
            info.pic_y + info.pic_height > info.frame_height)
            return false;
        if (JQZ_ORVO::u64(info.frame_width) * info.frame_height * 4 > Max_Picture_Bytes)
            return false;
        fps = info.fps_denominator ? double(info.fps_numerator) / double(info.fps_denominator) : 0.0;
        c.theora = th_decode_alloc(&c.theora_info, c.setup);
        if (!c.theora)
            return false;
        int level = 0;
        th_decode_ctl(c.theora, TH_DECCTL_SET_PPLEVEL, &level, sizeof level);
        th_setup_free(c.setup);
        c.setup = nullptr;
    }
    if (c.audio_chosen) {
        if (c.vorbis_info_.channels <= 0 || c.vorbis_info_.rate <= 0)
            return false;
        if (vorbis_synthesis_init(&c.vorbis_dsp, &c.vorbis_info_) != 0)
            return false;
        c.vorbis_started = true;
        if (vorbis_block_init(&c.vorbis_dsp, &c.vorbis_block_) != 0)
            return false;
        c.block_started = true;
    }
    return true;
}

// A plane row, or null when the region lies outside the plane the library handed out.
const u8* Row(const th_img_plane& plane, u32 x, u32 y, u32 width)
{
    if (x + width > u32(plane.width) || y >= u32(plane.height))
        return nullptr;
    return plane.data + std::ptrdiff_t(y) * plane.stride + x;
}

// The picture region of a decoded frame in the decoder's format; false when it does not fit. The
// region starts where the header says, odd offsets too (as libtheora decodes it); chroma starts at
// half the offset, and each pixel takes the chroma sample of its own frame column and row.
bool Convert(const th_ycbcr_buffer planes, const th_info& info, Movie_Format format, Movie_Frame& out)
{
    const u32 w = info.pic_width;
    const u32 h = info.pic_height;
    const u32 x0 = info.pic_x;
    const u32 y0 = info.pic_y;
    const u32 cw = w / 2;
    const u32 ch = h / 2;
    out.width = w;
    out.height = h;
    out.format = format;
    if (format == Movie_Format_YV12 || format == Movie_Format_IYUV) {
        out.pixels.resize(std::size_t(w) * h + 2 * std::size_t(cw) * ch);
        u8* p = out.pixels.data();
        for (u32 y = 0; y < h; ++y, p += w) {
            const u8* row = Row(planes[0], x0, y0 + y, w);
            if (!row)
                return false;
            std::memcpy(p, row, w);
        }
        const int first = format == Movie_Format_IYUV ? 1 : 2;
        for (int plane : {first, 3 - first})
            for (u32 y = 0; y < ch; ++y, p += cw) {
                const u8* row = Row(planes[plane], x0 / 2, y0 / 2 + y, cw);
                if (!row)
                    return false;
                std::memcpy(p, row, cw);
            }
        return true;
    }
    const u32 bytes = format == Movie_Format_RGBA ? 4 : 3;
    out.pixels.resize(std::size_t(w) * h * bytes);
    u8* p = out.pixels.data();
    const u32 chroma_width = (x0 + w + 1) / 2 - x0 / 2;
    for (u32 y = 0; y < h; ++y) {
        const u8* luma = Row(planes[0], x0, y0 + y, w);
        const u8* cb = Row(planes[1], x0 / 2, (y0 + y) / 2, chroma_width);
        const u8* cr = Row(planes[2], x0 / 2, (y0 + y) / 2, chroma_width);
        if (!luma || !cb || !cr)
            return false;
        for (u32 x = 0; x < w; ++x, p += bytes) {
            const u32 c = (x0 + x) / 2 - x0 / 2;
            Movie_YCbCr_To_RGB(luma[x], cb[c], cr[c], p);
            if (bytes == 4)
                p[3] = 255;
        }
    }
    return true;
}

void Queue_Picture(Movie_Decoder& d, std::unique_ptr<Movie_Frame> picture)
{
    std::lock_guard<std::mutex> lock(d.mutex);
    d.pictures.push_back(std::move(picture));
    d.changed.notify_all();
}

// True when the next picture may be decoded. At most max_pictures wait for the player, and the
// decoder rests until it takes one; but while the file may still bring sound and the player has
// none waiting, or the sound decoded so far is behind the pictures (sound_wanted), it reads on for
// the sound instead (false): a player waits for its first sound before it takes pictures, and a
// clip may lay its sound out later in the file than the pictures it goes with. Once no sound can
// come, that is told before resting, so that such a player need not wait for ever.
bool Room_For_Picture(Movie_Decoder& d, bool sound_may_come, bool sound_wanted)
{
    std::unique_lock<std::mutex> lock(d.mutex);
    if (sound_may_come && (d.sounds.empty() || sound_wanted) && d.pictures.size() >= d.max_pictures)
        return false;
    if (!sound_may_come && !d.sound_ended) {
        d.sound_ended = true;
        d.changed.notify_all();
    }
    d.changed.wait(lock, [&] { return d.halt.load() || d.pictures.size() < d.max_pictures; });
    return !d.halt.load();
}

void Queue_Sound(Movie_Decoder& d, std::unique_ptr<Movie_Audio> sound)
{
    std::lock_guard<std::mutex> lock(d.mutex);
    d.sounds.push_back(std::move(sound));
    d.changed.notify_all();
}

// Decodes until the end of the file or a halt; false on a failure.
bool Decode(Movie_Decoder& d, Codec_State& c)
{
    if (!Find_Streams(d, c) || !Read_Headers(d, c))
        return false;
    double fps = 0.0;
    if (!Start_Codecs(c, fps))
        return false;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.prepared = true;
        d.has_video = c.video_chosen;
        d.has_audio = c.audio_chosen;
        d.changed.notify_all();
    }

    JQZ_ORVO::u64 sound_frames = 0;
    JQZ_ORVO::u64 pictures = 0;
    JQZ_ORVO::u64 read_ahead = 0; // bytes read since the last picture was decoded
    bool end_of_file = false;
    ogg_packet packet;
    while (!d.halt.load()) {
        bool audio_idle = !c.audio_chosen;
        bool video_idle = !c.video_chosen;
        if (c.audio_chosen) {
            float** pcm = nullptr;
            const int ready = vorbis_synthesis_pcmout(&c.vorbis_dsp, &pcm);
            if (ready > 0) {
                const s32 channels = c.vorbis_info_.channels;
                auto sound = std::make_unique<Movie_Audio>();
                sound->play_ms = u32(double(sound_frames) / double(c.vorbis_info_.rate) * 1000.0);
                sound->channels = channels;
                sound->rate = s32(c.vorbis_info_.rate);
                sound->frames = ready;
                sound->samples.resize(std::size_t(ready) * std::size_t(channels));
                for (int i = 0; i < ready; ++i)
                    for (s32 ch = 0; ch < channels; ++ch)
                        sound->samples[std::size_t(i) * std::size_t(channels) + std::size_t(ch)] = pcm[ch][i];
                vorbis_synthesis_read(&c.vorbis_dsp, ready);
                sound_frames += JQZ_ORVO::u64(ready);
                Queue_Sound(d, std::move(sound));
                continue;
            }
            // A gap in the stream (lost or repeated pages) is no end of its packets: the next
            // one follows.
            const int got = ogg_stream_packetout(&c.audio_stream, &packet);
            if (got > 0) {
                if (vorbis_synthesis(&c.vorbis_block_, &packet) == 0)
                    vorbis_synthesis_blockin(&c.vorbis_dsp, &c.vorbis_block_);
            } else if (got == 0) {
                audio_idle = true;
            }
        }
        const bool sound_behind =
            c.audio_chosen && fps > 0.0 && c.vorbis_info_.rate > 0 && read_ahead < Max_Read_Ahead_Bytes &&
            double(sound_frames) / double(c.vorbis_info_.rate) < double(pictures) / fps + Sound_Lead_Seconds;
        if (c.video_chosen && !Room_For_Picture(d, c.audio_chosen && !(end_of_file && audio_idle), sound_behind)) {
            video_idle = true;
        } else if (c.video_chosen) {
            const int got = ogg_stream_packetout(&c.video_stream, &packet);
            if (got > 0) {
                ogg_int64_t granule = 0;
                const int result = th_decode_packetin(c.theora, &packet, &granule);
                read_ahead = 0;
                if (result == TH_DUPFRAME) {
                    ++pictures;
                } else if (result == 0) {
                    th_ycbcr_buffer planes;
                    if (th_decode_ycbcr_out(c.theora, planes) == 0) {
                        auto picture = std::make_unique<Movie_Frame>();
                        picture->play_ms = fps > 0.0 ? u32(double(pictures) / fps * 1000.0) : 0;
                        picture->frames_per_second = fps;
                        if (!Convert(planes, c.theora_info, d.format, *picture))
                            return false;
                        Queue_Picture(d, std::move(picture));
                    }
                    ++pictures;
                }
            } else if (got == 0) {
                video_idle = true;
            }
        }
        // Pictures lead: more data comes in when the picture stream (or, without one, the sound
        // stream) runs dry. After the end of the file, what the streams still hold is decoded.
        const bool need_data = c.video_chosen ? video_idle : audio_idle;
        if (need_data && !end_of_file) {
            ogg_page page;
            bool handed = false;
            while (ogg_sync_pageout(&c.sync, &page) > 0) {
                Hand_Page(c, page);
                handed = true;
            }
            if (!handed && !Read_More(d, c))
                end_of_file = true;
            else if (!handed)
                read_ahead += JQZ_ORVO::u64(Read_Size);
        } else if (end_of_file && audio_idle && video_idle) {
            break;
        }
    }
    return true;
}

void Movie_Decode_Worker(Movie_Decoder* d)
{
    bool ok = false;
    try {
        Codec_State codecs;
        ok = Decode(*d, codecs);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(d->file);
    d->file = nullptr;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->decode_error = !ok && !d->halt.load();
    d->thread_done = true;
    d->sound_ended = true;
    d->changed.notify_all();
}

u8 Clamp_Channel(double value)
{
    const double scaled = 255.0 * value;
    if (!(scaled > 0.0))
        return 0;
    if (scaled > 255.0)
        return 255;
    return u8(scaled);
}

} // namespace

void Movie_YCbCr_To_RGB(u8 y, u8 cb, u8 cr, u8 rgb[3])
{
    const double yy = (double(y) - 16.0) / 219.0;
    const double b = (double(cb) - 128.0) / 224.0;
    const double r = (double(cr) - 128.0) / 224.0;
    rgb[0] = Clamp_Channel(yy + 1.402 * r);
    rgb[1] = Clamp_Channel(yy - 0.34413627 * b - 0.71413624 * r);
    rgb[2] = Clamp_Channel(yy + 1.772 * b);
}

Movie_Decoder* Start_Decoding(const char* path, u32 max_pictures, Movie_Format format)
{
    if (!path)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    Movie_Decoder* d = new (std::nothrow) Movie_Decoder;
    if (!d) {
        std::fclose(file);
        return nullptr;
    }
    d->file = file;
    d->max_pictures = std::max<u32>(max_pictures, 1);
    d->format = format;
    try {
        d->thread = std::thread(Movie_Decode_Worker, d);
    } catch (const std::system_error&) {
        std::fclose(file);
        delete d;
        return nullptr;
    }
    return d;
}

std::unique_ptr<Movie_Frame> Get_Movie_Video(Movie_Decoder* d)
{
    if (!d)
        return nullptr;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->pictures.empty())
        return nullptr;
    std::unique_ptr<Movie_Frame> picture = std::move(d->pictures.front());
    d->pictures.pop_front();
    d->changed.notify_all();
    return picture;
}

std::unique_ptr<Movie_Audio> Get_Movie_Audio(Movie_Decoder* d)
{
    if (!d)
        return nullptr;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->sounds.empty())
        return nullptr;
    std::unique_ptr<Movie_Audio> sound = std::move(d->sounds.front());
    d->sounds.pop_front();
    return sound;
}

bool Is_Decoding(Movie_Decoder* d)
{
    if (!d)
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    return !d->pictures.empty() || !d->sounds.empty() || !d->thread_done;
}

bool Is_Prepared(Movie_Decoder* d, bool* has_video, bool* has_audio)
{
    if (!d)
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (has_video)
        *has_video = d->has_video;
    if (has_audio)
        *has_audio = d->has_audio;
    return d->prepared;
}

bool Has_Decode_Error(Movie_Decoder* d)
{
    if (!d)
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->decode_error;
}

bool Is_Sound_Ended(Movie_Decoder* d)
{
    if (!d)
        return true;
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->sound_ended;
}

bool Is_Decoder_Done(Movie_Decoder* d)
{
    if (!d)
        return true;
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->thread_done;
}

void Stop_Decoding(Movie_Decoder* d)
{
    if (!d)
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->halt.store(true);
        d->changed.notify_all();
    }
    if (d->thread.joinable())
        d->thread.join();
    delete d;
}

} // namespace JQZ_Ombrelite_Jul_2007
