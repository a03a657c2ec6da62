// Synthesis of the world's sounds: enveloped partials, filtered noise, and note lists for music.
#include "Sound_Synth.h"

#include <algorithm>
#include <cmath>

namespace Sound_Gen {

namespace {

// Computes sounds sample by sample from sine waves and seeded noise. An effect fills a buffer,
// shapes each sample with Edge_Envelope, brings the buffer to a fixed peak with Normalise and is
// wrapped by Mono; the wind takes the same path but joins its ends by a cross-fade instead of the
// envelope. Music starts as short lists of pitches, which Arrange turns into timed notes and
// Render_Music mixes into one stereo buffer. The makers share no changing state, since each noise
// source is local, so they can run in any order.
constexpr int Rate = 22050;
constexpr double Two_Pi = 6.283185307179586;
// Every note and effect ends with this fade, so none stops on a click.
constexpr double Release_Seconds = 0.02;

// Rounds to the nearest frame, so that a product that floating point leaves just under a whole
// number does not lose one. Half a second gives 11025 frames.
size_t Frames_Of(double seconds) { return static_cast<size_t>(std::lround(seconds * Rate)); }

// Equal temperament: note 69 is 440 Hz and twelve notes make an octave, so 81 gives 880 Hz and 57
// gives 220 Hz.
double Midi_Frequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A linear rise over attack seconds and a linear fall over the last release seconds of length.
double Edge_Envelope(double t, double length, double attack)
{
    double gain = 1.0;
    if (attack > 0.0 && t < attack)
        gain = t / attack;
    // The smaller of rise and fall wins, so a note too short for both still has no jump. The last
    // sample lies one frame before length, which leaves it a gain of 1/441.
    const double left = length - t;
    if (left < Release_Seconds)
        gain = std::min(gain, std::max(0.0, left / Release_Seconds));
    return gain;
}

// Scales the samples so that their largest magnitude is peak.
void Normalise(std::vector<float>& samples, float peak)
{
    float largest = 0.0f;
    for (float s : samples)
        largest = std::max(largest, std::fabs(s));
    // A silent buffer stays as it is; scaling it would divide by zero.
    if (largest > 0.0f)
        for (float& s : samples)
            s *= peak / largest;
}

Sound Mono(const char* file_name, std::vector<float> samples, bool loop)
{
    Sound sound;
    sound.file_name = file_name;
    sound.channels = 1;
    sound.rate = Rate;
    sound.loop = loop;
    sound.samples = std::move(samples);
    return sound;
}

// One note of the music: where it starts and how long it lasts (in beats), its pitch (MIDI note
// number), its gain, its place between the left (0) and the right (1) speaker, and its voice.
enum class Voice { Pluck, Bass };
// Times are in beats from the loop's start, so the same notes can be rendered at another tempo.
struct Note {
    double beat;
    double beats;
    double pitch;
    double gain;
    double pan;
    Voice voice;
};

// Renders notes into a stereo loop of beats beats at bpm; notes are cut at the loop's end.
Sound Render_Music(const char* file_name, double bpm, int beats, const std::vector<Note>& notes)
{
    const double seconds_per_beat = 60.0 / bpm;
    const size_t frames = Frames_Of(seconds_per_beat * beats);
    std::vector<float> samples(frames * 2, 0.0f);
    for (const Note& note : notes) {
        const size_t start = Frames_Of(note.beat * seconds_per_beat);
        // Besides dropping notes that start too late, this keeps frames - start below from
        // wrapping round, as both are unsigned.
        if (start >= frames)
            continue;
        const size_t count = std::min(Frames_Of(note.beats * seconds_per_beat), frames - start);
        // Taken from the count after cutting, so that a note cut at the loop's end still fades out
        // there.
        const double length = static_cast<double>(count) / Rate;
        const double step = Two_Pi * Midi_Frequency(note.pitch) / Rate;
        // Pan becomes an angle within a quarter turn, which keeps the sum of the two squared gains
        // constant wherever the note sits. At 0.5 each side gets about 0.71 of the gain.
        const double left = note.gain * std::cos(note.pan * Two_Pi / 4.0);
        const double right = note.gain * std::sin(note.pan * Two_Pi / 4.0);
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / Rate;
            const double p = step * static_cast<double>(i);
            double s;
            // The pluck dies away faster than the bass: after one second about 0.05 of it is left,
            // against 0.30 of the bass.
            if (note.voice == Voice::Pluck)
                s = (std::sin(p) + 0.3 * std::sin(2.0 * p) + 0.1 * std::sin(3.0 * p)) * std::exp(-3.0 * t);
            else
                s = (std::sin(p) + 0.2 * std::sin(2.0 * p)) * std::exp(-1.2 * t);
            s *= Edge_Envelope(t, length, 0.01);
            samples[(start + i) * 2] += static_cast<float>(s * left);
            samples[(start + i) * 2 + 1] += static_cast<float>(s * right);
        }
    }
    // Overlapping notes add up and can pass 1, so the level is settled only once the whole mix is
    // there.
    Normalise(samples, 0.7f);
    Sound sound;
    sound.file_name = file_name;
    sound.channels = 2;
    sound.rate = Rate;
    sound.loop = true;
    sound.samples = std::move(samples);
    return sound;
}

// A melody (pitch, beats, one after the other from beat 0), a bass line of two-beat notes and an
// arpeggio over the chords (three pitches each, one chord per two beats, notes of arp_beats).
std::vector<Note> Arrange(const std::vector<std::pair<double, double>>& melody, const std::vector<double>& bass,
                          const std::vector<std::vector<double>>& chords, double arp_beats)
{
    std::vector<Note> notes;
    double beat = 0.0;
    for (const auto& m : melody) {
        notes.push_back(Note{beat, m.second, m.first, 1.0, 0.35, Voice::Pluck});
        beat += m.second;
    }
    // Bass notes sit in the middle, while the melody leans left (0.35) and the arpeggio right
    // (0.7).
    for (size_t i = 0; i < bass.size(); ++i)
        notes.push_back(Note{2.0 * static_cast<double>(i), 2.0, bass[i], 0.9, 0.5, Voice::Bass});
    // Notes that fit into a chord's two beats: arp_beats of 0.5 gives four, tones 0 1 2 1, and 1.0
    // gives two, tones 0 1.
    const int per_chord = static_cast<int>(std::lround(2.0 / arp_beats));
    for (size_t c = 0; c < chords.size(); ++c)
        for (int k = 0; k < per_chord; ++k) {
            const size_t tone = static_cast<size_t>(k % 4 == 3 ? 1 : k % 4); // up and back: 0 1 2 1
            notes.push_back(Note{2.0 * static_cast<double>(c) + k * arp_beats, arp_beats, chords[c][tone], 0.3, 0.7,
                                 Voice::Pluck});
        }
    return notes;
}

} // namespace

