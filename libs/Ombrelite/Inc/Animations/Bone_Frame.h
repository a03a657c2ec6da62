// Bone frames: the 32-byte pose of one bone, the pose interfaces and the frame arithmetic they share.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Quat.h"

#include <xmmintrin.h>

namespace JQZ_Core_Dec_2005 {

/// Most bones a skeleton (and so a pose) may have.
constexpr JQZ_ORVO::u32 Max_Bones = 128;

/// The pose of one bone relative to its parent.
struct alignas(16) Bone_Pose_Frame {
    float m_t[3];        ///< translation x, y, z
    float m_word;        ///< carried by copies, kept by blends, never interpreted
    JQZ_ORVO::Quat m_q;  ///< rotation (unit length)

    /// Translation zero, fourth word zero, rotation (0, 0, 0, 1).
    static constexpr Bone_Pose_Frame Identity() noexcept { return {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f, 1.0f}}; }
};

static_assert(sizeof(Bone_Pose_Frame) == 32, "a bone frame is 32 bytes");

/// {begin, end} of a frame array the caller may change.
struct Bone_Frame_Range {
    Bone_Pose_Frame* m_begin; ///< first frame
    Bone_Pose_Frame* m_end;   ///< one past the last frame
    /// Number of frames.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// {begin, end} of a frame array that is only read.
struct Const_Bone_Frame_Range {
    const Bone_Pose_Frame* m_begin; ///< first frame
    const Bone_Pose_Frame* m_end;   ///< one past the last frame
    /// Number of frames.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// Weights below this are skipped by blends and adds.
constexpr float Bone_Weight_Epsilon = 0.001f;

/// The Hamilton product o x d (o on the left: d is applied in o's frame).
inline JQZ_ORVO::Quat Quat_Hamilton(const JQZ_ORVO::Quat& o, const JQZ_ORVO::Quat& d) noexcept
{
    return {o.w * d.x + o.x * d.w + o.y * d.z - o.z * d.y,
            o.w * d.y - o.x * d.z + o.y * d.w + o.z * d.x,
            o.w * d.z + o.x * d.y - o.y * d.x + o.z * d.w,
            o.w * d.w - o.x * d.x - o.y * d.y - o.z * d.z};
}

/// q divided by its length; a zero quaternion stays as it is.
inline JQZ_ORVO::Quat Quat_Normalise_Exact(const JQZ_ORVO::Quat& q) noexcept
{
    const float len_sq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A zero quaternion only comes from damaged data; dividing would spread NaNs through the pose.
    if (!(len_sq > 0.0f))
        return q;
    // Four lanes divided at once: the same correctly rounded quotients as four scalar divisions.
    JQZ_ORVO::Quat r;
    _mm_storeu_ps(&r.x, _mm_div_ps(_mm_loadu_ps(&q.x), _mm_set1_ps(_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(len_sq))))));
    return r;
}

/// Moves o toward s by a: translation lerp (o's fourth word kept), rotation nlerp the short way.
void Blend_Bone_Frame(Bone_Pose_Frame& o, const Bone_Pose_Frame& s, float a) noexcept;

/// Adds s scaled by a onto o: translation plus s.t x a, rotation o.q x nlerp(identity, s.q, a).
void Add_Bone_Frame_Scaled(Bone_Pose_Frame& o, const Bone_Pose_Frame& s, float a) noexcept;

/// Applies rotation q scaled by a onto o's rotation only (additive layers): o.q x nlerp(identity, q, a).
void Add_Bone_Rotation_Scaled(Bone_Pose_Frame& o, const JQZ_ORVO::Quat& q, float a) noexcept;

/// Source of a pose: anything that can show its frames.
class Source_Bone_Frame {
public:
    virtual ~Source_Bone_Frame() = default;
    /// The frames, read only.
    virtual Const_Bone_Frame_Range Frames() const = 0;
};

/// A pose that can be changed: reset, copied into, blended and added onto.
class Bone_Frame : public Source_Bone_Frame {
public:
    /// Every frame becomes the identity frame.
    virtual void Reset() = 0;
    /// Copies the pose's frames from src (at most as many as src holds).
    virtual void Set_All(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end) = 0;
    /// Copies frames first .. last - 1 from src (same indices).
    virtual void Copy_Range(JQZ_ORVO::u32 first, const Bone_Pose_Frame* src, JQZ_ORVO::u32 last) = 0;
    /// Adds src scaled by weights[i] x w per bone (bones below 0.001 skipped).
    virtual void Add_Weighted(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end,
                              const float* weights, float w) = 0;
    /// Adds src scaled by w; with w exactly 1 the rotations are multiplied unnormalised.
    virtual void Add(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, float w) = 0;
    /// Blends toward src by weights[i] x w per bone (bones below 0.001 skipped).
    virtual void Blend_Weighted(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end,
                                const float* weights, float w) = 0;
    /// Blends toward src by w (nothing below 0.001).
    virtual void Blend(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, float w) = 0;
    /// The frames, changeable.
    virtual Bone_Frame_Range Mutable_Frames() = 0;
};

/// A pose that owns a 16-byte aligned array of frames for a bone count fixed at construction.
class Bone_Frame_Impl final : public Bone_Frame {
public:
    /// n identity frames; n is at most Max_Bones.
    explicit Bone_Frame_Impl(JQZ_ORVO::u32 n);
    ~Bone_Frame_Impl() override;
    Bone_Frame_Impl(const Bone_Frame_Impl&) = delete;
    Bone_Frame_Impl& operator=(const Bone_Frame_Impl&) = delete;

    Const_Bone_Frame_Range Frames() const override { return {m_begin, m_end}; }
    void Reset() override;
    void Set_All(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end) override;
    void Copy_Range(JQZ_ORVO::u32 first, const Bone_Pose_Frame* src, JQZ_ORVO::u32 last) override;
    void Add_Weighted(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, const float* weights,
                      float w) override;
    void Add(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, float w) override;
    void Blend_Weighted(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, const float* weights,
                        float w) override;
    void Blend(const Bone_Pose_Frame* src_begin, const Bone_Pose_Frame* src_end, float w) override;
    Bone_Frame_Range Mutable_Frames() override { return {m_begin, m_end}; }

    /// Number of frames.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }

private:
    Bone_Pose_Frame* m_begin = nullptr;
    Bone_Pose_Frame* m_end = nullptr;
};

static_assert(sizeof(Bone_Frame_Impl) == 3 * sizeof(void*), "a pose object is its vptr and its frame range");

} // namespace JQZ_Core_Dec_2005
