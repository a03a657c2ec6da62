// Camera_Position_Solver: where a following camera stands, eased toward the target of the camera area
// its focus is in.
#pragma once

#include "Game/Camera/Camera_Control_Data.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

class Entity_State_Recorder;

class Camera_Position_Solver {
public:
    /// The distance a camera keeps unless an area gives one.
    static constexpr float Standard_Z = -74.0f;
    /// The part of a player that stays in view: this much to each side of its feet's x, from Focus_Bottom
    /// to Focus_Top above them.
    static constexpr float Focus_Half_Width = 0.4f;
    static constexpr float Focus_Bottom = 0.2f;
    static constexpr float Focus_Top = 1.8f;

    /// One step toward the focus p (entity position) through control's areas (may be null); with an
    /// override the target is that point instead and the focus need not stay in view (whoever sets
    /// the point frames what it must).
    void Update(float dt, const JQZ_ORVO::Vec2& p, const JQZ_ORVO::Vec3* override_point, const Camera_Control_Data* control);
    /// Stands at point at once: both interpolations stop and the motion is zero.
    void Reset_To(const JQZ_ORVO::Vec3& point);

    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    float Get_Z() const { return m_z; }
    bool Is_Snapping() const { return m_snap; }
    bool Is_XY_Interpolating() const { return m_xy.time >= 0.0f; }
    float Get_XY_Duration() const { return m_xy.duration; }
    bool Is_Z_Interpolating() const { return m_z_lerp.time >= 0.0f; }
    float Get_Z_Duration() const { return m_z_lerp.duration; }
    const Camera_Area_Result& Get_Previous_Area() const { return m_previous; }
    /// Offers the solver's members to recorder under owner_id and name_id (its camera's).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id, JQZ_ORVO::u32 name_id) const;

private:
    struct XY_Lerp {
        JQZ_ORVO::Vec2 start = {0.0f, 0.0f};
        JQZ_ORVO::Vec2 velocity = {0.0f, 0.0f};
        float time = -1.0f;
        float duration = 0.0f;
    };
    struct Z_Lerp {
        float start = 0.0f;
        float velocity = 0.0f;
        float time = -1.0f;
        float duration = 0.0f;
    };

    void Restart_Interpolations(const Camera_Area_Result& chosen, const JQZ_ORVO::Vec2& target);

    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_motion = {0.0f, 0.0f};
    bool m_snap = true;
    float m_z = Standard_Z;
    float m_dz = 0.0f;
    XY_Lerp m_xy;
    Z_Lerp m_z_lerp;
    Camera_Area_Result m_latched;
    Camera_Area_Result m_previous;
};

/// Picks between an area's in time and the left area's out time (negative: unset): the out time when
/// the left area had the higher priority, the in time when it had the lower one or (with a warning) the
/// same; dflt when neither is set.
float Choose_Lerp_Time(float in_time, float out_time, JQZ_ORVO::s32 new_priority, JQZ_ORVO::s32 previous_priority,
                       float dflt);