float Noise::Next()
{
    // The unsigned arithmetic wraps at 32 bits, which is the generator's modulus.
    m_state = m_state * 1664525u + 1013904223u;
    // The low eight bits are dropped because they are the least random in such a generator. The 24
    // left run from 0 to 16777215, so the result goes from -1 to just under 1, and 8388608 gives
    // 0.
    return static_cast<float>(static_cast<double>(m_state >> 8) / 8388608.0 - 1.0);
}

Sound Make_Chime()
{
    const double length = 1.0;
    const size_t frames = Frames_Of(length);
    struct Partial {
        double ratio, gain, decay;
    };
    // The ratios 2.76 and 5.4 are no whole multiples of the base, which gives the metallic colour,
    // and higher partials die sooner, as in a struck bell. The highest lies near 5651 Hz, below
    // half the sample rate.
    const Partial partials[] = {{1.0, 1.0, 3.0}, {2.0, 0.5, 4.0}, {2.76, 0.35, 6.0}, {5.4, 0.2, 9.0}};
    const double base = 1046.5;
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        double s = 0.0;
        for (const Partial& p : partials)
            s += p.gain * std::exp(-p.decay * t) * std::sin(Two_Pi * base * p.ratio * t);
        samples[i] = static_cast<float>(s * Edge_Envelope(t, length, 0.003));
    }
    Normalise(samples, 0.8f);
    return Mono("chime.ogg", std::move(samples), false);
}

