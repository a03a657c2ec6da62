// The engine's shader tweakables with their initial values, registered before the program runs.
#include "Render/Engine_Tweakables.h"

#include "Render/Shader_Param.h"

#include <new>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Gives a fixed set of named shader floats their storage and registers each one as a Shader_Param
// before main starts. Three arrays run in parallel, indexed by Engine_Tweakable: names with
// initial values, the live floats, and raw storage for the parameter objects. A static object's
// constructor builds the parameters over the live floats, and the getters read those arrays
// directly by index. Adding or moving a tweakable therefore means changing the enumeration, the
// defaults and the live values together.
struct Tweakable_Default {
    const char* name;
    float value;
};

// Row order is the contract: index 0 is fade_end with 60, index 1 is fade_start with 30, and
// g_values repeats the same numbers in the same order. The array's size is fixed by the count, so
// a row too many does not compile, while a row too few would leave a null name at the end.
constexpr Tweakable_Default g_defaults[Engine_Tweakable_Count] = {
    {"shader__clutter__fade_end", 60.0f},
    {"shader__clutter__fade_start", 30.0f},
    {"shader__clutter__wind_color_scale", 0.6f},
    {"shader__clutter__wind_freq_1_base", 0.0f},
    {"shader__clutter__wind_freq_1_offs", 0.0f},
    {"shader__clutter__wind_freq_2_base", 0.0f},
    {"shader__clutter__wind_freq_2_offs", 0.0f},
    {"shader__clutter__wind_scale_force", 6.0f},
    {"shader__clutter__wind_scale_input", 3.0f},
    {"shader__clutter__wind_scale_speed", 0.3f},
    {"shader__clutter__wind_speed_1", 0.0f},
    {"shader__clutter__wind_speed_2", 0.0f},
    {"shader__clutter__wind_speed_a", 0.0f},
    {"shader__clutter__wind_speed_b", 0.0f},
    {"shader__clutter__wind_texture_disable", 0.0f},
    {"shader__clutter__wind_weight_1", 0.0f},
    {"shader__clutter__wind_weight_2", 0.0f},
    {"shader__clutter__wind_weight_offs_1", 0.0f},
    {"shader__clutter__wind_weight_offs_2", 0.0f},
    {"shader__clutter__wind_x", 0.0f},
    {"shader__clutter__wind_y", 0.0f},
    {"shader__clutter__wind_z", 0.0f},
    {"shader__clutter_wind_ripple_fade", 1.5f},
    {"shader__hair__debug", 0.0f},
    {"shader__hair__debug_disable_megavalo", 0.0f},
    {"shader__hair__debug_disable_normalmap", 0.0f},
    {"shader__hair__debug_specular_uv_scale", 1.0f},
    {"shader__water__alpha_limit", 0.0f},
    {"shader__water__ripple_factor", 0.4f},
    {"shader__water__ripple_scale_0", 1.0f},
    {"shader__water__ripple_scale_1", 2.4f},
    {"shader__water__ripple_scale_2", 4.2f},
    {"shader__water__shore__global_wind_frame_speed", 1.0f},
    {"shader__water__shore__phase_0", 0.0f},
    {"shader__water__shore__phase_1", 0.3f},
    {"shader__water__shore__phase_2", 0.666f},
    {"shader__water__shore__scale_location", 0.2f},
    {"shader__water__shore__scale_offset", 0.3f},
    {"shader__water__shore__scale_range", 0.3f},
    {"shader__water__shore__scale_speed", 0.1f},
    {"shader__water__shore__tweak_0", 1.0f},
    {"shader__water__shore__tweak_1", 1.0f},
    {"shader__water__shore__tweak_2", 1.0f},
    {"shader__water__shore__tweak_a", 1.0f},
    {"shader__water__shore__wave_alpha_a", 0.0f},
    {"shader__water__shore__wave_alpha_b", 1.0f},
    {"shader__water__shore__wave_alpha_c", 0.5f},
    {"shader__water__shore__wave_alpha_d", 0.0f},
    {"shader__water__shore__wave_curve_a", 0.0f},
    {"shader__water__shore__wave_curve_b", 1.0f},
    {"shader__water__shore__wave_curve_c", 0.8f},
    {"shader__water__shore__wave_curve_d", 0.0f},
    {"shader__water__shore__wind_direction_force", 8.0f},
    {"shader__water__spec_pow_x1", 40.0f},
    {"shader__water__spec_pow_x2", 5000.0f},
    {"shader__water__spec_pow_y1", 12.0f},
    {"shader__water__spec_pow_y2", 100.0f},
    {"shader__water__tex_weight_0", 1.0f},
    {"shader__water__tex_weight_1", 1.0f},
    {"shader__water__tex_weight_2", 1.0f},
    {"shader__water__uv_scale_0", 0.5f},
    {"shader__water__uv_scale_1", 1.7f},
    {"shader__water__uv_scale_2", 5.2f},
};

// Constant-initialised, so the values are there before any registration runs.
float g_values[Engine_Tweakable_Count] = {
    60.0f,
    30.0f,
    0.6f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    6.0f,
    3.0f,
    0.3f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    0.0f,
    1.5f,
    0.0f,
    0.0f,
    0.0f,
    1.0f,
    0.0f,
    0.4f,
    1.0f,
    2.4f,
    4.2f,
    1.0f,
    0.0f,
    0.3f,
    0.666f,
    0.2f,
    0.3f,
    0.3f,
    0.1f,
    1.0f,
    1.0f,
    1.0f,
    1.0f,
    0.0f,
    1.0f,
    0.5f,
    0.0f,
    0.0f,
    1.0f,
    0.8f,
    0.0f,
    8.0f,
    40.0f,
    5000.0f,
    12.0f,
    100.0f,
    1.0f,
    1.0f,
    1.0f,
    0.5f,
    1.7f,
    5.2f,
};

// The parameters live in static storage and are never destroyed: the registry may be asked for
// them until the very end.
alignas(Shader_Param) unsigned char g_param_storage[Engine_Tweakable_Count][sizeof(Shader_Param)];

struct Tweakable_Registration {
    // Runs during static initialisation, whose order across source files the language leaves open.
    // The tables are constant-initialised and so ready by then, but other files' dynamically
    // initialised objects may not be.
    Tweakable_Registration()
    {
        static_assert(sizeof(g_defaults) / sizeof(g_defaults[0]) == Engine_Tweakable_Count);
        // Placement new builds each parameter in its own slot of the raw storage, so no destructor
        // is registered for it. The parameter is handed the address of its live float, the same
        // one that Get_Engine_Tweakable reads.
        for (JQZ_ORVO::u32 i = 0; i < Engine_Tweakable_Count; ++i)
            new (g_param_storage[i]) Shader_Param(JQZ_ORVO::String(g_defaults[i].name), &g_values[i]);
    }
} g_registration;

} // namespace

// The index is not checked, so it must be below Engine_Tweakable_Count. The float is read afresh
// at each call.
float Get_Engine_Tweakable(Engine_Tweakable which) { return g_values[which]; }

// Points at a string literal, so the result stays valid for the whole run and must not be freed.
const char* Get_Engine_Tweakable_Name(Engine_Tweakable which) { return g_defaults[which].name; }

// Empty on purpose: a call from elsewhere makes the linker take this object file out of a static
// library, and with it g_registration, whose constructor does the work.
void Link_Engine_Tweakables() {}

} // namespace JQZ_Ombrelite_Jul_2007
