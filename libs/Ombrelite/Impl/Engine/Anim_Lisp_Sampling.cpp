// The interpreter's animation side: key search, frame decoding, applying samples and animation events.
#include "Anim_Lisp_Internal.h"

#include "Core/Log.h"

#include <climits>
#include <cmath>
#include <cstring>

using JQZ_Core_Dec_2005::Add_Bone_Frame_Scaled;
using JQZ_Core_Dec_2005::Blend_Bone_Frame;
using JQZ_Core_Dec_2005::Quat_Normalise_Exact;
using JQZ_ORVO::Quat;
using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007::Anim_Lisp_Detail {

// Converts a script number to an index by dropping the fraction, so 2.9 gives 2 and -0.5 gives 0.
s32 Trunc(float v) noexcept
{
    // The negated test also catches NaN, which fails both comparisons. Casting an out-of-range
    // float to an integer is undefined, so such values become INT32_MIN, which Record_Of rejects
    // as negative.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return INT32_MIN;
    return static_cast<s32>(v);
}

void Reset_Pose(Bone_Pose_Frame* pose, u32 bone_count) noexcept
{
    for (u32 i = 0; i < bone_count; ++i)
        pose[i] = Bone_Pose_Frame::Identity();
}

// Negative numbers, which Play_Animation uses for external poses, give null here. Callers must
// check the result.
const Bone_Animation_Record* Record_Of(const Anim_Lisp_Context& c, s32 anim) noexcept
{
    if (anim < 0 || anim >= c.m_stm_data->m_animation_count)
        return nullptr;
    return c.m_stm_data->Animation(anim);
}

namespace {

// Timing of a key: bone 0's key time and reciprocal interval.
void Key_Timing(const Bone_Animation_Record& r, s32 key, float& time, float& inv_interval) noexcept
{
    // Records are stored key by key, m_bones of them per key, so this lands on bone 0 of the key.
    // With 20 bones, key 3 starts at record 60.
    const u32 index = static_cast<u32>(key) * static_cast<u32>(r.m_bones);
    switch (r.m_frame_data_type) {
    case Data_Raw: {
        const auto* f = reinterpret_cast<const Bone_Frame_Data*>(r.Frame_Data()) + index;
        time = f->m_time;
        inv_interval = f->m_inv_interval;
        break;
    }
    case Data_Scaleless: {
        const auto* f = reinterpret_cast<const Bone_Frame_Data_Scaleless*>(r.Frame_Data()) + index;
        time = Anim_Half_To_Float(f->m_time);
        inv_interval = Anim_Half_To_Float(f->m_inv_interval);
        break;
    }
    default: {
        const auto* f = reinterpret_cast<const Bone_Frame_Data_Packed*>(r.Frame_Data()) + index;
        time = Anim_Half_To_Float(f->m_time);
        inv_interval = Anim_Half_To_Float(f->m_inv_interval);
        break;
    }
    }
}

// A frame record as a pose frame: its first 32 bytes (raw, scaleless) or decoded (packed).
inline void Decode(const Bone_Frame_Data& f, Bone_Pose_Frame& out) noexcept { std::memcpy(&out, &f, sizeof(out)); }
inline void Decode(const Bone_Frame_Data_Scaleless& f, Bone_Pose_Frame& out) noexcept { std::memcpy(&out, &f, sizeof(out)); }
inline void Decode(const Bone_Frame_Data_Packed& f, Bone_Pose_Frame& out) noexcept
{
    for (int k = 0; k < 3; ++k)
        out.m_t[k] = Anim_Half_To_Float(f.m_t[k]);
    // The packed format supplies no value for this word, so it is set explicitly rather than left
    // uninitialised.
    out.m_word = 0.0f;
    out.m_q = Anim_Unpack_Quat48(f.m_q[0], f.m_q[1], f.m_q[2]);
}

// Fills the decode buffer from key k, blended toward key k + 1 by f unless k is the last key.
template <class Record>
void Decode_Keys(Bone_Pose_Frame* decode, const Bone_Animation_Record& r, s32 k, bool last, float f, u32 bones) noexcept
{
    // The stride is the record's own bone count, while the loops below run over the context's
    // count. The latter must not be larger, or bones would be read from the following key.
    const Record* key = reinterpret_cast<const Record*>(r.Frame_Data()) + static_cast<u32>(k) * static_cast<u32>(r.m_bones);
    // The last key has no successor, so it is copied without forming a blend that would read past
    // the data.
    if (last) {
        for (u32 b = 0; b < bones; ++b)
            Decode(key[b], decode[b]);
        return;
    }
    const Record* next = key + r.m_bones;
    const float r0 = 1.0f - f;
    for (u32 b = 0; b < bones; ++b) {
        Bone_Pose_Frame a, n;
        Decode(key[b], a);
        Decode(next[b], n);
        Bone_Pose_Frame& out = decode[b];
        for (int i = 0; i < 3; ++i)
            out.m_t[i] = a.m_t[i] + (n.m_t[i] - a.m_t[i]) * f;
        // Not interpolated: the word comes from the earlier key whatever f is.
        out.m_word = a.m_word;
        // q and -q are the same rotation, so a negative dot product flips the second weight to
        // take the shorter arc. With f = 0.25 the weights become 0.75 and -0.25.
        const float g = JQZ_ORVO::Dot(a.m_q, n.m_q) < 0.0f ? -f : f;
        // A weighted sum of two unit quaternions is generally shorter than unit length, hence the
        // normalisation.
        out.m_q = Quat_Normalise_Exact({a.m_q.x * r0 + n.m_q.x * g, a.m_q.y * r0 + n.m_q.y * g,
                                        a.m_q.z * r0 + n.m_q.z * g, a.m_q.w * r0 + n.m_q.w * g});
    }
}

} // namespace

// Leaves the sampled pose in m_decode, overwriting the previous sample. With use_cursor the key
// search resumes where the last one for this animation ended; otherwise it starts from key 0 and
// leaves the cursor alone.
void Sample(Anim_Lisp_Context& c, s32 anim, const Bone_Animation_Record& r, float t, bool use_cursor) noexcept
{
    const u32 bones = c.m_bone_count;
    if (!bones)
        return;
    const s32 keys = r.m_keys;
    if (keys == 0) {
        Reset_Pose(c.m_decode, bones);
        return;
    }
    u32* cursor = use_cursor ? c.m_cursor : nullptr;
    s32 k = 0;
    if (cursor) {
        // The cursor holds the animation number in its low 16 bits and the key index in its high
        // 16, so animation 3 at key 5 is 0x00050003.
        if (static_cast<s32>(static_cast<JQZ_ORVO::s16>(cursor[0] & 0xFFFF)) != anim)
            cursor[0] = static_cast<u16>(anim); // this animation, key 0
        const u32 stored = cursor[0] >> 16;
        // The state block is writable by the script: a key index past the end starts from 0.
        k = stored < static_cast<u32>(keys) ? static_cast<s32>(stored) : 0;
    }
    const float* times = r.Key_Times().m_begin;
    s32 d = 0;
    // The first pass picks a direction and later passes walk that way. With times 0, 1, 2 and t =
    // 1.5, starting from key 0, the walk reaches key 2, sees 2 > 1.5 and steps back to key 1.
    while (k >= 0 && k < keys) {
        if (d == 1) {
            if (times[k] > t) {
                k -= 1;
                break;
            }
        } else if (d == -1) {
            // Walking back passes a key whose time equals t and stops at the one before, where the
            // fraction comes out at about 1 and gives practically the same pose.
            if (times[k] < t)
                break;
        } else {
            d = t >= times[k] ? 1 : -1;
        }
        k += d;
    }
    // The walk may run off either end: a time past the last key holds that key, and one before the
    // first ends at key 0.
    if (k >= keys)
        k = keys - 1;
    if (k < 0)
        k = 0;
    if (cursor)
        cursor[0] = (cursor[0] & 0xFFFFu) | (static_cast<u32>(k) << 16);

    const bool last = k == keys - 1;
    float f = 0.0f;
    if (!last) {
        float key_time = 0.0f, inv_interval = 0.0f;
        Key_Timing(r, k, key_time, inv_interval);
        // With a key time of 1.0, a reciprocal interval of 2.0 and t = 1.25, f is 0.5.
        f = (t - key_time) * inv_interval;
        f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; // NaN lands on 0
    }
    switch (r.m_frame_data_type) {
    case Data_Raw: Decode_Keys<Bone_Frame_Data>(c.m_decode, r, k, last, f, bones); break;
    case Data_Scaleless: Decode_Keys<Bone_Frame_Data_Scaleless>(c.m_decode, r, k, last, f, bones); break;
    case Data_Packed: Decode_Keys<Bone_Frame_Data_Packed>(c.m_decode, r, k, last, f, bones); break;
    default: JQZ_LOG_ERROR("UNKNOWN FRAME_DATA_TYPE!"); break; // refused when the set was bound
    }
}

float Play_Animation(Anim_Lisp_Context& c, float anim_value, float time, float w, Apply_Mode mode) noexcept
{
    const s32 anim = Trunc(anim_value);
    // Valid numbers run from -m_ext_count to m_animation_count - 1. A NaN arrives as INT32_MIN and
    // is refused here.
    if (anim < -static_cast<s32>(c.m_ext_count) || anim >= c.m_stm_data->m_animation_count || !c.m_output)
        return Bool_Value(false);
    const Bone_Animation_Record* record = nullptr;
    if (anim >= 0) {
        record = c.m_stm_data->Animation(anim);
        if (!record)
            return Bool_Value(false);
    }
    const u32 bones = c.m_bone_count;
    if (!bones)
        return Bool_Value(true);
    const Bone_Pose_Frame* sample = c.m_decode;
    if (anim < 0) {
        // -1 maps to slot 0, -2 to slot 1 and so on.
        sample = c.m_ext_poses[-1 - anim];
        if (!sample) {
            Reset_Pose(c.m_output, bones);
            return Bool_Value(false);
        }
    } else {
        Sample(c, anim, *record, time, true);
    }
    // A NaN weight becomes 0. Play mode ignores the weight.
    w = w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
    Bone_Pose_Frame* out = c.m_output;
    switch (mode) {
    case Apply_Mode::Play:
        for (u32 b = 0; b < bones; ++b)
            out[b] = sample[b];
        break;
    case Apply_Mode::Blend:
        // Blend and Add work on what m_output already holds, so the order of calls within a frame
        // affects the result.
        for (u32 b = 0; b < bones; ++b)
            Blend_Bone_Frame(out[b], sample[b], w);
        break;
    case Apply_Mode::Add:
        for (u32 b = 0; b < bones; ++b)
            Add_Bone_Frame_Scaled(out[b], sample[b], w);
        break;
    }
    return Bool_Value(true);
}

void Emit_Event(Anim_Lisp_Context& c, u32 id, float value) noexcept
{
    // Once the buffer is full, further events are dropped silently.
    if (!c.m_event_write || c.m_event_capacity == 0)
        return;
    c.m_event_write->m_id = id;
    c.m_event_write->m_value = value;
    ++c.m_event_write;
    --c.m_event_capacity;
    ++*c.m_event_count;
}

// Returns true once the window has been scanned, even if no event fell inside it.
float Emit_Animation_Events(Anim_Lisp_Context& c, float anim_value, float from, float to, float newest_only) noexcept
{
    const Bone_Animation_Record* r = Record_Of(c, Trunc(anim_value));
    const Stream_Range<Anim_Event_Key> events = r ? r->Events() : Stream_Range<Anim_Event_Key>{};
    if (!r || !c.m_output || from == to || events.Size() == 0)
        return Bool_Value(false);
    if (!Is_False(newest_only) && !c.m_newest)
        return Bool_Value(false);
    for (const Anim_Event_Key* e = events.m_begin; e != events.m_end; ++e) {
        // The window excludes from and includes to, so back-to-back windows do not fire an event
        // twice. When to is below from, playback has looped: from 0.9 to 0.1 fires events at 0.95
        // and 0.05 but not 0.5.
        const bool inside = to > from ? (e->m_time > from && e->m_time <= to) : (e->m_time > from || e->m_time <= to);
        if (inside)
            Emit_Event(c, e->m_id, 0.0f);
    }
    return Bool_Value(true);
}

float Bone_Translation_Length(Anim_Lisp_Context& c, float anim_value, float bone_value, float time) noexcept
{
    const s32 anim = Trunc(anim_value);
    const s32 bone = Trunc(bone_value);
    const Bone_Animation_Record* r = Record_Of(c, anim);
    if (!r || bone < 0 || bone >= static_cast<s32>(c.m_bone_count))
        return 0.0f;
    // Sampling without the cursor keeps this query from disturbing playback's key position, but it
    // still replaces the contents of m_decode for all bones.
    Sample(c, anim, *r, time, false);
    const float* t = c.m_decode[bone].m_t;
    return std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
}

} // namespace JQZ_Ombrelite_Jul_2007::Anim_Lisp_Detail