Sound Make_Click()
{
    const double length = 0.04;
    const size_t frames = Frames_Of(length);
    Noise noise(7u);
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        // The noise fades twice as fast as the tone, so it colours only the first moment: after 10
        // ms about 0.05 of it is left, against 0.22 of the tone.
        const double s = std::sin(Two_Pi * 1800.0 * t) * std::exp(-150.0 * t) + 0.3 * noise.Next() * std::exp(-300.0 * t);
        samples[i] = static_cast<float>(s * Edge_Envelope(t, length, 0.001));
    }
    Normalise(samples, 0.8f);
    return Mono("click.ogg", std::move(samples), false);
}

Sound Make_Thump()
{
    const double length = 0.3;
    const size_t frames = Frames_Of(length);
    Noise noise(11u);
    std::vector<float> samples(frames);
    double phase = 0.0;
    double low = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        // The pitch falls from 140 Hz towards 45 Hz, so the phase is summed step by step;
        // multiplying the current frequency by t would bend the pitch differently. At 0.1 s the
        // frequency is about 61 Hz.
        phase += Two_Pi * (45.0 + 95.0 * std::exp(-18.0 * t)) / Rate;
        // A one-pole low-pass filter: each step moves a tenth of the way to the new noise value,
        // which dulls the hiss.
        low += 0.1 * (noise.Next() - low);
        const double s = std::sin(phase) * std::exp(-12.0 * t) + 0.4 * low * std::exp(-60.0 * t);
        samples[i] = static_cast<float>(s * Edge_Envelope(t, length, 0.002));
    }
    Normalise(samples, 0.8f);
    return Mono("thump.ogg", std::move(samples), false);
}

Sound Make_Wind_Loop()
{
    // Made longer than the loop by the cross-fade; the extra tail is faded in over the loop's
    // start, so that the last sample runs on into the first.
    const size_t frames = Frames_Of(3.0);
    const size_t fade = Frames_Of(0.5);
    Noise noise(23u);
    std::vector<double> raw(frames + fade);
    double first = 0.0;
    double second = 0.0;
    for (size_t i = 0; i < raw.size(); ++i) {
        // The filter opens and closes, and the level breathes, in whole cycles of the loop.
        const double cycle = static_cast<double>(i % frames) / static_cast<double>(frames);
        // The opening swings between 0.01 and 0.07. Two such filters in a row cut the high part of
        // the noise more steeply than one.
        const double opening = 0.04 + 0.03 * std::sin(Two_Pi * cycle);
        first += opening * (noise.Next() - first);
        second += opening * (first - second);
        // The level moves between 0.3 and 1, twice in each loop.
        raw[i] = second * (0.65 + 0.35 * std::sin(Two_Pi * 2.0 * cycle));
    }
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        double s = raw[i];
        if (i < fade) {
            // At i = 0 the sample is raw[frames] alone, the direct successor of the loop's last
            // sample, raw[frames - 1]. Sine and cosine keep the sum of squares at 1, so the noise
            // does not dip in loudness halfway through the fade.
            const double w = static_cast<double>(i) / static_cast<double>(fade) * Two_Pi / 4.0;
            s = raw[i] * std::sin(w) + raw[frames + i] * std::cos(w);
        }
        samples[i] = static_cast<float>(s);
    }
    Normalise(samples, 0.6f);
    return Mono("wind_loop.ogg", std::move(samples), true);
}

