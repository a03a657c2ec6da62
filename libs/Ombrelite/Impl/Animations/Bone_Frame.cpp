// Bone frames: the frame arithmetic and the owning pose object.
#include "Animations/Bone_Frame.h"

#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <cmath>
#include <new>

using JQZ_ORVO::Quat;
using JQZ_ORVO::u32;

namespace JQZ_Core_Dec_2005 {

// Moves o towards s by a: translation linearly, rotation by a weighted sum that is then
// normalised. At a = 0 the frame keeps its pose, at a = 1 it takes that of s.
void Blend_Bone_Frame(Bone_Pose_Frame& o, const Bone_Pose_Frame& s, float a) noexcept
{
    for (int k = 0; k < 3; ++k)
        o.m_t[k] = o.m_t[k] + (s.m_t[k] - o.m_t[k]) * a;
    // q and -q are the same rotation. A negative dot product means the two lie on opposite sides,
    // so the source's sign is flipped to blend along the shorter arc.
    const float b = JQZ_ORVO::Dot(o.m_q, s.m_q) < 0.0f ? -a : a;
    const float r = 1.0f - a;
    o.m_q = Quat_Normalise_Exact({o.m_q.x * r + s.m_q.x * b, o.m_q.y * r + s.m_q.y * b, o.m_q.z * r + s.m_q.z * b,
                                  o.m_q.w * r + s.m_q.w * b});
}

void Add_Bone_Rotation_Scaled(Bone_Pose_Frame& o, const Quat& q, float a) noexcept
{
    // The dot product with the identity rotation is q.w: the short way from the identity.
    const float b = q.w < 0.0f ? -a : a;
    const float r = 1.0f - a;
    // Blends from the identity (0, 0, 0, 1) towards q, which is why r appears only in w. For a =
    // 0.25 and a positive q.w, w is 0.75 + 0.25 * q.w before normalising.
    const Quat d = Quat_Normalise_Exact({q.x * b, q.y * b, q.z * b, r + q.w * b});
    // Quaternion products do not commute: the scaled rotation has to stay on the right, as in the
    // full-weight path of Add.
    o.m_q = Quat_Hamilton(o.m_q, d);
}

void Add_Bone_Frame_Scaled(Bone_Pose_Frame& o, const Bone_Pose_Frame& s, float a) noexcept
{
    for (int k = 0; k < 3; ++k)
        o.m_t[k] = o.m_t[k] + s.m_t[k] * a;
    Add_Bone_Rotation_Scaled(o, s.m_q, a);
}

Bone_Frame_Impl::Bone_Frame_Impl(u32 n)
{
    JQZ_ASSERT(n <= Max_Bones);
    if (!n)
        return;
    // Must be paired with Aligned_Free, as the destructor does.
    void* block = JQZ_ORVO::Aligned_Alloc(n * sizeof(Bone_Pose_Frame), 16);
    if (!block)
        throw std::bad_alloc();
    m_begin = static_cast<Bone_Pose_Frame*>(block);
    m_end = m_begin + n;
    // The block is raw memory until this fills it with identity frames.
    Reset();
}

Bone_Frame_Impl::~Bone_Frame_Impl() { JQZ_ORVO::Aligned_Free(m_begin); }

void Bone_Frame_Impl::Reset()
{
    for (Bone_Pose_Frame* f = m_begin; f != m_end; ++f)
        *f = Bone_Pose_Frame::Identity();
}

void Bone_Frame_Impl::Set_All(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end)
{
    // A shorter source copies what it has and leaves the remaining frames as they are.
    u32 n = Size();
    // A pose of 8 frames given 5 copies 5; given 10 it copies 8.
    if (src_end >= src_begin && static_cast<u32>(src_end - src_begin) < n)
        n = static_cast<u32>(src_end - src_begin);
    for (u32 i = 0; i < n; ++i)
        m_begin[i] = src_begin[i];
}

// src is indexed from the pose's frame 0, not from first, and last is exclusive: first = 2 and
// last = 4 copy src[2] and src[3].
void Bone_Frame_Impl::Copy_Range(u32 first, const Bone_Pose_Frame* src, u32 last)
{
    if (last > Size())
        last = Size();
    for (u32 i = first; i < last; ++i)
        m_begin[i] = src[i];
}

// The source's end is ignored, so the source must hold at least Size() frames.
void Bone_Frame_Impl::Blend(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame*, float w)
{
    // A weight below the threshold, negative ones included, leaves the pose untouched and skips
    // the normalising.
    if (w < Bone_Weight_Epsilon)
        return;
    const u32 n = Size();
    for (u32 i = 0; i < n; ++i)
        Blend_Bone_Frame(m_begin[i], src_begin[i], w);
}

void Bone_Frame_Impl::Blend_Weighted(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame*, const float* weights,
                                     float w)
{
    const u32 n = Size();
    for (u32 i = 0; i < n; ++i) {
        // The bone's own weight scales the overall one: 0.5 and 0.5 give 0.25. The threshold
        // applies to this product, so single bones can drop out. weights needs Size() entries.
        const float a = weights[i] * w;
        if (a < Bone_Weight_Epsilon)
            continue;
        Blend_Bone_Frame(m_begin[i], src_begin[i], a);
    }
}

void Bone_Frame_Impl::Add(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, float w)
{
    // Only exactly 1 comes here, where no blending with the identity or normalising is needed.
    // Unlike the scaled path, this one stops at the end of a shorter source.
    if (w == 1.0f) {
        // Full weight: the source's own rotation, multiplied in exactly, over the source's range.
        u32 n = static_cast<u32>(src_end - src_begin);
        if (n > Size())
            n = Size();
        for (u32 i = 0; i < n; ++i) {
            Bone_Pose_Frame& o = m_begin[i];
            const Bone_Pose_Frame& s = src_begin[i];
            for (int k = 0; k < 3; ++k)
                o.m_t[k] += s.m_t[k];
            o.m_q = Quat_Hamilton(o.m_q, s.m_q);
        }
        return;
    }
    if (w < Bone_Weight_Epsilon)
        return;
    // From here the whole pose is walked, so the source must have a frame for every bone.
    const u32 n = Size();
    for (u32 i = 0; i < n; ++i)
        Add_Bone_Frame_Scaled(m_begin[i], src_begin[i], w);
}

void Bone_Frame_Impl::Add_Weighted(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame*, const float* weights,
                                   float w)
{
    const u32 n = Size();
    for (u32 i = 0; i < n; ++i) {
        // Bones masked out with weight 0 fall below the threshold and keep both translation and
        // rotation.
        const float a = weights[i] * w;
        if (a < Bone_Weight_Epsilon)
            continue;
        Add_Bone_Frame_Scaled(m_begin[i], src_begin[i], a);
    }
}

} // namespace JQZ_Core_Dec_2005
