// Clip encoding: a Theora and a Vorbis stream in one Ogg file; the two cinematics' pictures and sound.
#include "Clip_Encoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace Video_Gen {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Builds a whole Ogg video file in memory from a clip described by two functions, one that draws a
// picture by its index and one that gives the sound at a time. Encode_Clip writes the headers of
// both streams, then goes picture by picture, adding the video pages and after them the sound for
// the same span, so that a player finds both close together. Each stream class owns its library
// state and frees it in its destructor, which covers the early returns. The clip makers only fill
// in descriptions; drawing happens during encoding.
constexpr double Pi = 3.14159265358979323846;

// Flushing forces waiting packets out even if the page is not full. That costs some page headers,
// but it keeps one picture's data from lingering in the stream while the other stream's pages go
// ahead.
void Append_Pages(ogg_stream_state& stream, std::vector<u8>& out)
{
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// Wants its calls in order: Header(true), Header(false), then Encode for each picture, with last
// set on the final one. Copying is ruled out because two objects would free the same encoder.
class Theora_Stream {
public:
    explicit Theora_Stream(const Clip_Spec& spec)
    {
        th_info_init(&m_info);
        th_comment_init(&m_comment);
        // Theora codes frames in whole blocks of 16, so the size is rounded up: 180 becomes 192
        // and 320 stays. The true size goes into pic_width and pic_height, which tell the player
        // what to show.
        m_info.frame_width = (spec.width + 15) & ~15u;
        m_info.frame_height = (spec.height + 15) & ~15u;
        m_info.pic_width = spec.width;
        m_info.pic_height = spec.height;
        m_info.fps_numerator = spec.fps;
        m_info.fps_denominator = 1;
        m_info.aspect_numerator = 1;
        m_info.aspect_denominator = 1;
        m_info.colorspace = TH_CS_ITU_REC_470BG;
        // Colour is stored at half the width and half the height, which is why Encode_Clip insists
        // on an even size.
        m_info.pixel_fmt = TH_PF_420;
        m_info.quality = 48;
        // Six bits of the granule position count the pictures since the last key frame, so key
        // frames can lie at most 64 pictures apart.
        m_info.keyframe_granule_shift = 6;
        // Null when the settings are refused. Is_Ready reports that, and the other methods must
        // not be called then.
        m_encoder = th_encode_alloc(&m_info);
        // The serial number tells the streams in the file apart, so it must differ from the 2 of
        // the sound stream.
        ogg_stream_init(&m_stream, 1);
    }
    ~Theora_Stream()
    {
        if (m_encoder)
            th_encode_free(m_encoder);
        th_comment_clear(&m_comment);
        th_info_clear(&m_info);
        ogg_stream_clear(&m_stream);
    }
    Theora_Stream(const Theora_Stream&) = delete;
    Theora_Stream& operator=(const Theora_Stream&) = delete;

    bool Is_Ready() const { return m_encoder != nullptr; }
    ogg_stream_state& Stream() { return m_stream; }

    /// The first header packet alone, then the others.
    bool Header(bool first)
    {
        ogg_packet packet;
        int got = 0;
        // The encoder remembers which header comes next, so the second call goes on where the
        // first one stopped. Zero means that none are left, and a negative value is an error,
        // which makes the result false.
        while ((got = th_encode_flushheader(m_encoder, &m_comment, &packet)) > 0) {
            ogg_stream_packetin(&m_stream, &packet);
            if (first)
                return true;
        }
        return got == 0;
    }

    /// The picture placed in the coded frame (the frame's margin is black).
    bool Encode(const Picture& picture, u32 width, u32 height, bool last)
    {
        const u32 w = m_info.frame_width, h = m_info.frame_height;
        // In video range 16 is black, and 128 in both colour planes is neutral. The planes are
        // refilled for each picture.
        m_planes[0].assign(std::size_t(w) * h, 16);
        m_planes[1].assign(std::size_t(w / 2) * (h / 2), 128);
        m_planes[2].assign(std::size_t(w / 2) * (h / 2), 128);
        const std::vector<u8>* source[3] = {&picture.y, &picture.cb, &picture.cr};
        for (int i = 0; i < 3; ++i) {
            // Source and frame rows differ in length, so each needs its own step. A picture 100
            // wide sits in a frame 112 wide: its second brightness row starts at 100 in the source
            // and at 112 in the frame, and its colour rows at 50 and 56.
            const u32 sw = i ? width / 2 : width, sh = i ? height / 2 : height, fw = i ? w / 2 : w;
            for (u32 row = 0; row < sh; ++row)
                for (u32 x = 0; x < sw; ++x)
                    m_planes[i][std::size_t(row) * fw + x] = (*source[i])[std::size_t(row) * sw + x];
        }
        th_ycbcr_buffer buffer;
        for (int i = 0; i < 3; ++i) {
            buffer[i].width = int(i ? w / 2 : w);
            buffer[i].height = int(i ? h / 2 : h);
            buffer[i].stride = buffer[i].width;
            buffer[i].data = m_planes[i].data();
        }
        if (th_encode_ycbcr_in(m_encoder, buffer) != 0)
            return false;
        ogg_packet packet;
        // The last flag puts the end-of-stream mark on the final packet, so it has to be known
        // while that picture is being encoded.
        while (th_encode_packetout(m_encoder, last ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&m_stream, &packet);
        return true;
    }

private:
    th_info m_info;
    th_comment m_comment;
    th_enc_ctx* m_encoder = nullptr;
    ogg_stream_state m_stream;
    // Members rather than locals, so that their memory is reused from picture to picture.
    std::vector<u8> m_planes[3];
};

// Wants Header(true), Header(false), any number of Write calls and then End. As with the video
// stream, copying would free the library's state twice.
class Vorbis_Stream {
public:
    explicit Vorbis_Stream(const Clip_Spec& spec)
    {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
        ogg_stream_init(&m_stream, 2);
        // A low quality keeps the clip small; a plain chord loses little by it.
        m_ready = vorbis_encode_init_vbr(&m_info, spec.channels, spec.rate, 0.1f) == 0;
        // The analysis state needs a finished info structure. m_ready also tells the destructor
        // whether there is a dsp and a block to clear.
        if (m_ready) {
            vorbis_analysis_init(&m_dsp, &m_info);
            vorbis_block_init(&m_dsp, &m_block);
        }
    }
    ~Vorbis_Stream()
    {
        if (m_ready) {
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
        ogg_stream_clear(&m_stream);
    }
    Vorbis_Stream(const Vorbis_Stream&) = delete;
    Vorbis_Stream& operator=(const Vorbis_Stream&) = delete;

    bool Is_Ready() const { return m_ready; }
    ogg_stream_state& Stream() { return m_stream; }

    /// The identification header, or with first false the comment and setup headers.
    void Header(bool first)
    {
        if (first) {
            // One call makes all three headers, so the other two wait in m_headers until
            // Header(false) queues them behind the video's first page.
            vorbis_analysis_headerout(&m_dsp, &m_comment, &m_headers[0], &m_headers[1], &m_headers[2]);
            ogg_stream_packetin(&m_stream, &m_headers[0]);
        } else {
            ogg_stream_packetin(&m_stream, &m_headers[1]);
            ogg_stream_packetin(&m_stream, &m_headers[2]);
        }
    }

    void Write(const Clip_Spec& spec, long first_frame, int frames)
    {
        float** buffer = vorbis_analysis_buffer(&m_dsp, frames);
        for (int i = 0; i < frames; ++i) {
            // The time comes from the frame's place in the whole clip, not in this call, so waves
            // run on without a break between calls. A clip with no sound function gets silence,
            // and all channels get the same value.
            const float value = spec.sound ? spec.sound(double(first_frame + i) / spec.rate) : 0.0f;
            for (int c = 0; c < spec.channels; ++c)
                buffer[c][i] = value;
        }
        vorbis_analysis_wrote(&m_dsp, frames);
        Drain();
    }
    void End()
    {
        // Zero frames tells the encoder that the sound is over; the Drain after it collects what
        // was still held back, with the end mark on the last packet.
        vorbis_analysis_wrote(&m_dsp, 0);
        Drain();
    }

private:
    void Drain()
    {
        ogg_packet packet;
        // The encoder works in blocks of its own size, so one Write may yield no packet or
        // several.
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet))
                ogg_stream_packetin(&m_stream, &packet);
        }
    }

    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    ogg_packet m_headers[3];
    bool m_ready = false;
};

