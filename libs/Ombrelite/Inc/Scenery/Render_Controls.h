// The camera and fog settings a level's minidex holds for the renderer.
#pragma once

#include "Containers/Ref_Counted.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A level's camera settings; the renderer gives them their meaning.
class Camera_Control : public JQZ_ORVO::Ref_Counted {};

/// The settings a level starts with.
class Camera_Control_Impl final : public Camera_Control {
public:
    JQZ_ORVO::Mtx44 m_matrix = JQZ_ORVO::Mtx44::Identity(); ///< identity at creation
    float m_field_of_view = 1.57079633f;                     ///< pi / 2
    float m_first_value = 800.0f;                            ///< 800 at creation
    float m_second_value = 10.0f;                            ///< 10 at creation
    bool m_flag = true;                                      ///< 1 at creation
};

/// A level's fog settings; the renderer gives them their meaning.
class Fog_Control : public JQZ_ORVO::Ref_Counted {
public:
    /// Stores the second flag byte.
    virtual void Set_Flag(bool on) = 0;
};

/// The settings a level starts with.
class Fog_Control_Impl final : public Fog_Control {
public:
    void Set_Flag(bool on) override { m_second_flag = on; }
    float m_colour[3] = {0.5f, 0.5f, 0.5f}; ///< three values 0.5
    float m_near = 100.0f;                 ///< 100
    float m_far = 1000.0f;                 ///< 1000
    float m_density = 1.0f;                ///< 1.0
    bool m_first_flag = true;              ///< 1 at creation
    bool m_second_flag = false;            ///< 0 at creation; Set_Flag stores it
};

} // namespace JQZ_Ombrelite_Jul_2007
