// The shader parameter registry: names to bound floats, filled by static initialisers.
#include "Render/Shader_Param.h"

#include "Core/Log.h"
#include "Render/Engine_Tweakables.h"

#include <map>
#include <string>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Both made on first use: registrations run from other files' static initialisers.
std::map<std::string, Shader_Param*>& Names()
{
    static std::map<std::string, Shader_Param*> s_names; // byte-wise order: names are case-sensitive
    return s_names;
}

std::map<const Shader_Param*, std::string>& Reverse()
{
    static std::map<const Shader_Param*, std::string> s_reverse;
    return s_reverse;
}

} // namespace

Shader_Param::Shader_Param(const JQZ_ORVO::String& name, float* variable) : m_variable(variable)
{
    const std::string key(name.C_Str(), name.Length());
    Names()[key] = this;
    Reverse()[this] = key;
}

Shader_Param* Find_Shader_Param(const JQZ_ORVO::String& name)
{
    Link_Engine_Tweakables();
    auto found = Names().find(std::string(name.C_Str(), name.Length()));
    return found == Names().end() ? nullptr : found->second;
}

const char* Get_Shader_Param_Name(const Shader_Param* param)
{
    auto found = Reverse().find(param);
    return found == Reverse().end() ? nullptr : found->second.c_str();
}

void Set_Shader_Param(const JQZ_ORVO::String& name, float value)
{
    if (Shader_Param* param = Find_Shader_Param(name))
        *param->Get_Variable() = value;
    else
        JQZ_LOG("Warning: Could not set shader param '%s' (not found).", name.C_Str());
}

} // namespace JQZ_Ombrelite_Jul_2007