// Clamps before converting, because a double outside the range of a byte has no defined
// conversion. The fraction is dropped: 127.9 gives 127.
u8 To_Byte(double v)
{
    return u8(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
}

/// A sky that shades from one colour at the top to another at the bottom, a disc that crosses it
/// from left to right over the clip, and a band of hills; Y'CbCr of each given directly.
Clip_Spec Landscape(u32 pictures, double top_y, double bottom_y, double sky_cb, double sky_cr, double disc_y,
                    double base_hz)
{
    Clip_Spec spec;
    spec.width = Picture_Width;
    spec.height = Picture_Height;
    spec.pictures = pictures;
    // The function keeps a copy of spec as it stands here, so the size must be set before this
    // line, and later changes to spec do not reach it.
    spec.draw = [=](u32 index, Picture& p) {
        const u32 w = spec.width, h = spec.height;
        // The hills' waves keep their count across the picture whatever its width.
        const double wave = 0.09 * 128.0 / w;
        // Runs from 0 on the first picture to 1 on the last; a clip of one picture stays at 0
        // instead of dividing by zero.
        const double t = pictures > 1 ? double(index) / (pictures - 1) : 0.0;
        // The disc's centre starts a tenth of the width outside the left edge and ends as far
        // outside the right. Rows count downwards, so it climbs from 0.35 of the height to 0.2
        // halfway through and sinks again.
        const double disc_x = -0.1 * w + t * 1.2 * w, disc_y_pos = 0.35 * h - 0.15 * h * std::sin(t * Pi);
        const double radius = 0.12 * h;
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const double hill = 0.7 * h + 0.08 * h * std::sin(x * wave + t * 2.0);
                // Painted from back to front: the disc replaces the sky and the hills replace
                // both, so the disc passes behind them.
                double v = top_y + (bottom_y - top_y) * double(y) / h;
                const double dx = x - disc_x, dy = y - disc_y_pos;
                if (dx * dx + dy * dy < radius * radius)
                    v = disc_y;
                if (y > hill)
                    v = 40.0;
                p.y[std::size_t(y) * w + x] = To_Byte(v);
            }
        for (u32 y = 0; y < h / 2; ++y)
            for (u32 x = 0; x < w / 2; ++x) {
                // One colour sample covers two by two pixels, so the coordinates are doubled to
                // follow the same hill line as the brightness. The disc has no colour of its own
                // and keeps the sky's.
                const bool ground = 2.0 * y > 0.7 * h + 0.08 * h * std::sin(2.0 * x * wave + t * 2.0);
                p.cb[std::size_t(y) * (w / 2) + x] = To_Byte(ground ? 110.0 : sky_cb);
                p.cr[std::size_t(y) * (w / 2) + x] = To_Byte(ground ? 100.0 : sky_cr);
            }
    };
    // A soft chord that swells in and out over the clip.
    const double seconds = double(pictures) / spec.fps;
    spec.sound = [=](double s) {
        // Half a sine wave: silent at both ends and full in the middle. The limit of 1 keeps times
        // past the end from turning the sign.
        const double envelope = std::sin(Pi * std::min(s / seconds, 1.0));
        // The ratios 1, 1.25 and 1.5 make a major chord. The three gains add up to 2, so after the
        // factor 0.18 the value stays within 0.36.
        const double v = std::sin(2 * Pi * base_hz * s) + 0.6 * std::sin(2 * Pi * base_hz * 1.25 * s) +
                         0.4 * std::sin(2 * Pi * base_hz * 1.5 * s);
        return float(0.18 * envelope * v);
    };
    return spec;
}

} // namespace

