// Encoding test tones with libvorbisenc.
#include "Ogg_Test_Writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace Sound_Test {

namespace {

// Makes the sound tests' input files: encodes a sine tone as Ogg Vorbis and handles the folder and
// text files around it. Samples go through libvorbis as blocks and packets, and libogg gathers the
// packets into pages, each stored as its header followed by its body. Nothing is kept between
// calls, so a caller makes the folder first, writes into it and removes it last.
void Write_Page(FILE* f, const ogg_page& page)
{
    std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f);
    std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f);
}

} // namespace

bool Write_Sine_Ogg(const std::string& path, float seconds, float frequency, float amplitude, int channels, int rate)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 12345);
    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    ogg_page page;
    // Flushing forces the headers out although they do not fill a page, so audio starts on a fresh
    // page as Ogg Vorbis requires.
    while (ogg_stream_flush(&os, &page) != 0)
        Write_Page(f, page);

    // 0.3 s at 44100 Hz gives 13230 samples per channel: three chunks of 4096, then one of 942.
    const long total = static_cast<long>(seconds * static_cast<float>(rate));
    const long chunk = 4096;
    const double step = 2.0 * M_PI * frequency / rate;
    long done = 0;
    bool eos = false;
    while (!eos) {
        long n = std::min(chunk, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                // The phase comes from the index in the whole tone, so the wave runs on unbroken
                // across chunks.
                float s = amplitude * static_cast<float>(std::sin(step * static_cast<double>(done + i)));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = s;
            }
            done += n;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
        } else {
            // Zero samples tell the encoder that the input is over; the last page then carries the
            // end mark that stops the loop.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    Write_Page(f, page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0;
}

bool Write_Text_File(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

std::string Make_Temp_Folder()
{
    // mkdtemp fills in the X's in place, so it needs a writable string; on failure the result is
    // empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessery_sound_XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string();
}

void Remove_Temp_Folder(const std::string& folder)
{
    if (!folder.empty()) {
        // With an error_code a failed removal does not throw.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

} // namespace Sound_Test
