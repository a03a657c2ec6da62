// Test support: Theora and Vorbis encoders over one Ogg file, pages interleaved picture by picture.
#include "Movie_Clip_Writer.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Movie_Test {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Owns the output file and closes it on every way out of Write_Clip. Flush uses the handle
// unchecked, so Is_Open has to be tested first.
class Page_Writer {
public:
    explicit Page_Writer(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    ~Page_Writer()
    {
        if (m_file)
            std::fclose(m_file);
    }
    bool Is_Open() const { return m_file != nullptr; }
    bool Flush(ogg_stream_state& stream)
    {
        ogg_page page;
        // Flushing forces out a page even when it is only partly filled, so each call ends a page
        // exactly here; the interleaving of the two streams rests on that. With nothing queued it
        // writes nothing and returns true.
        while (ogg_stream_flush(&stream, &page) > 0)
            if (std::fwrite(page.header, 1, size_t(page.header_len), m_file) != size_t(page.header_len) ||
                std::fwrite(page.body, 1, size_t(page.body_len), m_file) != size_t(page.body_len))
                return false;
        return true;
    }

private:
    std::FILE* m_file;
};

struct Theora_Encoder {
    th_info info;
    th_comment comment;
    th_enc_ctx* encoder = nullptr;
    // Its serial number is 1 and the Vorbis stream's is 2; streams sharing one Ogg file must
    // differ in it.
    ogg_stream_state stream;
    std::vector<u8> planes[3];

    explicit Theora_Encoder(const Clip_Spec& spec)
    {
        th_info_init(&info);
        th_comment_init(&comment);
        // Theora frames are multiples of 16, so offset plus size is rounded up: 4 + 64 gives 83 &
        // ~15 = 80. The picture rectangle keeps the exact size within that frame.
        info.frame_width = (spec.pic_x + spec.width + 15) & ~15u;
        info.frame_height = (spec.pic_y + spec.height + 15) & ~15u;
        info.pic_width = spec.width;
        info.pic_height = spec.height;
        info.pic_x = spec.pic_x;
        info.pic_y = spec.pic_y;
        info.fps_numerator = spec.fps;
        info.fps_denominator = 1;
        info.aspect_numerator = 1;
        info.aspect_denominator = 1;
        info.colorspace = TH_CS_UNSPECIFIED;
        info.pixel_fmt = TH_PF_420;
        info.quality = 63;
        info.keyframe_granule_shift = 6;
        // Null when the settings are refused. Write_Clip treats that as a failure only if the clip
        // has video, so a sound-only clip may leave the sizes unusable.
        encoder = th_encode_alloc(&info);
        ogg_stream_init(&stream, 1);
    }
    ~Theora_Encoder()
    {
        if (encoder)
            th_encode_free(encoder);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_stream_clear(&stream);
    }
    bool Encode(const Colour& colour, bool last, bool patterned, u32 picture)
    {
        const u32 w = info.frame_width;
        const u32 h = info.frame_height;
        // The whole coded frame is filled, not just the picture rectangle. The chroma planes are
        // halved both ways for 4:2:0, which is exact because the frame sides are multiples of 16.
        planes[0].assign(size_t(w) * h, colour.y);
        planes[1].assign(size_t(w / 2) * (h / 2), colour.cb);
        planes[2].assign(size_t(w / 2) * (h / 2), colour.cr);
        if (patterned)
            for (int i = 0; i < 3; ++i) {
                // The pattern overwrites the flat colour with values from 16 to 215, different in
                // each plane and moving with the picture number. At x 0, y 0, picture 1 gives 16 +
                // 29 = 45, and picture 7 wraps to 16 + 203 % 200 = 19.
                const u32 pw = i ? w / 2 : w, ph = i ? h / 2 : h;
                for (u32 y = 0; y < ph; ++y)
                    for (u32 x = 0; x < pw; ++x)
                        planes[i][size_t(y) * pw + x] = u8(16 + (x * (13 + 4 * i) + y * (7 + i) + picture * 29) % 200);
            }
        th_ycbcr_buffer buffer;
        for (int i = 0; i < 3; ++i) {
            buffer[i].width = int(i ? w / 2 : w);
            buffer[i].height = int(i ? h / 2 : h);
            buffer[i].stride = buffer[i].width;
            buffer[i].data = planes[i].data();
        }
        if (th_encode_ycbcr_in(encoder, buffer) != 0)
            return false;
        ogg_packet packet;
        // Passing last lets the encoder mark the final packet as the end of the stream. Ogg copies
        // the packet's bytes, so one packet variable can be reused.
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        return true;
    }
};

struct Vorbis_Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Tells whether dsp and block were initialised; the destructor must not clear them otherwise.
    bool ok = false;
    double phase = 0.0;