bool Encode_Clip(const Clip_Spec& spec, std::vector<u8>& out, std::string& error)
{
    out.clear();
    if (spec.width == 0 || spec.height == 0 || spec.width % 2 || spec.height % 2 || spec.fps == 0 ||
        spec.pictures == 0 || !spec.draw) {
        error = "a clip needs an even size, a frame rate, pictures and a way to draw them";
        return false;
    }
    Theora_Stream video(spec);
    Vorbis_Stream audio(spec);
    if (!video.Is_Ready() || !audio.Is_Ready()) {
        // If both encoders refuse, the picture's format is the one reported.
        error = video.Is_Ready() ? "the Vorbis encoder refused the sound's format"
                                 : "the Theora encoder refused the picture's format";
        return false;
    }
    // Each stream's first header on a page of its own, both before any other page.
    if (!video.Header(true)) {
        error = "the Theora encoder wrote no header";
        return false;
    }
    Append_Pages(video.Stream(), out);
    audio.Header(true);
    Append_Pages(audio.Stream(), out);
    if (!video.Header(false)) {
        error = "the Theora encoder's headers failed";
        return false;
    }
    audio.Header(false);
    Append_Pages(video.Stream(), out);
    Append_Pages(audio.Stream(), out);

    // One picture serves the whole clip and is not reset in between, so a draw function that skips
    // a pixel would show the one from the picture before.
    Picture picture;
    picture.y.assign(std::size_t(spec.width) * spec.height, 16);
    picture.cb.assign(std::size_t(spec.width / 2) * (spec.height / 2), 128);
    picture.cr.assign(picture.cb.size(), 128);
    const int frames_per_picture = int(spec.rate / int(spec.fps));
    for (u32 i = 0; i < spec.pictures; ++i) {
        const bool last = i + 1 == spec.pictures;
        spec.draw(i, picture);
        if (!video.Encode(picture, spec.width, spec.height, last)) {
            error = "the Theora encoder refused a picture";
            return false;
        }
        Append_Pages(video.Stream(), out);
        // Each picture brings its own share of sound. With 2000 frames per picture, picture 3
        // starts at sound frame 6000.
        audio.Write(spec, long(i) * frames_per_picture, frames_per_picture);
        // Ended before the pages are appended, so that the closing packets are part of this last
        // round.
        if (last)
            audio.End();
        Append_Pages(audio.Stream(), out);
    }
    return true;
}

