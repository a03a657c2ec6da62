// Parameter blocks: the 16-byte aligned buffers that hold a parameter group's values.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Shader_Record;

/// An owned buffer of one parameter group's values.
struct Parameter_Block {
    void* m_data;         ///< 16-byte aligned buffer
    JQZ_ORVO::u32 m_size; ///< its size in bytes
    /// Frees the buffer, then the block.
    void Free();
};

/// A block of the byte size of the shader's group (0 to 3); its content is not initialised.
Parameter_Block* Create_Parameter_Block(const Shader_Record& shader, JQZ_ORVO::u32 group);

} // namespace JQZ_Ombrelite_Jul_2007
