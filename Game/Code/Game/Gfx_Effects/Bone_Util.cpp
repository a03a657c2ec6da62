// Bone_Util: walking the bone tree from the root.
#include "Game/Gfx_Effects/Bone_Util.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"

#include "Core/Log.h"

#include <cmath>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Spreads points along a skeleton in one pass over its bones. Joint positions are read first, then
// each bone from index 2 on is walked from its parent's joint, leaving the distance still to go to
// the next point for its children to start with. Branches attached to a bone by its id are sampled
// right after it.
constexpr float Bone_Util_Tiny_Square = 1.4210855e-14f; // 2^-46

Vec3 Translation(const Mtx44& m) { return {m.m[12], m.m[13], m.m[14]}; }

} // namespace

u32 Bone_Util::Sample_Points(const Proto_Bone_Set& bones, float step, const Bone_Extra* extras, u32 extra_count,
                             Vec3* out, u32 capacity)
{
    // Written as a negation so that NaN is refused too; a step of 0 would keep the loops below
    // from ending.
    if (!(step > 0.0f)) {
        JQZ_LOG_ERROR("Bone_Util::Sample_Points: step %f gives no points.", static_cast<double>(step));
        return 0;
    }
    const u32 count = bones.Get_Bone_Count();
    // Scratch kept between calls: it grows with the largest skeleton and is not freed each frame.
    static std::vector<Vec3> joints;
    // For each bone, the distance past its joint at which the next point is due. Calls share both
    // arrays, so two must not run at once.
    static std::vector<float> carried;
    if (joints.size() < count) {
        joints.resize(count);
        carried.resize(count);
    }
    for (u32 i = 0; i < count; ++i) {
        joints[i] = i == 0 ? Vec3{0.0f, 0.0f, 0.0f} : Translation(bones.Get_Bone_Matrix(i));
        carried[i] = 0.0f;
    }

    u32 n = 0;
    bool full = false;
    auto add = [&](const Vec3& p) {
        if (n < capacity)
            out[n++] = p;
        else
            full = true;
    };
    // Bones 0 and 1 get no points of their own but serve as parents. A parent needs a lower index
    // than its child, or the child starts from a carry of 0.
    for (u32 e = 2; e < count; ++e) {
        const u32 p = bones.Get_Parent(e);
        const Vec3 from = p < count ? joints[p] : Vec3{0.0f, 0.0f, 0.0f};
        const float start = p < count ? carried[p] : 0.0f;
        const Vec3 d = joints[e] - from;
        const float square = d.x * d.x + d.y * d.y + d.z * d.z;
        const float h = std::sqrt(square);
        if (square > Bone_Util_Tiny_Square && h > 0.00001f) {
            const Vec3 u = d * (1.0f / h);
            float a = start;
            for (; a <= h; a += step)
                add(from + u * a);
            // With step 1 and a bone of 2.5, points fall at 0, 1 and 2, a ends at 3 and 0.5 is
            // carried, so the next point is again 1 further on.
            carried[e] = a - h;
        } else {
            // A bone of no length passes its parent's spacing on.
            carried[e] = start;
        }
        const u32 id = bones.Get_Bone_Name(e);
        for (u32 x = 0; x < extra_count; ++x) {
            if (extras[x].bone_id != id)
                continue;
            const Vec3& o = extras[x].offset;
            const float length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
            if (length <= 0.0f)
                continue;
            const Mtx44 m = bones.Get_Bone_Matrix(e);
            const Vec3 v = o * (1.0f / length);
            // The bone's rotation without its translation. The result is not normalised again, so
            // a scale in the matrix also stretches the spacing.
            const Vec3 dir{v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                           v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
            for (float a = carried[e]; a < length; a += step)
                add(from + dir * a);
        }
    }
    if (full)
        JQZ_LOG_ERROR("Bone_Util::Sample_Points: more points than the %u there is room for; the rest dropped.", capacity);
    return n;
}
