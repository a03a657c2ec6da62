// What the three full-screen effects share: the shader they hold, its effect, and their output.
#pragma once

#include "Render/Effect_Passes.h"
#include "Render/FSX_Utility.h"
#include "Render/Full_Screen_Effect.h"
#include "Render/Shader_Record.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// The shader block (kept loaded while the effect lives), the effect taken from it and the output.
class FSX_Common {
public:
    explicit FSX_Common(const Resource_Handle& shader) : m_shader(shader) {}
    virtual ~FSX_Common();
    FSX_Common(const FSX_Common&) = delete;
    FSX_Common& operator=(const FSX_Common&) = delete;

protected:
    /// The common start of Render: without a shader binding the output is cleared to transparent
    /// black and false returned. A shader whose effect changed (a reload) is taken again and
    /// Bind_Parameters runs; then the effect is begun. False when there is nothing to draw with
    /// or nothing to draw into (no output, or one without a surface).
    bool Begin_Render();
    /// Finds every parameter record again in effect (null: none).
    virtual void Bind_Parameters(ID3DXEffect* effect) = 0;
    /// Binds the output alone (the device scene begins) and clears its colour to 0; nothing
    /// without an output.
    void Clear_Output();
    /// The output's size; {0, 0} without one.
    Render_Size Output_Size() const;

    Resource_Handle m_shader;
    ID3DXEffect* m_effect = nullptr; ///< held through the collector
    Weak_Handle<Render_Target> m_target;
};

/// The utility, or null when the display made none.
inline FSX_Utility* Get_FSX_Utility() { return FSX_Utility::Instance(); }

} // namespace JQZ_Ombrelite_Jul_2007
