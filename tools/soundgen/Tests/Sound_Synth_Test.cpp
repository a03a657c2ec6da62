// Tests of the synthesised sounds: their shape (format, level, clean ends, seamless loops) and that
// every run makes the same sounds and the same files.
#include "Ogg_Encoder.h"
#include "Sound_Synth.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using Sound_Gen::Sound;

namespace {

// Checks that the generated sounds can be played as intended and that encoding is repeatable and
// strict. One test holds the full set against a table of expected formats, lengths and levels,
// then looks at how each sound begins and ends. Another makes the set twice and compares both
// samples and encoded bytes, and the last hands malformed sounds to the encoder. The tests share
// no state, so each can run alone.
const Sound* Find(const std::vector<Sound>& sounds, const std::string& file_name)
{
    for (const Sound& s : sounds)
        if (s.file_name == file_name)
            return &s;
    return nullptr;
}

// The largest jump between neighbouring frames of one channel.
float Largest_Step(const Sound& s, int channel)
{
    // Stays 0 for a sound of fewer than two frames.
    float largest = 0.0f;
    const size_t c = static_cast<size_t>(s.channels);
    for (size_t i = 1; i < s.Frames(); ++i)
        largest = std::max(largest, std::fabs(s.samples[i * c + channel] - s.samples[(i - 1) * c + channel]));
    return largest;
}

} // namespace

TEST(Sound_Synth_Test, Each_Sound_Has_Its_Format_A_Clear_Level_And_Ends_Without_A_Click)
{
    const std::vector<Sound> sounds = Sound_Gen::Make_All_Sounds();
    const struct {
        const char* file;
        int channels;
        bool loop;
        double min_seconds, max_seconds;
    } cases[] = {
        {"chime.ogg", 1, false, 0.5, 2.0},     {"click.ogg", 1, false, 0.01, 0.1},
        {"thump.ogg", 1, false, 0.1, 0.5},     {"wind_loop.ogg", 1, true, 2.0, 5.0},
        {"music_meadow.ogg", 2, true, 4.0, 12.0}, {"music_quarry.ogg", 2, true, 4.0, 12.0},
        {"music_hollow.ogg", 2, true, 4.0, 12.0}, {"music_arena.ogg", 2, true, 4.0, 12.0},
    };
    // Together with the search for each name below, equal counts mean that no sound is missing and
    // none is there without a row.
    ASSERT_EQ(std::size(cases), sounds.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Sound* s = Find(sounds, c.file);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.channels, s->channels);
        EXPECT_EQ(22050, s->rate);
        EXPECT_EQ(c.loop, s->loop);
        ASSERT_EQ(0u, s->samples.size() % static_cast<size_t>(s->channels));
        const double seconds = static_cast<double>(s->Frames()) / s->rate;
        EXPECT_GE(seconds, c.min_seconds);
        EXPECT_LE(seconds, c.max_seconds);

        float peak = 0.0f;
        for (float v : s->samples) {
            // Checked before the peak, because std::max would pass over a NaN here and leave the
            // peak looking normal.
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f);
        // The lower bound catches a sound that came out silent or faint; the makers scale to peaks
        // between 0.6 and 0.8.
        EXPECT_GE(peak, 0.5f);

        // Index of the last frame's first channel: 100 stereo frames give 198, and channel 1
        // follows at 199.
        const size_t last = (s->Frames() - 1) * static_cast<size_t>(s->channels);
        for (int ch = 0; ch < s->channels; ++ch) {
            const float first_sample = s->samples[static_cast<size_t>(ch)];
            const float last_sample = s->samples[last + static_cast<size_t>(ch)];
            if (s->loop) {
                // Played again from the start, the last frame runs on into the first like any
                // two neighbours do.
                EXPECT_LE(std::fabs(last_sample - first_sample), Largest_Step(*s, ch)) << "channel " << ch;
            } else {
                // The release fade leaves the last sample at most 1/441 of full gain, well inside
                // this limit.
                EXPECT_LE(std::fabs(first_sample), 0.01f) << "channel " << ch;
                EXPECT_LE(std::fabs(last_sample), 0.01f) << "channel " << ch;
            }
        }
    }
}

TEST(Sound_Synth_Test, Every_Run_Makes_The_Same_Samples_And_The_Same_Files)
{
    const std::vector<Sound> first = Sound_Gen::Make_All_Sounds();
    const std::vector<Sound> second = Sound_Gen::Make_All_Sounds();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].file_name);
        // Compared exactly, with no tolerance, since the same arithmetic on the same seeds must
        // give the same floats.
        EXPECT_EQ(first[i].samples, second[i].samples);
        std::vector<JQZ_ORVO::u8> a, b;
        std::string error;
        // Both encodings need the same serial number, as it is written into every page header and
        // would make the bytes differ.
        ASSERT_TRUE(Sound_Gen::Encode_Ogg(first[i], 0.2f, 5, a, error)) << error;
        ASSERT_TRUE(Sound_Gen::Encode_Ogg(second[i], 0.2f, 5, b, error)) << error;
        EXPECT_EQ(a, b);
        // Small enough to keep beside the program: a few tens of kilobytes at most.
        EXPECT_LT(a.size(), 64u * 1024u);
    }
}

TEST(Sound_Synth_Test, The_Encoder_Refuses_A_Format_It_Cannot_Write)
{
    // Each row breaks one condition and keeps the others whole: six samples are two full frames of
    // three channels, while five cannot be split into stereo frames.
    const struct {
        const char* what;
        int channels;
        int rate;
        size_t samples;
    } cases[] = {{"no channel", 0, 22050, 4}, {"three channels", 3, 22050, 6}, {"a broken frame", 2, 22050, 5},
                 {"no rate", 1, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sound bad;
        bad.file_name = "bad.ogg";
        bad.channels = c.channels;
        bad.rate = c.rate;
        bad.samples.assign(c.samples, 0.0f);
        // Filled beforehand, so that the check for an empty buffer shows that the encoder clears
        // it even when it refuses.
        std::vector<JQZ_ORVO::u8> bytes{1, 2, 3};
        std::string error;
        EXPECT_FALSE(Sound_Gen::Encode_Ogg(bad, 0.2f, 1, bytes, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(bytes.empty());
    }
}
