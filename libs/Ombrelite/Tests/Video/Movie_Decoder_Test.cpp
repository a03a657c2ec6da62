// The movie decoder on clips encoded by the test: pictures in every format, sound, throttling, bad files.
#include "Movie_Clip_Writer.h"

#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Video/Movie_Decoder.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Movie_Test;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

// Flat colours survive the encoder within a step or two.
constexpr int Tolerance = 3;

// Holds one decoder at a time for each test. A test that starts several in a loop stops each one
// and sets m_decoder to null itself, since Decode_All overwrites the pointer. TearDown stops
// whatever is left, also when a test failed halfway, and passes null when nothing is.
class Movie_Decoder_Test : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test writes clips without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_folder.Is_Made()); }
    void TearDown() override { Stop_Decoding(m_decoder); }
    // EXPECT, not ASSERT, because a gtest ASSERT needs a function that returns void. Two calls
    // with the same name write to the same path, so a decoder still reading the first clip must be
    // stopped before the second call.
    std::string Clip(const Clip_Spec& spec, const char* name = "clip.ogg")
    {
        const std::string path = m_folder / name;
        EXPECT_TRUE(Write_Clip(path, spec));
        return path;
    }
    // Waits for the end without taking anything from the queues, so the clip must have no more
    // pictures than max_pictures: with more, the thread waits for room and the poll runs out. The
    // six-picture clips fit well within the default of 30.
    void Decode_All(const std::string& path, Movie_Format format, u32 max_pictures = 30)
    {
        m_decoder = Start_Decoding(path.c_str(), max_pictures, format);
        ASSERT_NE(nullptr, m_decoder);
        ASSERT_TRUE(Testing::Poll_Until([&] { return Is_Decoder_Done(m_decoder); }));
    }

    Testing::Scratch_Folder m_folder{"tessery_movie_"};
    // Null while there is no decoder to stop.
    Movie_Decoder* m_decoder = nullptr;
};

// Takes ints so that the difference of two bytes can go below zero. The limit is inclusive: for
// 145, the values 142 to 148 pass.
bool Near(int expected, int actual)
{
    return std::abs(expected - actual) <= Tolerance;
}

// The clip's pictures as libtheora decodes them, each the whole coded frame's three planes.
struct Reference_Frame {
    // In libtheora's order: Y, Cb, Cr. The rows are packed without the padding libtheora may keep
    // between them.
    std::vector<u8> planes[3];
    // Bytes from one row to the next in the packed copy, so equal to the plane's width and not to
    // libtheora's own stride.
    u32 strides[3] = {};
};
struct Reference_Clip {
    // The stream's header values, from which a test reads where the picture region really starts.
    th_info info;
    std::vector<Reference_Frame> frames;
};

// Gives an independent answer to compare the movie decoder with. The whole file goes into one sync
// buffer, its pages into the picture stream, and that stream's packets first to the header parser
// and then to the decoder. Failures only clear ok and leave the loops, so the cleanup at the end
// runs in each case.
bool Decode_With_Libtheora(const std::string& path, Reference_Clip& out)
{
    const std::string bytes = Read_File(path);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1); // the writer's picture stream; pages of other streams are refused
    th_info_init(&out.info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    bool ok = true;
    ogg_page page;
    // With the whole file already handed over, a result of 0 means that no full page is left. A
    // negative result, for bytes that are no page, ends the loop too.
    while (ok && ogg_sync_pageout(&sync, &page) == 1) {
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        // A page may finish several packets, or none when its packet goes on in the next page, so
        // packets are drained after each page.
        while (ok && ogg_stream_packetout(&stream, &packet) == 1) {
            if (!decoder) {
                // Positive for a header packet, 0 at the first packet of picture data. That packet
                // is already the first picture: the decoder is made here and the same packet goes
                // on to be decoded below, or picture 0 would be lost.
                const int header = th_decode_headerin(&out.info, &comment, &setup, &packet);
                if (header > 0)
                    continue;
                decoder = th_decode_alloc(&out.info, setup);
                // Level 0 turns libtheora's post-processing off, so the planes hold the decoded
                // values without smoothing.
                int level = 0;
                ok = decoder && th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof level) == 0;
                if (!ok)
                    break;
            }
            // TH_DUPFRAME marks a packet that repeats the picture before it. It adds no frame, so
            // the count of frames matches the clip's pictures when each was coded as a picture of
            // its own.
            const int result = th_decode_packetin(decoder, &packet, nullptr);
            if (result == TH_DUPFRAME)
                continue;
            // The planes point into the decoder's own memory, which the next packet may overwrite,
            // so they are copied at once.
            th_ycbcr_buffer planes;
            ok = result == 0 && th_decode_ycbcr_out(decoder, planes) == 0;
            if (!ok)
                break;
            Reference_Frame frame;
            for (int i = 0; i < 3; ++i) {
                frame.strides[i] = u32(planes[i].width);
                // Copied row by row because the stride, a signed distance, can differ from the
                // width; ptrdiff_t keeps the product signed.
                for (int y = 0; y < planes[i].height; ++y)
                    frame.planes[i].insert(frame.planes[i].end(), planes[i].data + std::ptrdiff_t(y) * planes[i].stride,
                                           planes[i].data + std::ptrdiff_t(y) * planes[i].stride + planes[i].width);
            }
            out.frames.push_back(std::move(frame));
        }
    }
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    // A file that holds headers and no picture leaves ok true, so the frames are checked as well.
    return ok && !out.frames.empty();
}

