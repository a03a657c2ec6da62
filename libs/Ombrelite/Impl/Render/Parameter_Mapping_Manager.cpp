// The registry of shader parameters supplied by the game's callbacks.
#include "Render/Parameter_Mapping_Manager.h"

#include "Containers/Vector.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

JQZ_ORVO::Vector<Shader_Param_Entry>& Entries()
{
    static JQZ_ORVO::Vector<Shader_Param_Entry> s_entries;
    return s_entries;
}

} // namespace

void Init_Parameter_Mapping_Manager(const Shader_Param_Entry* begin, const Shader_Param_Entry* end)
{
    for (const Shader_Param_Entry* e = begin; e != end; ++e)
        Entries().Append(*e);
}

JQZ_ORVO::u32 Get_Parameter_Mapping_Count() { return Entries().Size(); }

} // namespace JQZ_Ombrelite_Jul_2007
