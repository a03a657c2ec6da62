// Bone_Parent_Table: bone matrices from a pose, parents first.
#include "Animations/Bone_Parent_Table.h"

#include "K_Olva/Default/Transforms_Default.h"

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;

namespace JQZ_Core_Dec_2005 {

Mtx44 Bone_Local_Matrix(const Bone_Pose_Frame& frame) noexcept
{
    Mtx44 m = JQZ_ORVO::Mtx44_From_Quat(frame.m_q);
    m.m[12] = frame.m_t[0];
    m.m[13] = frame.m_t[1];
    m.m[14] = frame.m_t[2];
    m.m[15] = 1.0f;
    return m;
}

bool Bone_Parent_Table::Is_Well_Ordered() const noexcept
{
    const u32 n = Size();
    for (u32 i = 1; i < n; ++i)
        if (m_begin[i] >= i)
            return false;
    return true;
}

void Bone_Parent_Table::Build_Matrices(Mtx44* matrices, const Bone_Pose_Frame* frames_begin,
                                       const Bone_Pose_Frame* frames_end) const noexcept
{
    const u32 count = static_cast<u32>(frames_end - frames_begin);
    for (u32 i = 0; i < count; ++i)
        matrices[i] = Bone_Local_Matrix(frames_begin[i]);
    const u32 parents = Size();
    for (u32 i = 1; i < count && i < parents; ++i) {
        const u32 parent = m_begin[i];
        // The parent must already be final; the table comes from data, so a bad one is not followed.
        if (parent < i)
            matrices[i] = matrices[i] * matrices[parent];
    }
}

} // namespace JQZ_Core_Dec_2005