// Decodes one clip four times, once per format, and takes its pictures one by one, checking time,
// size, layout and colour.
TEST_F(Movie_Decoder_Test, Pictures_Come_In_Order_In_Each_Format_With_Their_Times)
{
    Clip_Spec spec;
    spec.colours = Six_Colours();
    const std::string path = Clip(spec);
    struct Case {
        Movie_Format format;
        const char* name;
    };
    const Case cases[] = {{Movie_Format_YV12, "YV12"},
                          {Movie_Format_IYUV, "IYUV"},
                          {Movie_Format_RGB, "RGB"},
                          {Movie_Format_RGBA, "RGBA"}};
    for (const Case& c : cases) {
        Decode_All(path, c.format);
        EXPECT_FALSE(Has_Decode_Error(m_decoder)) << c.name;
        bool has_video = false, has_audio = false;
        EXPECT_TRUE(Is_Prepared(m_decoder, &has_video, &has_audio));
        EXPECT_TRUE(has_video && has_audio);
        for (u32 i = 0; i < spec.colours.size(); ++i) {
            const std::unique_ptr<Movie_Frame> picture = Get_Movie_Video(m_decoder);
            ASSERT_NE(nullptr, picture) << c.name << " picture " << i;
            // At ten pictures a second each lasts 100 ms, so picture 3 is due at 300.
            EXPECT_EQ(i * 100, picture->play_ms) << c.name;
            EXPECT_EQ(10.0, picture->frames_per_second);
            ASSERT_EQ(64u, picture->width);
            ASSERT_EQ(48u, picture->height);
            const Colour& colour = spec.colours[i];
            const u8* p = picture->pixels.data();
            // Chroma has half the width and half the height: 3072 luma bytes and 768 for each
            // chroma plane, 4608 in all.
            const size_t luma = 64 * 48, chroma = 32 * 24;
            // The step of 97 shares no factor with the row lengths 64 and 32, so the samples move
            // across the columns instead of going down one of them.
            const auto check_plane = [&](const u8* plane, size_t size, int expected, const char* what) {
                for (size_t k = 0; k < size; k += 97)
                    ASSERT_TRUE(Near(expected, plane[k])) << c.name << " picture " << i << " " << what << " byte " << k
                                                          << ": " << int(plane[k]) << " for " << expected;
            };
            if (c.format == Movie_Format_YV12 || c.format == Movie_Format_IYUV) {
                ASSERT_EQ(luma + 2 * chroma, picture->pixels.size());
                // The two planar formats differ just in the order of their chroma planes: IYUV has
                // Cb first, YV12 has Cr first.
                const bool cb_first = c.format == Movie_Format_IYUV;
                check_plane(p, luma, colour.y, "Y");
                check_plane(p + luma, chroma, cb_first ? colour.cb : colour.cr, "first chroma");
                check_plane(p + luma + chroma, chroma, cb_first ? colour.cr : colour.cb, "second chroma");
            } else {
                const size_t bytes = c.format == Movie_Format_RGBA ? 4 : 3;
                // Pixels are packed without row padding: 9216 bytes for RGB, 12288 for RGBA.
                ASSERT_EQ(luma * bytes, picture->pixels.size());
                u8 rgb[3];
                // Worked out from the colour given to the encoder, so the limit below has to cover
                // the encoder's loss as well.
                Movie_YCbCr_To_RGB(colour.y, colour.cb, colour.cr, rgb);
                for (size_t k = 0; k < luma; k += 61) {
                    for (int ch = 0; ch < 3; ++ch)
                        // The conversion spreads a chroma step over about two steps of a channel.
                        ASSERT_LE(std::abs(rgb[ch] - p[k * bytes + ch]), 2 * Tolerance)
                            << c.name << " picture " << i << " pixel " << k << " channel " << ch;
                    if (bytes == 4) {
                        ASSERT_EQ(255, p[k * bytes + 3]);
                    }
                }
            }
        }
        // The decoder is done, so null here means that no seventh picture was made and not that
        // one is late.
        EXPECT_EQ(nullptr, Get_Movie_Video(m_decoder)) << c.name;
        // Decode_All overwrites the pointer in the next round, and TearDown must not stop the same
        // decoder again.
        Stop_Decoding(m_decoder);
        m_decoder = nullptr;
    }
}

