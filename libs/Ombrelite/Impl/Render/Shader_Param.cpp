// The shader parameter registry: names to bound floats, filled by static initialisers.
#include "Render/Shader_Param.h"

#include "Containers/Vector.h"
#include "Core/Log.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

struct Named_Param {
    JQZ_ORVO::String m_name;
    Shader_Param* m_param;
};

// Made on first use: registrations run from other files' static initialisers.
JQZ_ORVO::Vector<Named_Param>& Registry()
{
    static JQZ_ORVO::Vector<Named_Param> registry;
    return registry;
}

} // namespace

Shader_Param::Shader_Param(const JQZ_ORVO::String& name, float* variable) : m_variable(variable)
{
    for (Named_Param& entry : Registry())
        if (entry.m_name == name) {
            entry.m_param = this;
            return;
        }
    Registry().Append(Named_Param{name, this});
}

Shader_Param* Find_Shader_Param(const JQZ_ORVO::String& name)
{
    for (Named_Param& entry : Registry())
        if (entry.m_name == name)
            return entry.m_param;
    return nullptr;
}

void Set_Shader_Param(const JQZ_ORVO::String& name, float value)
{
    if (Shader_Param* param = Find_Shader_Param(name))
        *param->Get_Variable() = value;
    else
        JQZ_LOG("Warning: Could not set shader param '%s' (not found).", name.C_Str());
}

} // namespace JQZ_Ombrelite_Jul_2007
