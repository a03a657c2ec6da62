// Bone_Parent_Table: a skeleton as its parent indices, and the conversion of a pose into bone matrices.
#pragma once

#include "Animations/Bone_Frame.h"
#include "Base/Types.h"
#include "K_Olva/Mtx44.h"

namespace JQZ_Core_Dec_2005 {

/// The parent index of every bone, borrowed from animation data; entry 0 (the root) is not read.
struct Bone_Parent_Table {
    const JQZ_ORVO::u32* m_begin = nullptr; ///< first parent index
    const JQZ_ORVO::u32* m_end = nullptr;   ///< one past the last

    /// Number of bones.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }

    /// True when every bone after the root names a parent before it.
    bool Is_Well_Ordered() const noexcept;

    /// One model-space matrix per frame: the bone's local matrix times its parent's matrix. A bone
    /// whose parent is not before it, or that the table does not cover, keeps its local matrix.
    void Build_Matrices(JQZ_ORVO::Mtx44* matrices, const Bone_Pose_Frame* frames_begin,
                        const Bone_Pose_Frame* frames_end) const noexcept;
};

/// The local matrix of a frame: its rotation with its translation in elements 12 to 14.
JQZ_ORVO::Mtx44 Bone_Local_Matrix(const Bone_Pose_Frame& frame) noexcept;

} // namespace JQZ_Core_Dec_2005
