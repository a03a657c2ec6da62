// Pieces the interpreter's run loop shares with its sampling code.
#pragma once

#include "Engine/Anim_Lisp_Interpreter.h"

namespace JQZ_Ombrelite_Jul_2007::Anim_Lisp_Detail {

/// The script's boolean of b.
inline float Bool_Value(bool b) noexcept { return b ? Anim_Key_True : Anim_Key_False; }
/// Exactly the value false tests false.
inline bool Is_False(float v) noexcept { return v == Anim_Key_False; }

/// v truncated toward zero; NaN and values outside the 32-bit range give INT32_MIN (never valid).
JQZ_ORVO::s32 Trunc(float v) noexcept;

/// Every frame of pose (bone_count frames) becomes identity.
void Reset_Pose(Bone_Pose_Frame* pose, JQZ_ORVO::u32 bone_count) noexcept;

/// The record of animation anim, or null (out of range or missing).
const Bone_Animation_Record* Record_Of(const Anim_Lisp_Context& c, JQZ_ORVO::s32 anim) noexcept;

/// Samples record (animation anim) at t into the decode buffer, through the bound key cursor when
/// use_cursor is set.
void Sample(Anim_Lisp_Context& c, JQZ_ORVO::s32 anim, const Bone_Animation_Record& record, float t,
            bool use_cursor) noexcept;

/// How a sample lands on the output pose.
enum class Apply_Mode { Play, Blend, Add };

/// Built-ins 75-77: the anim operand resolved, sampled and applied; the value to push.
float Play_Animation(Anim_Lisp_Context& c, float anim, float time, float w, Apply_Mode mode) noexcept;

/// Built-in 78: events of anim between from and to; the value to push.
float Emit_Animation_Events(Anim_Lisp_Context& c, float anim, float from, float to, float newest_only) noexcept;

/// Built-in 81 and animation events: one event while capacity remains.
void Emit_Event(Anim_Lisp_Context& c, JQZ_ORVO::u32 id, float value) noexcept;

/// Built-in 72: length of bone's translation in anim at time.
float Bone_Translation_Length(Anim_Lisp_Context& c, float anim, float bone, float time) noexcept;

} // namespace JQZ_Ombrelite_Jul_2007::Anim_Lisp_Detail