// The picture region may start at any offset in the coded frame: every picture is the region
// libtheora decodes there, chroma at half the offset (each picture pixel takes the chroma sample
// of its own frame column and row), in every format.
TEST_F(Movie_Decoder_Test, Pictures_Are_Libtheoras_Picture_Region_At_Any_Offset)
{
    struct Case {
        u32 x, y, width, height;
    };
    // Even and odd offsets, on both axes or on one, with even and odd sizes: halving rounds
    // differently in each, so a mistake in one direction cannot hide behind the other.
    const Case cases[] = {{0, 0, 32, 24}, {1, 1, 32, 24}, {3, 0, 33, 25}, {0, 5, 31, 17}, {7, 3, 20, 12}};
    const Movie_Format formats[] = {Movie_Format_YV12, Movie_Format_IYUV, Movie_Format_RGB, Movie_Format_RGBA};
    for (const Case& c : cases) {
        Clip_Spec spec;
        spec.audio = false;
        // With solid colours a region read one pixel off would look the same; here neighbouring
        // pixels differ.
        spec.patterned = true;
        spec.pic_x = c.x;
        spec.pic_y = c.y;
        spec.width = c.width;
        spec.height = c.height;
        spec.colours = Six_Colours();
        const std::string path = Clip(spec);
        Reference_Clip reference;
        ASSERT_TRUE(Decode_With_Libtheora(path, reference)) << c.x << "," << c.y;
        // Makes sure the offset really reached the file's header, or the case would test another
        // region than it names.
        ASSERT_EQ(c.x, reference.info.pic_x);
        ASSERT_EQ(c.y, reference.info.pic_y);
        ASSERT_EQ(spec.colours.size(), reference.frames.size());
        for (Movie_Format format : formats) {
            const std::string where = "offset " + std::to_string(c.x) + "," + std::to_string(c.y) + " format " +
                                      std::to_string(int(format));
            Decode_All(path, format);
            EXPECT_FALSE(Has_Decode_Error(m_decoder)) << where;
            for (const Reference_Frame& frame : reference.frames) {
                const std::unique_ptr<Movie_Frame> picture = Get_Movie_Video(m_decoder);
                ASSERT_NE(nullptr, picture) << where;
                ASSERT_EQ(c.width, picture->width);
                ASSERT_EQ(c.height, picture->height);
                // What the picture's pixel (x, y) must be, plane by plane, from the whole frame.
                const auto luma = [&](u32 x, u32 y) { return frame.planes[0][(c.y + y) * frame.strides[0] + c.x + x]; };
                // Halves the position in the frame, not in the picture. With c.x = 1, picture
                // columns 0, 1 and 2 are frame columns 1, 2 and 3 and take chroma samples 0, 1 and
                // 1.
                const auto chroma = [&](int plane, u32 x, u32 y) {
                    return frame.planes[plane][(c.y + y) / 2 * frame.strides[plane] + (c.x + x) / 2];
                };
                std::vector<u8> expected;
                if (format == Movie_Format_YV12 || format == Movie_Format_IYUV) {
                    for (u32 y = 0; y < c.height; ++y)
                        for (u32 x = 0; x < c.width; ++x)
                            expected.push_back(luma(x, y));
                    // Plane 1 is Cb and 2 is Cr, and 3 - first gives the other one: IYUV goes 1, 2
                    // and YV12 goes 2, 1. Offset and size are each halved rounding down, so at x =
                    // 3 a picture 33 wide takes 16 chroma columns from column 1 on.
                    const int first = format == Movie_Format_IYUV ? 1 : 2;
                    for (int plane : {first, 3 - first})
                        for (u32 y = 0; y < c.height / 2; ++y)
                            for (u32 x = 0; x < c.width / 2; ++x)
                                expected.push_back(frame.planes[plane][(c.y / 2 + y) * frame.strides[plane] + c.x / 2 + x]);
                } else {
                    for (u32 y = 0; y < c.height; ++y)
                        for (u32 x = 0; x < c.width; ++x) {
                            u8 rgb[3];
                            Movie_YCbCr_To_RGB(luma(x, y), chroma(1, x, y), chroma(2, x, y), rgb);
                            expected.insert(expected.end(), rgb, rgb + 3);
                            if (format == Movie_Format_RGBA)
                                expected.push_back(255);
                        }
                }
                // The sizes must agree first, since std::mismatch below reads as many bytes from
                // the picture as expected holds. A 33 by 25 planar picture has 825 + 2 * 192 =
                // 1209.
                ASSERT_EQ(expected.size(), picture->pixels.size()) << where;
                // Compared byte for byte without a tolerance: both sides decode the same file, so
                // the encoder's loss is in both.
                const auto differ = std::mismatch(expected.begin(), expected.end(), picture->pixels.begin());
                ASSERT_TRUE(differ.first == expected.end())
                    << where << " picture at " << picture->play_ms << " ms, byte " << (differ.first - expected.begin())
                    << ": " << int(*differ.second) << " for " << int(*differ.first);
            }
            Stop_Decoding(m_decoder);
            m_decoder = nullptr;
        }
    }
}

