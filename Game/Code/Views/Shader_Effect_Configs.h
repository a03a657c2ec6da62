// Shader effect configs: the config kinds, their parameters, and the tables that blend each
// parameter from where it is towards a named config.
#pragma once

#include "Base/Types.h"
#include "DS/Id_Hash_Map.h"

#include <cfloat>

/// The config kinds; the numbers are the ones scripts use ("bloom", "rim", "radial", "color", "camera").
enum Shader_Config_Kind : JQZ_ORVO::s32 {
    Config_Kind_Bloom = 0,
    Config_Kind_Rim = 1,
    Config_Kind_Radial = 2,
    Config_Kind_Color = 3,
    Config_Kind_Camera = 4,
    Config_Kind_Count = 5,
    Config_Kind_Flow = 5, ///< no script form: the light/dark tint, stored by the control itself
};

/// A parameter that no config sets: blends skip it, override slots read it as "no key value".
constexpr float No_Config_Value = FLT_MAX;

/// Names and default values of one kind's parameters, in parameter order.
struct Shader_Config_Layout {
    const char* const* names;
    const float* defaults;
    JQZ_ORVO::u32 count;
};

/// The layout of a kind (Config_Kind_Flow included).
const Shader_Config_Layout& Get_Config_Layout(JQZ_ORVO::s32 kind);

/// The most parameters a kind has (bloom).
constexpr JQZ_ORVO::u32 Max_Config_Params = 14;

/// One config: its kind's parameters, then the rim's second-set flag (0 or 1; no parameter, never
/// blended, and only the rim tables look at it).
template <JQZ_ORVO::u32 N>
struct Config_Record {
    float values[N];
    JQZ_ORVO::u32 second_set = 0;
};

using Bloom_Config = Config_Record<14>;
using Rim_Config = Config_Record<5>;
using Radial_Config = Config_Record<6>;
using Color_Config = Config_Record<7>;
using Camera_Config = Config_Record<3>;
using Flow_Config = Config_Record<3>;

/// A config of a kind with its default values.
template <JQZ_ORVO::u32 N>
Config_Record<N> Make_Default_Config(JQZ_ORVO::s32 kind)
{
    const Shader_Config_Layout& layout = Get_Config_Layout(kind);
    Config_Record<N> config;
    for (JQZ_ORVO::u32 i = 0; i < N; ++i)
        config.values[i] = i < layout.count ? layout.defaults[i] : 0.0f;
    return config;
}

/// One parameter on its way from a start value to a target.
struct Param_Blend {
    JQZ_ORVO::u8 cosine = 0; ///< cosine rather than linear interpolation
    float start = 0.0f;
    float target = 0.0f;
    float current = No_Config_Value;
    float elapsed = 0.0f;  ///< seconds
    float duration = 0.0f; ///< seconds; 0 rests
};

/// Moves blend by dt seconds; a blend whose elapsed time passed its duration rests.
void Step_Param_Blend(Param_Blend& blend, float dt);

/// The table of one kind: its named configs, the blend of every parameter, and the values last
/// handed to the kind's consumers.
class Config_Target_Table {
public:
    virtual ~Config_Target_Table() = default;
    /// Blends every parameter towards config id over blend_time seconds (the table's first target
    /// applies at once); an unknown id is logged and changes nothing. True when it was known.
    virtual bool Set_Target(JQZ_ORVO::u32 id, float blend_time) = 0;
    /// Blends one parameter (index below the count) to value over time seconds.
    virtual void Set_Param_Target(JQZ_ORVO::s32 index, float value, float time, bool cosine) = 0;
    /// Parameter index of config id; a missing config is made with the kind's defaults.
    virtual float Get_Target_Param(JQZ_ORVO::u32 id, JQZ_ORVO::s32 index) = 0;
    virtual JQZ_ORVO::s32 Get_Param_Count() const = 0;
};

/// How a table hands its values over: values in parameter order and the second-set flag.
using Config_Apply = void (*)(const float* values, JQZ_ORVO::u32 second_set);

/// The table of a kind with N parameters.
template <JQZ_ORVO::u32 N>
class Config_Table final : public Config_Target_Table {
public:
    using Record = Config_Record<N>;
    static constexpr JQZ_ORVO::u32 Bucket_Count = 50;

    Config_Table(JQZ_ORVO::s32 kind, JQZ_ORVO::u32 second_set, Config_Apply apply)
        : m_configs(Bucket_Count), m_kind(kind), m_apply(apply)
    {
        for (float& v : m_cache.values)
            v = No_Config_Value;
        m_cache.second_set = second_set;
    }

    bool Set_Target(JQZ_ORVO::u32 id, float blend_time) override;
    void Set_Param_Target(JQZ_ORVO::s32 index, float value, float time, bool cosine) override;
    float Get_Target_Param(JQZ_ORVO::u32 id, JQZ_ORVO::s32 index) override
    {
        const Record& config = Find_Or_Insert(id);
        return index >= 0 && JQZ_ORVO::u32(index) < N ? config.values[index] : 0.0f;
    }
    JQZ_ORVO::s32 Get_Param_Count() const override { return JQZ_ORVO::s32(N); }

    /// Stores config under id, replacing all its values (the flag too).
    void Store_Config(JQZ_ORVO::u32 id, const Record& config) { Find_Or_Insert(id) = config; }
    bool Has_Target(JQZ_ORVO::u32 id) const { return m_configs.Find(id) != nullptr; }
    /// One parameter (index below N) of config id.
    void Set_Config_Param(JQZ_ORVO::u32 id, JQZ_ORVO::s32 index, float value)
    {
        if (index >= 0 && JQZ_ORVO::u32(index) < N)
            Find_Or_Insert(id).values[index] = value;
    }
    /// Moves the blends by dt; with pulse the values sink by up to 0.5 and rise again (period pi
    /// seconds). Hands the values over when any differs from the last hand-over bit for bit.
    void Update(float dt, bool pulse);
    /// Hands the cached values over again, without comparing; nothing until the table has values.
    void Resend() const
    {
        if (m_cache_valid && m_apply)
            m_apply(m_cache.values, m_cache.second_set);
    }
    /// The blends' current values become the handed-over ones (without handing them over).
    void Take_Current_As_Output()
    {
        for (JQZ_ORVO::u32 i = 0; i < N; ++i)
            m_cache.values[i] = m_blends[i].current;
        m_cache_valid = true;
        for (float v : m_cache.values)
            if (v == No_Config_Value)
                m_cache_valid = false;
    }

    const Param_Blend& Get_Blend(JQZ_ORVO::u32 index) const { return m_blends[index]; }
    const Record& Get_Output() const { return m_cache; }
    const Record* Find_Config(JQZ_ORVO::u32 id) const { return m_configs.Find(id); }

private:
    Record& Find_Or_Insert(JQZ_ORVO::u32 id)
    {
        if (Record* found = m_configs.Find(id))
            return *found;
        return m_configs.Insert(id, Make_Default_Config<N>(m_kind));
    }

    JQZ_ORVO::Id_Hash_Map<Record> m_configs;
    Param_Blend m_blends[N];
    bool m_applied_once = false;
    float m_pulse_time = 0.0f;
    Record m_cache;
    bool m_cache_valid = false; ///< the cache holds values that were (or may be) handed over
    JQZ_ORVO::s32 m_kind;
    Config_Apply m_apply;
};

/// The name of a config id for log lines: its registered name, else fallback (null: a hex id).
const char* Config_Id_Name(JQZ_ORVO::u32 id, const char* fallback);
