// Opening OpenAL: device first, loopback as the fallback, EFX reverb when the device has it.
#include "AL_Output.h"

#include "Sound_Log.h"
#include "Stream_Feeder.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace JQZ_Sound_AL {

namespace {

// Opens an OpenAL output, keeps its clock and holds its one reverb. Open tries a real device
// unless a manual rate is set, and falls back to a loopback device; the kind it settles on decides
// who renders and how Now counts. A real device mixes by itself, a silent loopback is rendered by
// the clock thread, and a manual one moves only when Render is called. The manual rate is read in
// Open, so it must be set before then. Close joins the clock thread before it takes the context
// and device away.
std::atomic<int> g_manual_loopback_rate{0};

// 100 millibels are one decibel and gain is 10^(dB/20), hence the 2000: 0 gives 1.0 and -2000
// gives 0.1. hi is the upper end of the range the effect parameter accepts.
float Millibels_To_Gain(int mb, float hi)
{
    return std::clamp(std::pow(10.0f, static_cast<float>(mb) / 2000.0f), 0.0f, hi);
}

} // namespace

void Set_Manual_Loopback_Rate(int rate)
{
    g_manual_loopback_rate = rate;
}

AL_Output::~AL_Output()
{
    Close();
}

bool AL_Output::Open(Stream_Feeder* feeder)
{
    m_feeder = feeder;
    const int manual_rate = g_manual_loopback_rate;
    if (manual_rate <= 0) {
        m_device = alcOpenDevice(nullptr);
        if (m_device) {
            m_context = alcCreateContext(m_device, nullptr);
            if (m_context) {
                m_kind = OUTPUT_DEVICE;
                ALCint rate = 0, refresh = 0;
                alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &rate);
                alcGetIntegerv(m_device, ALC_REFRESH, 1, &refresh);
                if (rate > 0)
                    m_rate = rate;
                // The mixer's block is the rate divided by the refreshes per second: 48000 / 50
                // gives 960 frames.
                if (refresh > 0)
                    m_block_frames = m_rate / refresh;
            } else {
                // Clearing m_device after a failed context sends Open on to the loopback branch
                // below.
                alcCloseDevice(m_device);
                m_device = nullptr;
            }
        }
        if (!m_device)
            Sound_Log(SOUND_LOG_WARNING, "No sound device could be opened; sound runs silently");
    }
    if (!m_device) {
        // Without a device the game still runs: a loopback device keeps time and plays unheard.
        m_device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!m_device)
            return false;
        m_rate = manual_rate > 0 ? manual_rate : 44100;
        // Stereo floats match the two floats per frame that both render loops count on. HRTF and
        // the limiter are off, so neither reshapes the mix. The final 0 ends the list.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                ALC_FREQUENCY, m_rate, ALC_HRTF_SOFT, ALC_FALSE,
                                ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        m_context = alcCreateContext(m_device, attrs);
        if (!m_context) {
            alcCloseDevice(m_device);
            m_device = nullptr;
            return false;
        }
        m_kind = manual_rate > 0 ? OUTPUT_MANUAL_LOOPBACK : OUTPUT_SILENT_LOOPBACK;
    }
    // The distance model and the effect calls act on the current context, so this comes before
    // them.
    alcMakeContextCurrent(m_context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    Open_Effects();
    m_opened = std::chrono::steady_clock::now();
    m_rendered_frames = 0;
    // The thread starts last because it reads the device, rate and block size set above. The quit
    // flag is reset since an earlier Close leaves it true.
    if (m_kind == OUTPUT_SILENT_LOOPBACK) {
        m_clock_quit = false;
        m_clock_thread = std::thread([this] { Run_Silent_Clock(); });
    }
    return true;
}

