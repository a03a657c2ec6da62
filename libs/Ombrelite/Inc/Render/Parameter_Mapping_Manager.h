// The registry of the game's shader parameters that are supplied by callbacks.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// One shader parameter the game supplies: its name and the callback that gives its value.
struct Shader_Param_Entry {
    /// The parameter's name in the effects.
    const char* name;
    /// Writes the value (up to four floats) into out.
    void (*supply)(float* out);
    /// Number of floats the callback writes.
    JQZ_ORVO::u32 float_count;
    /// Reserved.
    JQZ_ORVO::u32 flags;
};

static_assert(sizeof(Shader_Param_Entry) == 16, "a shader parameter entry is 16 bytes");

/// Creates the manager on first use and registers every entry of [begin, end).
void Init_Parameter_Mapping_Manager(const Shader_Param_Entry* begin, const Shader_Param_Entry* end);

/// Entries registered so far.
JQZ_ORVO::u32 Get_Parameter_Mapping_Count();

} // namespace JQZ_Ombrelite_Jul_2007
