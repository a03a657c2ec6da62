// Shader_Param: named floats ("tweakables") that scripts and tools set by name.
#pragma once

#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Binds a name to a float of the program; declared as a static object next to its float.
class Shader_Param {
public:
    /// Registers variable under name (a later registration of the same name replaces this one).
    Shader_Param(const JQZ_ORVO::String& name, float* variable);
    Shader_Param(const Shader_Param&) = delete;
    Shader_Param& operator=(const Shader_Param&) = delete;

    /// The bound float (read it at the time of use).
    float* Get_Variable() const noexcept { return m_variable; }

private:
    float* m_variable;
};

/// The parameter registered under name (case-sensitive), or null.
Shader_Param* Find_Shader_Param(const JQZ_ORVO::String& name);

/// The name param was registered under (the latest registration), or null.
const char* Get_Shader_Param_Name(const Shader_Param* param);

/// Stores value into the float registered under name; an unknown name is logged and ignored.
void Set_Shader_Param(const JQZ_ORVO::String& name, float value);

} // namespace JQZ_Ombrelite_Jul_2007