TEST_F(Movie_Decoder_Test, Converts_Video_Range_Colours_To_Rgb)
{
    struct Case {
        u8 y, cb, cr;
        u8 r, g, b;
    };
    // Black is at 16 and white at 235, and luma outside that range is clamped. For 81, 90, 240 red
    // comes to about 254, while green and blue fall just below 0 and are clamped there.
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},       {235, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0},
        {255, 128, 128, 255, 255, 255}, {81, 90, 240, 254, 0, 0},       {126, 128, 128, 128, 128, 128},
    };
    for (const Case& c : cases) {
        u8 rgb[3];
        Movie_YCbCr_To_RGB(c.y, c.cb, c.cr, rgb);
        // One step of room for rounding.
        EXPECT_NEAR(c.r, rgb[0], 1) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
        EXPECT_NEAR(c.g, rgb[1], 1) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
        EXPECT_NEAR(c.b, rgb[2], 1) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
    }
}

TEST_F(Movie_Decoder_Test, Sound_Packets_Carry_The_Tone_With_Their_Times)
{
    Clip_Spec spec;
    spec.colours = Six_Colours();
    spec.channels = 2;
    Decode_All(Clip(spec), Movie_Format_IYUV);
    // Sound frames taken so far, which is also where the next packet must start.
    long frames = 0;
    float peak = 0.0f;
    // The decoder is done, so the first null means that all the sound was taken.
    while (std::unique_ptr<Movie_Audio> sound = Get_Movie_Audio(m_decoder)) {
        EXPECT_EQ(2, sound->channels);
        EXPECT_EQ(22050, sound->rate);
        // Each packet starts where the ones before it ended, cut down to whole milliseconds: after
        // 1024 frames, 46.44 gives 46.
        EXPECT_EQ(u32(double(frames) / 22050.0 * 1000.0), sound->play_ms);
        // A frame is one sample for each channel, so stereo holds two samples a frame.
        ASSERT_EQ(size_t(sound->frames) * 2, sound->samples.size());
        for (float s : sound->samples)
            peak = std::max(peak, std::fabs(s));
        frames += sound->frames;
    }
    // Six pictures at ten a second: 0.6 s of a tone of amplitude 0.5.
    EXPECT_NEAR(0.6 * 22050, double(frames), 0.05 * 22050);
    EXPECT_NEAR(0.5, peak, 0.1);
}