    explicit Vorbis_Encoder(const Clip_Spec& spec)
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        ogg_stream_init(&stream, 2);
        ok = vorbis_encode_init_vbr(&info, spec.channels, spec.rate, 0.3f) == 0;
        if (ok) {
            vorbis_analysis_init(&dsp, &info);
            vorbis_block_init(&dsp, &block);
        }
    }
    ~Vorbis_Encoder()
    {
        if (ok) {
            // Taken down in reverse: the block belongs to the dsp state, which in turn refers to
            // info.
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_stream_clear(&stream);
    }
    void Drain()
    {
        ogg_packet packet;
        // Runs until no full block is left; the bitrate manager hands out the packets, which is
        // why the analysis call is given no packet of its own.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
                ogg_stream_packetin(&stream, &packet);
        }
    }
    void Tone(const Clip_Spec& spec, int frames)
    {
        float** buffer = vorbis_analysis_buffer(&dsp, frames);
        const double step = 2.0 * 3.14159265358979 * spec.tone_hz / spec.rate;
        for (int i = 0; i < frames; ++i) {
            // The phase is a member, so the sine continues unbroken from one call to the next. At
            // 440 Hz and a rate of 44100 it advances about 0.0627 radians per sample.
            const float value = float(spec.amplitude * std::sin(phase));
            phase += step;
            for (int c = 0; c < spec.channels; ++c)
                buffer[c][i] = value;
        }
        vorbis_analysis_wrote(&dsp, frames);
        Drain();
    }
    void End()
    {
        // Writing zero samples tells the encoder that the sound is over, so the last packet
        // carries the end-of-stream mark. No Tone may follow.
        vorbis_analysis_wrote(&dsp, 0);
        Drain();
    }
};

} // namespace

// Y, Cb, Cr in studio range: red, green, blue, white, black and one mixed colour. White and black
// have neutral chroma of 128.
std::vector<Colour> Six_Colours()
{
    return {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}, {16, 128, 128}, {128, 200, 60}};
}