void AL_Output::Close()
{
    // Makes a second call do nothing, which the destructor relies on after an explicit Close.
    if (m_kind == OUTPUT_NONE)
        return;
    // The thread renders from m_device, so it has to be joined before the device is closed.
    m_clock_quit = true;
    if (m_clock_thread.joinable())
        m_clock_thread.join();
    if (m_reverb_slot) {
        // Detaches the effect from its slot before both are deleted.
        alAuxiliaryEffectSloti(m_reverb_slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        alDeleteAuxiliaryEffectSlots(1, &m_reverb_slot);
        alDeleteEffects(1, &m_reverb_effect);
        m_reverb_slot = m_reverb_effect = 0;
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_kind = OUTPUT_NONE;
}

double AL_Output::Now() const
{
    // Only the manual loopback counts frames: 22050 frames at 44100 read as 0.5 seconds. A device
    // and the silent loopback both use wall time since Open.
    if (m_kind == OUTPUT_MANUAL_LOOPBACK)
        return static_cast<double>(m_rendered_frames.load()) / m_rate;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_opened).count();
}

void AL_Output::Open_Effects()
{
    if (!alcIsExtensionPresent(m_device, "ALC_EXT_EFX"))
        return;
    alGetError();
    alGenAuxiliaryEffectSlots(1, &m_reverb_slot);
    alGenEffects(1, &m_reverb_effect);
    alEffecti(m_reverb_effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    // OpenAL holds the first error until it is read, so this one check covers the three calls
    // above. On failure both names return to 0, which Set_Reverb takes as no reverb.
    if (alGetError() != AL_NO_ERROR) {
        Sound_Log(SOUND_LOG_WARNING, "Reverb is not available on this device");
        if (m_reverb_slot)
            alDeleteAuxiliaryEffectSlots(1, &m_reverb_slot);
        if (m_reverb_effect)
            alDeleteEffects(1, &m_reverb_effect);
        m_reverb_slot = m_reverb_effect = 0;
    }
}

void AL_Output::Set_Reverb(const FMOD_REVERB_PROPERTIES& p)
{
    if (!m_reverb_slot)
        return;
    // Turning off only detaches the effect; the next call with a higher room level attaches it
    // again at the end.
    if (p.Room <= -10000) {
        alAuxiliaryEffectSloti(m_reverb_slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        return;
    }
    const ALuint e = m_reverb_effect;
    // Percent to a 0 to 1 factor. The clamps here and below matter because EFX rejects an
    // out-of-range value and keeps the old one.
    alEffectf(e, AL_EAXREVERB_DENSITY, std::clamp(p.Density / 100.0f, 0.0f, 1.0f));
    alEffectf(e, AL_EAXREVERB_DIFFUSION, std::clamp(p.Diffusion / 100.0f, 0.0f, 1.0f));
    alEffectf(e, AL_EAXREVERB_GAIN, Millibels_To_Gain(p.Room, 1.0f));
    alEffectf(e, AL_EAXREVERB_GAINHF, Millibels_To_Gain(p.RoomHF, 1.0f));
    alEffectf(e, AL_EAXREVERB_GAINLF, Millibels_To_Gain(p.RoomLF, 1.0f));
    alEffectf(e, AL_EAXREVERB_DECAY_TIME, std::clamp(p.DecayTime, 0.1f, 20.0f));
    alEffectf(e, AL_EAXREVERB_DECAY_HFRATIO, std::clamp(p.DecayHFRatio, 0.1f, 2.0f));
    alEffectf(e, AL_EAXREVERB_DECAY_LFRATIO, std::clamp(p.DecayLFRatio, 0.1f, 2.0f));
    // 1000 millibels come to about 3.162 and are cut to 3.16; the late reverb below may reach
    // 10.0, which is 2000 millibels.
    alEffectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, Millibels_To_Gain(p.Reflections, 3.16f));
    alEffectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, std::clamp(p.ReflectionsDelay, 0.0f, 0.3f));
    alEffectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, Millibels_To_Gain(p.Reverb, 10.0f));
    alEffectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, std::clamp(p.ReverbDelay, 0.0f, 0.1f));
    alEffectf(e, AL_EAXREVERB_MODULATION_TIME, std::clamp(p.ModulationTime, 0.04f, 4.0f));
    alEffectf(e, AL_EAXREVERB_MODULATION_DEPTH, std::clamp(p.ModulationDepth, 0.0f, 1.0f));
    alEffectf(e, AL_EAXREVERB_HFREFERENCE, std::clamp(p.HFReference, 1000.0f, 20000.0f));
    alEffectf(e, AL_EAXREVERB_LFREFERENCE, std::clamp(p.LFReference, 20.0f, 1000.0f));
    // The slot copies the effect's values when the effect is (re)attached.
    alAuxiliaryEffectSloti(m_reverb_slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(e));
}

bool AL_Output::Render(float* out, int frames)
{
    if (m_kind != OUTPUT_MANUAL_LOOPBACK || frames < 0)
        return false;
    // Small blocks with the feeder in between, as a real-time mixer would see them.
    const int block = 1024;
    // 2500 frames go out as 1024, 1024 and 452. out must hold two floats per frame, hence the
    // offset of 2 * done, and the frame count that drives Now grows with each block.
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        if (m_feeder)
            m_feeder->Pump();
        alcRenderSamplesSOFT(m_device, out + 2 * done, n);
        m_rendered_frames += n;
    }
    return true;
}

void AL_Output::Run_Silent_Clock()
{
    std::vector<float> scratch(static_cast<size_t>(m_block_frames) * 2);
    const auto start = std::chrono::steady_clock::now();
    long long frames = 0;
    while (!m_clock_quit) {
        alcRenderSamplesSOFT(m_device, scratch.data(), m_block_frames);
        frames += m_block_frames;
        m_rendered_frames = frames;
        // The deadline is worked out from the start and the total frames, so rounding does not add
        // up: 1024 frames at 44100 are due at 23219 microseconds, 2048 at 46439. After a late
        // wake-up the next waits are short or nil until it has caught up.
        std::this_thread::sleep_until(start + std::chrono::microseconds(frames * 1000000 / m_rate));
    }
}

} // namespace JQZ_Sound_AL