TEST_F(Movie_Decoder_Test, At_Most_The_Given_Number_Of_Pictures_Wait_And_A_Stop_Ends_A_Waiting_Thread)
{
    Clip_Spec spec;
    spec.colours = Six_Colours();
    m_decoder = Start_Decoding(Clip(spec).c_str(), 2, Movie_Format_IYUV);
    ASSERT_NE(nullptr, m_decoder);
    // The thread rests with two pictures queued; the first ones come out as they were made.
    std::vector<std::unique_ptr<Movie_Frame>> taken;
    // Takes at most one picture per poll and stops at three, so the rest is left to the queue.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        if (std::unique_ptr<Movie_Frame> picture = Get_Movie_Video(m_decoder))
            taken.push_back(std::move(picture));
        return taken.size() == 3;
    }));
    for (u32 i = 0; i < taken.size(); ++i)
        EXPECT_EQ(i * 100, taken[i]->play_ms);
    // Holds whatever the thread's speed: three taken and two queued make five, so the sixth
    // picture has no room.
    EXPECT_FALSE(Is_Decoder_Done(m_decoder)) << "three of six taken: the thread waits with two queued";
    // Stopping while the thread waits for room ends it (the fixture stops it).
}

// Clips may lay their sound out later in the file than the pictures it goes with (written in long
// pages, or starting late): a player that takes each picture only once the sound to its end is
// there, as the game's player keeps them in step, gets every picture and the whole sound, with a
// short queue of pictures.
TEST_F(Movie_Decoder_Test, Sound_Laid_Out_Later_Than_Its_Pictures_Comes_In_Time_For_Them)
{
    struct Case {
        u32 lag_pictures;
        u32 max_pictures;
    };
    // In the case of 30 and 2, the sound of picture 0 stands 30 pictures after it. A decoder that
    // stopped reading once two pictures were queued would never reach it, and the loop below would
    // wait for good.
    for (const Case& c : {Case{0, 4}, Case{15, 4}, Case{30, 2}, Case{15, 30}}) {
        SCOPED_TRACE(testing::Message() << "sound " << c.lag_pictures << " pictures late, " << c.max_pictures
                                        << " pictures queued");
        Clip_Spec spec;
        spec.sound_lag_pictures = c.lag_pictures;
        for (u32 i = 0; i < 50; ++i)
            spec.colours.push_back(Six_Colours()[i % 6]);
        // The clip of the round before has the same path, so its decoder is stopped before the
        // file is written again. In the first round the pointer is null.
        Stop_Decoding(m_decoder);
        m_decoder = Start_Decoding(Clip(spec).c_str(), c.max_pictures, Movie_Format_IYUV);
        ASSERT_NE(nullptr, m_decoder);
        JQZ_ORVO::u64 sound_frames = 0;
        const auto take_sound = [&] {
            while (std::unique_ptr<Movie_Audio> sound = Get_Movie_Audio(m_decoder))
                sound_frames += JQZ_ORVO::u64(sound->frames);
        };
        for (u32 i = 0; i < 50; ++i) {
            // The sound up to the end of picture i (all but the encoder's last partial block).
            const JQZ_ORVO::u64 wanted = std::min<JQZ_ORVO::u64>(JQZ_ORVO::u64(i + 1) * 2205, 49 * 2205);
            // Sound is taken while waiting, but no picture is, so the decoder has to find this
            // sound with its picture queue possibly full.
            ASSERT_TRUE(Testing::Poll_Until([&] {
                take_sound();
                return sound_frames >= wanted;
            }, std::chrono::seconds(20))) << "picture " << i << ": " << sound_frames << " sound frames of " << wanted;
            std::unique_ptr<Movie_Frame> picture;
            // The assignment keeps the picture, since taking it removes it from the queue.
            ASSERT_TRUE(Testing::Poll_Until([&] { return (picture = Get_Movie_Video(m_decoder)) != nullptr; }));
            EXPECT_EQ(i * 100, picture->play_ms);
        }
        ASSERT_TRUE(Testing::Poll_Until([&] {
            take_sound();
            return Is_Decoder_Done(m_decoder);
        }));
        // Packets may have been queued between the last take and the moment the decoder was found
        // done.
        take_sound();
        EXPECT_NEAR(5.0 * 22050, double(sound_frames), 0.05 * 22050);
        EXPECT_FALSE(Has_Decode_Error(m_decoder));
    }
}

