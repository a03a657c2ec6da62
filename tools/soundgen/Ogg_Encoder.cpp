// The libvorbisenc round: headers, then the samples in blocks, each page appended as it comes.
#include "Ogg_Encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

using JQZ_ORVO::u8;

namespace Sound_Gen {

namespace {

// Turns one sound's interleaved float samples into the bytes of a complete Ogg Vorbis file held in
// memory. Packets from the Vorbis encoder go into a single Ogg stream, and the pages that stream
// gives back are appended to the output, headers before sound. The encoder's states build on one
// another (info, then dsp, then block), so they are set up in that order and cleared in reverse.
// The format is checked before any library state exists.
void Append_Page(const ogg_page& page, std::vector<u8>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

bool Encode_Ogg(const Sound& sound, float quality, int serial, std::vector<u8>& out, std::string& error)
{
    // Emptied before the checks, so that a refusal leaves no bytes of an earlier sound behind.
    out.clear();
    if (sound.channels < 1 || sound.channels > 2 || sound.rate <= 0 ||
        sound.samples.size() % static_cast<size_t>(sound.channels) != 0) {
        error = sound.file_name + ": needs one or two channels of whole frames";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sound.channels, sound.rate, quality) != 0) {
        vorbis_info_clear(&info);
        error = sound.file_name + ": the encoder refuses this rate or quality";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "tessery_soundgen");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    // The headers on pages of their own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append_Page(page, out);

    const size_t frames = sound.Frames();
    const size_t chunk = 4096;
    size_t done = 0;
    bool end = false;
    // Runs until a page carries the end-of-stream mark, not until the samples run out: the encoder
    // holds some sound back and gives it up only after the write of zero frames.
    while (!end) {
        const size_t n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // libvorbis takes one array per channel. In stereo, frame 5 of channel 1 comes from
            // sample 11.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < sound.channels; ++c)
                    buffer[c][i] = sound.samples[(done + i) * static_cast<size_t>(sound.channels) + static_cast<size_t>(c)];
            done += n;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        } else {
            vorbis_analysis_wrote(&dsp, 0); // the end of the stream
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Unlike the flush used for the headers, this gives a page only once enough
                // packets have gathered or the stream has ended.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append_Page(page, out);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace Sound_Gen