// Writes the headers, then one round of picture and sound per colour. A false return can leave an
// empty or partial file behind, as the file is opened before the checks.
bool Write_Clip(const std::string& path, const Clip_Spec& spec)
{
    Page_Writer out(path);
    if (!out.Is_Open() || spec.colours.empty())
        return false;
    Theora_Encoder video(spec);
    Vorbis_Encoder audio(spec);
    if ((spec.video && !video.encoder) || (spec.audio && !audio.ok))
        return false;

    // The first header of each stream on a page of its own, the beginning-of-stream pages first.
    ogg_packet packet;
    if (spec.video) {
        if (th_encode_flushheader(video.encoder, &video.comment, &packet) <= 0)
            return false;
        // The colour space is byte 36 of the first header; the encoder writes only the ones it knows.
        std::vector<unsigned char> first(packet.packet, packet.packet + packet.bytes);
        // A negative colour space leaves the header as encoded. The altered copy only has to live
        // until the packet is queued, since Ogg copies it.
        if (spec.colour_space >= 0 && first.size() > 36) {
            first[36] = static_cast<unsigned char>(spec.colour_space);
            packet.packet = first.data();
        }
        ogg_stream_packetin(&video.stream, &packet);
        if (!out.Flush(video.stream))
            return false;
    }
    if (spec.audio) {
        ogg_packet identification, comments, setup;
        vorbis_analysis_headerout(&audio.dsp, &audio.comment, &identification, &comments, &setup);
        ogg_stream_packetin(&audio.stream, &identification);
        if (!out.Flush(audio.stream))
            return false;
        // Queued but not flushed yet, so these headers land behind the first pages of both
        // streams.
        ogg_stream_packetin(&audio.stream, &comments);
        ogg_stream_packetin(&audio.stream, &setup);
    }
    if (spec.video)
        while (th_encode_flushheader(video.encoder, &video.comment, &packet) > 0)
            ogg_stream_packetin(&video.stream, &packet);
    // Ends the header pages, so the first picture and the first sound each start on a fresh page.
    if ((spec.video && !out.Flush(video.stream)) || (spec.audio && !out.Flush(audio.stream)))
        return false;

    // Integer division drops any fraction: 44100 / 24 gives 1837 samples per picture.
    const int frames_per_picture = int(spec.rate / int(spec.fps));
    for (size_t i = 0; i < spec.colours.size(); ++i) {
        const bool last = i + 1 == spec.colours.size();
        if (spec.video && (!video.Encode(spec.colours[i], last, spec.patterned, u32(i)) || !out.Flush(video.stream)))
            return false;
        if (spec.audio) {
            // Sound lagging behind: after picture i the sound of picture i - lag goes in, and
            // with the last picture all that is left.
            if (i >= spec.sound_lag_pictures)
                audio.Tone(spec, frames_per_picture);
            if (last) {
                // Makes up what the lag held back, so there is one tone per picture in total. With
                // 6 pictures and a lag of 2, the loop adds 4 and this adds 2; with a lag of 10 all
                // 6 are added here.
                for (size_t k = 0; k < std::min(size_t(spec.sound_lag_pictures), spec.colours.size()); ++k)
                    audio.Tone(spec, frames_per_picture);
                audio.End();
            }
            // Until enough pictures are out, the sound stays queued in the stream. With a value of
            // 3 its first data page follows the third picture; the last picture forces out the
            // rest.
            if ((last || i + 1 >= spec.sound_after_pictures) && !out.Flush(audio.stream))
                return false;
        }
    }
    return true;
}

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Write_File(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Stops at the first place that holds no complete page and returns those before it, so cut-off or
// foreign bytes at the end are left out without an error.
std::vector<Clip_Page> Split_Pages(const std::string& bytes)
{
    std::vector<Clip_Page> pages;
    // The cast to unsigned char keeps bytes from 128 up from being sign-extended into the higher
    // bits; word then joins four of them, lowest first.
    const auto byte = [&](size_t at) { return u32(static_cast<unsigned char>(bytes[at])); };
    const auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24; };
    size_t at = 0;
    // A page: "OggS", its header of 27 bytes with the segment count last, the segment table, the body.
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const size_t segments = byte(at + 26);
        size_t length = 27 + segments;
        // The segment table must lie inside the data before its lengths are read; the second check
        // covers the body. Two segments of 255 and 10 give 27 + 2 + 265 = 294 bytes.
        if (at + length > bytes.size())
            break;
        for (size_t i = 0; i < segments; ++i)
            length += byte(at + 27 + i);
        if (at + length > bytes.size())
            break;
        // Ogg keeps the stream's serial number at byte 14 and the page's sequence number at 18, so
        // pages of the two streams can be told apart.
        pages.push_back({bytes.substr(at, length), word(at + 14), word(at + 18)});
        at += length;
    }
    return pages;
}

} // namespace Movie_Test