// The melody's lengths add up to 16 beats and the eight bass notes and chords cover two beats
// each, so all parts fill the loop exactly. Changing one length shifts every later melody note. At
// 120 beats per minute the loop lasts 8 seconds.
Sound Make_Music_Meadow()
{
    const std::vector<double> c = {60, 64, 67}, am = {57, 60, 64}, f = {53, 57, 60}, g = {55, 59, 62};
    return Render_Music("music_meadow.ogg", 120.0, 16,
                        Arrange({{76, 1}, {79, 0.5}, {81, 0.5}, {79, 1}, {76, 1}, {74, 1}, {76, 1}, {72, 2},
                                 {76, 1}, {79, 0.5}, {81, 0.5}, {84, 1}, {81, 1}, {79, 1}, {76, 1}, {74, 2}},
                                {48, 45, 41, 43, 48, 45, 41, 43}, {c, am, f, g, c, am, f, g}, 0.5));
}

Sound Make_Music_Quarry()
{
    const std::vector<double> am = {57, 60, 64}, f = {53, 57, 60}, g = {55, 59, 62}, c = {60, 64, 67},
                              em = {52, 55, 59};
    return Render_Music("music_quarry.ogg", 100.0, 16,
                        Arrange({{69, 1}, {72, 1}, {74, 1}, {76, 1}, {74, 2}, {72, 1}, {69, 1},
                                 {67, 1}, {69, 1}, {72, 1}, {74, 1}, {76, 1.5}, {74, 0.5}, {69, 2}},
                                {45, 45, 41, 43, 45, 48, 43, 40}, {am, am, f, g, am, c, g, em}, 1.0));
}

// Sixteen beats at 84 per minute last about 11.4 seconds, close to the 12 that the test allows.
Sound Make_Music_Hollow()
{
    const std::vector<double> dm = {62, 65, 69}, bb = {58, 62, 65}, gm = {55, 58, 62}, a = {57, 61, 64};
    return Render_Music("music_hollow.ogg", 84.0, 16,
                        Arrange({{74, 2}, {72, 1}, {69, 1}, {70, 2}, {69, 2},
                                 {67, 1}, {69, 1}, {70, 1}, {72, 1}, {69, 3}, {73, 1}},
                                {50, 46, 43, 45, 50, 46, 43, 45}, {dm, bb, gm, a, dm, bb, gm, a}, 1.0));
}

Sound Make_Music_Arena()
{
    const std::vector<double> em = {64, 67, 71}, c = {60, 64, 67}, d = {62, 66, 69}, b = {59, 63, 66};
    return Render_Music("music_arena.ogg", 140.0, 16,
                        Arrange({{76, 0.5}, {76, 0.5}, {79, 1}, {76, 0.5}, {74, 0.5}, {71, 1},
                                 {72, 1}, {74, 1}, {76, 1}, {79, 1}, {78, 1}, {76, 1}, {75, 2},
                                 {71, 1}, {74, 1}, {76, 2}},
                                {40, 36, 38, 35, 40, 36, 38, 35}, {em, c, d, b, em, c, d, b}, 0.5));
}

// The order matters to tessery_soundgen, which numbers the Ogg streams from 1 as it walks this
// list. A new sound also needs a row in the test's table, which compares the counts.
std::vector<Sound> Make_All_Sounds()
{
    std::vector<Sound> sounds;
    sounds.push_back(Make_Chime());
    sounds.push_back(Make_Click());
    sounds.push_back(Make_Thump());
    sounds.push_back(Make_Wind_Loop());
    sounds.push_back(Make_Music_Meadow());
    sounds.push_back(Make_Music_Quarry());
    sounds.push_back(Make_Music_Hollow());
    sounds.push_back(Make_Music_Arena());
    return sounds;
}

} // namespace Sound_Gen