// A gap in the sound stream (its pages lost or repeated) is no end of its sound: with the sound
// pages after the last picture, one in two of them lost, the first sound still comes while the
// queue of pictures is full and untaken.
TEST_F(Movie_Decoder_Test, A_Gap_In_The_Sound_Is_No_End_Of_It)
{
    // 40 pictures are more than the 30 the queue holds, so the thread cannot queue them all while
    // none is taken.
    Clip_Spec spec;
    spec.fps = 50;
    for (u32 i = 0; i < 40; ++i)
        spec.colours.push_back(Six_Colours()[i % 6]);
    std::string bytes, sound;
    for (const Clip_Page& page : Split_Pages(Read_File(Clip(spec)))) {
        // Picture pages and the two sound header pages keep their order; sound pages 2, 4 and 6 go
        // after them, and leaving out 3 and 5 makes the gaps.
        if (page.serial != 2 || page.number < 2)
            bytes += page.bytes;
        else if (page.number == 2 || page.number == 4 || page.number == 6)
            sound += page.bytes;
    }
    const std::string path = m_folder / "gaps.ogg";
    ASSERT_TRUE(Write_File(path, bytes + sound));
    m_decoder = Start_Decoding(path.c_str(), 30, Movie_Format_IYUV);
    ASSERT_NE(nullptr, m_decoder);
    std::unique_ptr<Movie_Audio> first;
    // Also ends when the sound is reported ended, so a wrong end shows at once instead of after
    // the poll's time limit.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        first = Get_Movie_Audio(m_decoder);
        return first || Is_Sound_Ended(m_decoder);
    }));
    ASSERT_NE(nullptr, first) << "the sound was taken for ended at its first gap";
    EXPECT_GT(first->frames, 0);
}

// A sound stream that brings no sound ends its sound at the end of the file, also while its
// pictures wait untaken: nothing waits for it any more.
TEST_F(Movie_Decoder_Test, A_Sound_Stream_Without_Sound_Ends_With_The_File)
{
    Clip_Spec spec;
    spec.fps = 50;
    for (u32 i = 0; i < 40; ++i)
        spec.colours.push_back(Six_Colours()[i % 6]);
    // Keeps the sound stream's header pages and drops the rest, so the file announces sound but
    // has none.
    std::string bytes;
    for (const Clip_Page& page : Split_Pages(Read_File(Clip(spec))))
        if (page.serial != 2 || page.number < 2)
            bytes += page.bytes;
    const std::string path = m_folder / "silent.ogg";
    ASSERT_TRUE(Write_File(path, bytes));
    m_decoder = Start_Decoding(path.c_str(), 30, Movie_Format_IYUV);
    ASSERT_NE(nullptr, m_decoder);
    // Must come true although no picture is taken and the picture queue fills up.
    ASSERT_TRUE(Testing::Poll_Until([&] { return Is_Sound_Ended(m_decoder); }));
    EXPECT_EQ(nullptr, Get_Movie_Audio(m_decoder));
    EXPECT_FALSE(Is_Decoder_Done(m_decoder)) << "ten pictures still wait for room";
    EXPECT_NE(nullptr, Get_Movie_Video(m_decoder));
}

TEST_F(Movie_Decoder_Test, Files_That_Cannot_Be_Decoded_End_With_An_Error_And_Nothing_Queued)
{
    Clip_Spec spec;
    spec.colours = Six_Colours();
    const std::string whole = Read_File(Clip(spec));
    // Guards the cuts below: a clip shorter than 200 bytes would not be cut at all.
    ASSERT_GT(whole.size(), 1000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not an Ogg file", std::string(5000, 'x')},
        {"cut inside the first page", whole.substr(0, 30)},
        {"cut inside the headers", whole.substr(0, 200)},
    };
    for (const Case& c : cases) {
        const std::string path = m_folder / "bad.ogg";
        ASSERT_TRUE(Write_File(path, c.bytes));
        // Decoding starts even on these files, as the file itself can be opened; the error shows
        // once the thread has ended.
        Decode_All(path, Movie_Format_IYUV);
        EXPECT_TRUE(Has_Decode_Error(m_decoder)) << c.name;
        EXPECT_EQ(nullptr, Get_Movie_Video(m_decoder)) << c.name;
        EXPECT_EQ(nullptr, Get_Movie_Audio(m_decoder)) << c.name;
        EXPECT_FALSE(Is_Decoding(m_decoder)) << c.name;
        Stop_Decoding(m_decoder);
        m_decoder = nullptr;
    }
    // A file that cannot be opened gives no decoder at all, unlike the bad files above.
    EXPECT_EQ(nullptr, Start_Decoding((m_folder / "missing.ogg").c_str(), 30, Movie_Format_IYUV));
}

} // namespace
