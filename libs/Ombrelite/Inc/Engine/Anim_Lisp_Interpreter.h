// Anim_Lisp_Interpreter: runs one compiled animation script instance: inputs, states, layers, pose, events.
#pragma once

#include "Base/Types.h"
#include "Engine/Anim_Script_Format.h"

#include <memory>

namespace JQZ_Ombrelite_Jul_2007 {

/// An event raised by a script: {id, value}.
struct Anim_Script_Event {
    JQZ_ORVO::u32 m_id; ///< event id
    float m_value;      ///< value (0 for animation events)
};
static_assert(sizeof(Anim_Script_Event) == 8, "event buffer entry");

/// Values on the interpreter's stack.
constexpr JQZ_ORVO::u32 Anim_Lisp_Stack_Size = 128;
/// Nested function and state calls allowed before a script is stopped as runaway.
constexpr JQZ_ORVO::u32 Anim_Lisp_Max_Call_Depth = 64;
/// Instructions one update (or one call from game code) may run before the script is stopped.
constexpr JQZ_ORVO::u32 Anim_Lisp_Instruction_Budget = 1u << 20;

/// One script instance's interpreter state (create with new: it is 16-byte aligned).
struct alignas(16) Anim_Lisp_Context {
    /// Poses of up to bone_capacity bones (1 to Max_Bones): a set of more bones is refused. A
    /// figure of a few bones then keeps a few hundred bytes of poses, not Max_Bones' sixteen
    /// kilobytes, which hundreds of them on a screen felt in their memory and their steps.
    explicit Anim_Lisp_Context(JQZ_ORVO::u32 bone_capacity = Max_Bones);
    Anim_Lisp_Context(const Anim_Lisp_Context&) = delete;
    Anim_Lisp_Context& operator=(const Anim_Lisp_Context&) = delete;

    JQZ_ORVO::u32 m_bone_capacity;                 ///< bones each pose below has room for
    std::unique_ptr<Bone_Pose_Frame[]> m_frames;   ///< the four poses below, one after another
    Bone_Pose_Frame* m_final;                      ///< the final pose of the last update
    Bone_Pose_Frame* m_work[2];                    ///< cross-fade working poses
    Bone_Pose_Frame* m_decode;                     ///< sampled animation
    float m_stack[Anim_Lisp_Stack_Size];     ///< value stack
    JQZ_ORVO::u32 m_sp = 0;                  ///< values on the stack

    const Anim_Stm_Data* m_stm_data = nullptr;   ///< the bound animation set
    Anim_Script_View m_header;                   ///< its script
    JQZ_ORVO::u32* m_state = nullptr;            ///< the instance's state block
    JQZ_ORVO::u32 m_state_words = 0;             ///< its size in words
    const Bone_Pose_Frame* const* m_ext_poses = nullptr; ///< poses supplied by the owner
    JQZ_ORVO::u32 m_ext_count = 0;               ///< their count
    JQZ_ORVO::u32 m_bone_count = 0;              ///< bones of every pose

    float m_dt = 1.0f / 60.0f;                   ///< the current update's step
    Bone_Pose_Frame* m_output = nullptr;         ///< pose a state body writes (none outside bodies)
    JQZ_ORVO::u32* m_cursor = nullptr;           ///< key cursor in use (none outside bodies)
    bool m_newest = false;                       ///< slot 0 of a layer is being evaluated

    Anim_Script_Event* m_event_write = nullptr;  ///< next event entry
    JQZ_ORVO::s32* m_event_count = nullptr;      ///< the caller's event count
    JQZ_ORVO::u32 m_event_capacity = 0;          ///< entries left

    bool m_bound = false;                        ///< Check_Header accepted the set
    bool m_stopped = false;                      ///< the script faulted and runs no more
    JQZ_ORVO::u32 m_depth = 0;                   ///< nested calls now running
    JQZ_ORVO::u32 m_budget = 0;                  ///< instructions left in this run
};

/// The interpreter's operations on a context.
struct Anim_Lisp_Interpreter {
    /// Binds set (set_bytes long from its start), its script and the state block (state_words long,
    /// initialised by Anim_Initialise_State_Block) with the owner's external poses; resets the final
    /// pose. A set that fails its checks is refused with a log line: false, and updates do nothing.
    static bool Check_Header(Anim_Lisp_Context& context, const Anim_Stm_Data* set, JQZ_ORVO::u32 set_bytes,
                             JQZ_ORVO::u32* state_block, JQZ_ORVO::u32 state_words,
                             const Bone_Pose_Frame* const* ext_poses, JQZ_ORVO::u32 ext_count);

    /// One update: triggers, the main function, then every layer into the final pose. Events go to
    /// events (at most capacity) when both events and count are given.
    static void Update(Anim_Lisp_Context& context, Anim_Script_Event* events, float dt, JQZ_ORVO::s32* count,
                       JQZ_ORVO::u32 capacity);

    /// The final pose: bone_count frames.
    static JQZ_Core_Dec_2005::Const_Bone_Frame_Range Final_Pose(const Anim_Lisp_Context& context);

    /// Runs the function whose record is at record_offset (parameters zero unless already pushed);
    /// its result, 0 when the script is stopped or stops.
    static float Call_Function(Anim_Lisp_Context& context, JQZ_ORVO::u32 record_offset, bool args_pushed);

    /// Calls the first function of the table whose key is key (no arguments); false when none.
    static bool Find_Function(Anim_Lisp_Context& context, float key);

    /// Find_Function with the key of name.
    static bool Call_By_Name(Anim_Lisp_Context& context, const char* name);

    /// Replaces the source of random numbers (0 to 32767); null restores the built-in generator.
    static void Set_Random_Source(int (*source)());
};

} // namespace JQZ_Ombrelite_Jul_2007
