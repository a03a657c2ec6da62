// Barrage_Def: one barrage pattern as the definition script gives it, with its timed events.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"
#include "String/String.h"

#include <cstdint>

class Barrage_Def;

/// A float truncated toward zero; NaN gives 0 and values outside the range clamp, so that the
/// conversion is defined for everything a script can write.
inline JQZ_ORVO::s64 Truncate_To_S64(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 9.2e18)
        return INT64_MAX;
    if (value <= -9.2e18)
        return INT64_MIN;
    return static_cast<JQZ_ORVO::s64>(value);
}

/// The truncated value taken as an unsigned 32-bit number: its two's-complement low 32 bits, so -1
/// gives 0xFFFFFFFF.
inline JQZ_ORVO::u32 Truncate_To_U32(double value)
{
    return static_cast<JQZ_ORVO::u32>(static_cast<JQZ_ORVO::u64>(Truncate_To_S64(value)));
}

/// The truncated value clamped into the signed 32-bit range.
inline JQZ_ORVO::s32 Truncate_To_S32(double value)
{
    const JQZ_ORVO::s64 v = Truncate_To_S64(value);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<JQZ_ORVO::s32>(v);
}

/// True when value truncated toward zero is special (65535, 65534 ...).
inline bool Is_Special(float value, JQZ_ORVO::s32 special) { return Truncate_To_S64(value) == special; }

/// A cone in radians as whole degrees (truncated, as an unsigned 32-bit number), for the
/// "is it a full circle" test.
JQZ_ORVO::u32 Cone_Whole_Degrees(float radians);

/// One timed event of a definition.
struct Barrage_Def_Event {
    enum : JQZ_ORVO::s32 { event_change_dir = 0, event_change_speed = 1, event_spawn_barrage = 2 };

    JQZ_ORVO::s32 m_event_type = event_change_dir;
    float m_when = 0.0f;            ///< seconds on the timer that drives the events; 65535 on death
    float m_seconds = 0.0f;         ///< length of a change
    bool m_is_relative = false;
    float m_target_dir = 65535.0f;  ///< change direction: radians, 65533 initial, 65535 unchanged
    float m_target_ang_vel = 65535.0f;
    float m_speed = 65535.0f;       ///< change speed: 65535 unchanged
    JQZ_ORVO::Vec2 m_start_vel{0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_vel{0.0f, 0.0f};
    JQZ_ORVO::Ref_Ptr<Barrage_Def> m_barrage_def; ///< spawn barrage: the nested definition
};

/// One definition (variant) of a barrage. Shared by the registry and the barrages running it.
class Barrage_Def : public JQZ_ORVO::Ref_Counted {
public:
    static constexpr JQZ_ORVO::u32 max_events = 12;
    static constexpr JQZ_ORVO::u32 max_bullets = 512;
    static constexpr float dir_original = 65535.0f;
    static constexpr JQZ_ORVO::s32 dir_player = 65534;
    static constexpr JQZ_ORVO::s32 dir_initial = 65533;
    static constexpr JQZ_ORVO::s32 ang_vel_spread = 65535;
    static constexpr JQZ_ORVO::s32 on_death = 65535;
    static constexpr JQZ_ORVO::s32 align_parent = 5;
    static constexpr JQZ_ORVO::s32 align_undefined = 4;

    /// The alignment of the bullets; for a spawner, that of its first spawned definition (4 and an
    /// error line when it spawns nothing).
    JQZ_ORVO::s32 Get_Alignment() const;
    bool Is_Spawner() const { return m_bullet_type == -1; }
    /// Appends an event; false (nothing written) when max_events are held.
    bool Add_Event(const Barrage_Def_Event& event);
    JQZ_ORVO::u32 Get_Event_Count() const { return m_event_count; }
    const Barrage_Def_Event& Get_Event(JQZ_ORVO::u32 i) const { return m_events[i]; }
    Barrage_Def_Event& Get_Event(JQZ_ORVO::u32 i) { return m_events[i]; }

    JQZ_ORVO::s32 m_bullet_type = -1;
    JQZ_ORVO::s32 m_flow_align = 0;
    JQZ_ORVO::s32 m_repeats = 1;
    float m_repeats_delay = 0.0f;
    float m_repeats_cone_size = 0.0f;
    float m_repeats_dir_inc = 0.0f;
    JQZ_ORVO::u32 m_id = 0;
    JQZ_ORVO::s32 m_variant = 0;
    JQZ_ORVO::u32 m_num_bullets = 0;
    float m_lifetime = 1.0f;
    float m_start_dir = dir_original;
    bool m_dir_is_relative = false;
    float m_dir_inc = 0.0f;
    float m_dir_cone_size = 0.0f;
    float m_dir_cone_curve = 0.0f;
    float m_ang_vel = 0.0f;
    float m_ang_vel_rate = 0.0f;
    float m_ang_vel_inc = 0.0f;
    float m_move_speed = 1.0f;
    float m_move_speed_inc = 0.0f;
    bool m_move_speed_spread = false;
    float m_accel_rate = 0.0f;
    float m_accel_inc = 0.0f;
    JQZ_ORVO::Vec2 m_gravity{0.0f, 0.0f};
    float m_delay_inc = 0.0f;
    bool m_ignore_collisions = false;
    bool m_per_bullet_event_timer = false;
    float m_events_time_mult = 1.0f;
    JQZ_ORVO::Vec2 m_spawn_pos_inc{0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_spawn_pos_offset{0.0f, 0.0f};
    bool m_base_spawn_pos = false;
    bool m_has_on_death_events = false;
    float m_spread_size = 0.0f;
    /// The name it was read under (for messages); empty for nested definitions.
    JQZ_ORVO::String m_name;

private:
    Barrage_Def_Event m_events[max_events];
    JQZ_ORVO::u32 m_event_count = 0;
};