// Both come from the same drawing. The ending has a darker sky with more red in it (170 against
// 110 in the last colour value) and a lower chord.
std::vector<Named_Clip> Make_Cinematic_Clips()
{
    // Six seconds of a sunrise for the opening, five of a dusk for the ending.
    return {{"opening.ogv", Landscape(72, 120.0, 200.0, 150.0, 110.0, 235.0, 220.0)},
            {"ending.ogv", Landscape(60, 60.0, 120.0, 120.0, 170.0, 200.0, 196.0)}};
}

Named_Clip Make_Splash_Clip()
{
    Clip_Spec spec;
    spec.width = Picture_Width;
    spec.height = Picture_Height;
    // Six seconds, as its name says. Until the last quarter the corners stay the dark blue of the
    // sky and the middle the white of the sphere's core: the colours a look at the screen finds.
    spec.pictures = 72;
    const u32 pictures = spec.pictures;
    spec.draw = [=](u32 index, Picture& p) {
        const u32 w = spec.width, h = spec.height;
        const double t = double(index) / (pictures - 1);
        // Grows over the first half, holds, and the whole picture fades to black at the end.
        const double radius = 0.1 * h + 0.25 * h * std::min(t * 2.0, 1.0);
        // Full until t = 0.75, half at 0.875 and zero on the last picture.
        const double fade = t < 0.75 ? 1.0 : 1.0 - (t - 0.75) / 0.25;
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const double dx = x - 0.5 * w, dy = y - 0.5 * h;
                const double r = std::sqrt(dx * dx + dy * dy) / radius;
                // Both formulas give 0.6 at the rim (r = 1), so no edge shows there. Outside, the
                // glow reaches zero at r = 2.2.
                const double glow = r < 1.0 ? 1.0 - 0.4 * r * r : std::max(0.0, 0.6 - 0.5 * (r - 1.0));
                p.y[std::size_t(y) * w + x] = To_Byte(16.0 + 219.0 * glow * fade);
            }
        for (u32 y = 0; y < h / 2; ++y)
            for (u32 x = 0; x < w / 2; ++x) {
                // The colour fades to neutral 128 along with the brightness; otherwise the end
                // would be tinted instead of black.
                p.cb[std::size_t(y) * (w / 2) + x] = To_Byte(128.0 + 40.0 * fade);
                p.cr[std::size_t(y) * (w / 2) + x] = To_Byte(128.0 - 20.0 * fade);
            }
    };
    const double seconds = double(pictures) / spec.fps;
    spec.sound = [=](double s) {
        const double envelope = std::sin(Pi * std::min(s / seconds, 1.0));
        // The pitch heard is the rate at which the phase grows, and s is also inside the frequency
        // term, so the tone climbs from 220 Hz to 440 Hz, not to 330.
        return float(0.2 * envelope * std::sin(2 * Pi * (220.0 + 110.0 * s / seconds) * s));
    };
    return {"Kez_sphere_HD_5994_6sec.ogv", spec};
}

} // namespace Video_Gen
