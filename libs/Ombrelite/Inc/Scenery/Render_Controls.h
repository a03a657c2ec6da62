// Camera and fog control: each scene's current camera values and fog settings, shared by reference.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// What a camera control holds.
struct Camera_Settings {
    JQZ_ORVO::Mtx44 transform = JQZ_ORVO::Mtx44::Identity(); ///< the camera's world matrix
    float vector[3] = {0.0f, 0.0f, 0.0f};                    ///< set only by Set_Vector
    float fov = 1.570795f;                                   ///< radians, just below pi / 2
    float far_plane = 800.0f;
    float near_plane = 10.0f;
    JQZ_ORVO::s32 projection_kind = 0; ///< 0 perspective, else orthographic
    bool changed = true;               ///< raised by Mark_Changed only
};

/// The camera of the view pass being prepared: a view copies its camera here before it collects
/// the scene's objects, so scene code reads the camera there. The setters store and nothing else.
class Camera_Control : public JQZ_ORVO::Ref_Counted {
public:
    /// Copies the matrix (a null pointer is ignored).
    virtual void Set_Transform(const JQZ_ORVO::Mtx44* transform) = 0;
    virtual void Set_Fov(float fov) = 0;
    virtual void Set_Far(float far_plane) = 0;
    virtual void Set_Near(float near_plane) = 0;
    virtual void Set_Vector(float x, float y, float z) = 0;
    virtual void Set_Projection_Kind(JQZ_ORVO::s32 kind) = 0;
    /// Raises the changed flag.
    virtual void Mark_Changed() = 0;
    /// The values held.
    virtual const Camera_Settings& Get_Camera_Settings() const = 0;
};

/// The camera control a scene makes.
class Camera_Control_Impl final : public Camera_Control {
public:
    void Set_Transform(const JQZ_ORVO::Mtx44* transform) override
    {
        if (transform)
            m_settings.transform = *transform;
    }
    void Set_Fov(float fov) override { m_settings.fov = fov; }
    void Set_Far(float far_plane) override { m_settings.far_plane = far_plane; }
    void Set_Near(float near_plane) override { m_settings.near_plane = near_plane; }
    void Set_Vector(float x, float y, float z) override
    {
        m_settings.vector[0] = x;
        m_settings.vector[1] = y;
        m_settings.vector[2] = z;
    }
    void Set_Projection_Kind(JQZ_ORVO::s32 kind) override { m_settings.projection_kind = kind; }
    void Mark_Changed() override { m_settings.changed = true; }
    const Camera_Settings& Get_Camera_Settings() const override { return m_settings; }

private:
    Camera_Settings m_settings;
};

/// What a fog control holds.
struct Fog_Settings {
    float color[3] = {0.5f, 0.5f, 0.5f};
    float start = 100.0f;
    float end = 1000.0f;
    /// The third and fourth values of the linear fog; (0, 1) until the first Set_Linear_Fog, the
    /// tail of the value a disabled fog gives.
    float third = 0.0f;
    float fourth = 1.0f;
    float density = 1.0f;
    bool linear = true;   ///< Set_Linear_Fog sets it, Set_Fog_Density clears it
    bool enabled = false; ///< a scene starts without fog
};

/// A scene's fog settings; the renderer makes them the fog source of the fog semantics while it
/// draws a view of that scene.
class Fog_Control : public JQZ_ORVO::Ref_Counted {
public:
    /// Stores the four values and selects linear fog.
    virtual void Set_Linear_Fog(float start, float end, float third, float fourth) = 0;
    /// Stores the density and leaves linear fog (no semantic reads the density).
    virtual void Set_Fog_Density(float density) = 0;
    virtual void Set_Fog_Enabled(bool enabled) = 0;
    virtual void Set_Fog_Color(float red, float green, float blue) = 0;
    /// The values held.
    virtual const Fog_Settings& Get_Fog_Settings() const = 0;
};

/// The fog control a scene makes.
class Fog_Control_Impl final : public Fog_Control {
public:
    void Set_Linear_Fog(float start, float end, float third, float fourth) override
    {
        m_settings.start = start;
        m_settings.end = end;
        m_settings.third = third;
        m_settings.fourth = fourth;
        m_settings.linear = true;
    }
    void Set_Fog_Density(float density) override
    {
        m_settings.density = density;
        m_settings.linear = false;
    }
    void Set_Fog_Enabled(bool enabled) override { m_settings.enabled = enabled; }
    void Set_Fog_Color(float red, float green, float blue) override
    {
        m_settings.color[0] = red;
        m_settings.color[1] = green;
        m_settings.color[2] = blue;
    }
    const Fog_Settings& Get_Fog_Settings() const override { return m_settings; }

private:
    Fog_Settings m_settings;
};

} // namespace JQZ_Ombrelite_Jul_2007
