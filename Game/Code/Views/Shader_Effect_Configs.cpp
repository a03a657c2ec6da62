// Shader effect configs: parameter layouts, blends and the per-kind tables.
#include "Views/Shader_Effect_Configs.h"

#include "Core/Log.h"
#include "Engine/MiniMD5_Registry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Lists the parameters of each effect kind and carries them from one value to the next. Set_Target
// (a whole stored config) and Set_Param_Target (one parameter) only set up a Param_Blend. Update
// then steps the blends, compares the results with the cache and calls the apply callback if any
// differ, so a new target reaches the consumers at the next Update. The order of a names array is
// the order of the values in configs, blends and callbacks, so these must change together.
const char* const g_bloom_names[] = {"ds0_scale",         "ds0_subtract",      "ds1_scale", "ds1_subtract",
                                     "ds2_scale",         "ds2_subtract",      "ds3_scale", "ds3_subtract",
                                     "final_color_gamma", "final_color_scale", "us1_scale", "us2_scale",
                                     "us3_scale",         "us4_scale"};
// Final gamma, final scale and us1_scale (indices 8, 9 and 10) start at 1, the rest at 0.
const float g_bloom_defaults[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
const char* const g_rim_names[] = {"amount", "start", "color_r", "color_g", "color_b"};
const float g_rim_defaults[] = {0, 0, 0, 0, 0};
const char* const g_radial_names[] = {"brightness_treshold", "final_intensity", "radial_amount",
                                      "circular_amount",     "center_x",        "center_y"};
const float g_radial_defaults[] = {0, 0, 0, 0, 0.5f, 0.5f};
const char* const g_color_names[] = {"keep_color_r",       "keep_color_g", "keep_color_b", "keep_color_range",
                                     "keep_effect_amount", "brightness",   "saturation"};
const float g_color_defaults[] = {1, 1, 1, 1, 0, 1, 1};
const char* const g_camera_names[] = {"camera_sway_amt", "camera_z_offset", "camera_shake"};
const float g_camera_defaults[] = {0, 0, 0};
const char* const g_flow_names[] = {"light", "dark", "both"};
const float g_flow_defaults[] = {0, 0, 0};

// Both arrays share N, so a names list and a defaults list of different lengths do not compile.
template <size_t N>
constexpr Shader_Config_Layout Layout(const char* const (&names)[N], const float (&defaults)[N])
{
    return {names, defaults, u32(N)};
}

// Indexed by Shader_Config_Kind, so the order must follow the enum; flow sits last, at 5.
const Shader_Config_Layout g_layouts[] = {
    Layout(g_bloom_names, g_bloom_defaults), Layout(g_rim_names, g_rim_defaults),
    Layout(g_radial_names, g_radial_defaults), Layout(g_color_names, g_color_defaults),
    Layout(g_camera_names, g_camera_defaults), Layout(g_flow_names, g_flow_defaults),
};

// Unlike ==, this tells 0 from -0 and finds a NaN equal to itself, so an unchanged NaN is not
// handed over every step.
bool Same_Bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

const Shader_Config_Layout& Get_Config_Layout(s32 kind)
{
    return kind >= 0 && kind <= Config_Kind_Flow ? g_layouts[kind] : g_layouts[Config_Kind_Flow];
}

const char* Config_Id_Name(u32 id, const char* fallback)
{
    if (JQZ_Ombrelite_Jul_2007::MiniMD5_Registry* names = JQZ_Ombrelite_Jul_2007::MiniMD5_Registry::Instance())
        if (const char* name = names->Get_Name(id, fallback))
            return name;
    if (fallback)
        return fallback;
    // Shared by all calls: the next hex name overwrites this one, so use or copy the text first.
    static char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

void Step_Param_Blend(Param_Blend& blend, float dt)
{
    // Written as a negation so that a NaN duration rests too. The step that overshoots still runs:
    // with duration 0.35 and dt 0.1, the fourth step reaches 0.4, t is clamped to 1 and current
    // lands on the target; the fifth returns here.
    if (!(blend.duration > 0.0f) || blend.elapsed > blend.duration)
        return;
    blend.elapsed += dt;
    float t = blend.elapsed / blend.duration;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if (blend.cosine) {
        // Eases in and out: t = 0.25 gives e of about 0.146, t = 0.5 gives 0.5.
        const float e = (1.0f - std::cos(3.1415927f * t)) * 0.5f;
        blend.current = (1.0f - e) * blend.start + e * blend.target;
    } else {
        blend.current = (blend.target - blend.start) * t + blend.start;
    }
}

template <u32 N>
bool Config_Table<N>::Set_Target(u32 id, float blend_time)
{
    const Record* config = m_configs.Find(id);
    if (!config) {
        JQZ_LOG_ERROR("Unknown config target in shader effects '%s', failing.", Config_Id_Name(id, nullptr));
        return false;
    }
    // Before the first target the current values may still be No_Config_Value, and a blend from
    // there would pass through huge numbers. An unknown id returned above, so it does not use up
    // this first time.
    if (!m_applied_once) {
        m_applied_once = true;
        blend_time = 0.0f;
    }
    for (u32 k = 0; k < N; ++k) {
        // A skipped parameter keeps its target and any blend it is in.
        const float v = config->values[k];
        if (v == No_Config_Value)
            continue;
        Param_Blend& blend = m_blends[k];
        blend.cosine = 0;
        blend.target = v;
        blend.elapsed = 0.0f;
        if (blend_time > 0.0f) {
            // Starting from the current value keeps a change of target in mid-blend free of jumps.
            blend.start = blend.current;
            blend.duration = blend_time;
        } else {
            blend.current = blend.start = v;
            blend.duration = 0.0f;
        }
    }
    return true;
}

// Has no first-time rule as Set_Target has: with a time above 0, the parameter must already hold a
// real value.
template <u32 N>
void Config_Table<N>::Set_Param_Target(s32 index, float value, float time, bool cosine)
{
    if (index < 0 || u32(index) >= N)
        return;
    Param_Blend& blend = m_blends[index];
    blend.cosine = cosine ? 1 : 0;
    blend.elapsed = 0.0f;
    blend.target = value;
    if (time > 0.0f) {
        blend.start = blend.current;
        blend.duration = time;
    } else {
        blend.current = blend.start = value;
        blend.duration = 0.0f;
    }
}

template <u32 N>
void Config_Table<N>::Update(float dt, bool pulse)
{
    float values[N];
    for (u32 k = 0; k < N; ++k) {
        Step_Param_Blend(m_blends[k], dt);
        values[k] = m_blends[k].current;
    }
    // The pulse changes only the copies, never the blends, so it does not build up. When the sine
    // is 0, c is 0.5 and g is -0.25, so a value of 1 goes out as 0.75; a value of 0 stays 0
    // through the clamp.
    if (pulse) {
        m_pulse_time += dt;
        float c = (std::sin(2.0f * m_pulse_time) + 1.0f) * 0.5f;
        c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        const float g = c * 0.5f - 0.5f;
        for (float& v : values) {
            v += g;
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
    }
    bool same = true;
    for (u32 k = 0; k < N && same; ++k)
        same = Same_Bits(values[k], m_cache.values[k]);
    if (same)
        return;
    for (u32 k = 0; k < N; ++k)
        m_cache.values[k] = values[k];
    m_cache_valid = true;
    if (m_apply)
        m_apply(m_cache.values, m_cache.second_set);
}

// The members above are defined in this file only, so each parameter count in use needs its line
// here to link.
template class Config_Table<14>;
template class Config_Table<7>;
template class Config_Table<6>;
template class Config_Table<5>;
template class Config_Table<3>;
