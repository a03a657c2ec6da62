// Bone_Util: points at an even spacing along a skeleton's bones and extra branches.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec3.h"

class Proto_Bone_Set;

/// A branch hanging from a bone: from the bone's parent joint along the offset turned by the bone.
struct Bone_Extra {
    JQZ_ORVO::u32 bone_id;
    JQZ_ORVO::Vec3 offset;
};

class Bone_Util {
public:
    /// What the effects' callers have room for.
    static constexpr JQZ_ORVO::u32 max_sample_points = 512;

    /// Points every step along the bones (the spacing carried across joints) and the extras, in the
    /// skeleton's model space, into out (room for capacity). Points past capacity are dropped with
    /// an error line; a step that is not above 0 gives no points. Returns the number written.
    static JQZ_ORVO::u32 Sample_Points(const Proto_Bone_Set& bones, float step, const Bone_Extra* extras,
                                       JQZ_ORVO::u32 extra_count, JQZ_ORVO::Vec3* out, JQZ_ORVO::u32 capacity);
};
