// Shared helpers of the animation tests: assembling fixtures, binding contexts, capturing log lines.
#pragma once

#include "Anim_Script_Assembler.h"
#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Engine/Anim_Lisp_Interpreter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Anim_Test {

/// Collects error lines while alive (log slot 9).
class Log_Capture {
public:
    Log_Capture() : m_capture(9) {}
    /// Lines logged on the error channel.
    std::vector<std::string> Errors() const { return m_capture->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error); }
    /// True when some error line contains text.
    bool Has(const std::string& text) const
    {
        return m_capture->Contains(JQZ_Core_Dec_2005::Log_Channel_Error, text);
    }

private:
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_capture;
};

/// An assembled set with a state block and an interpreter context bound to it.
struct Script_Instance {
    Anim_Set_Image m_image;
    JQZ_Ombrelite_Jul_2007::Anim_Script_View m_view;
    std::vector<JQZ_ORVO::u32> m_state;
    std::unique_ptr<JQZ_Ombrelite_Jul_2007::Anim_Lisp_Context> m_context;
    bool m_bound = false;

    /// Assembles listing (a failure fails the test), initialises the state block and binds.
    explicit Script_Instance(const std::string& listing,
                             const JQZ_Ombrelite_Jul_2007::Bone_Pose_Frame* const* ext_poses = nullptr,
                             JQZ_ORVO::u32 ext_count = 0);

    /// Re-reads the (possibly damaged) image, initialises the state and binds again.
    bool Bind(const JQZ_Ombrelite_Jul_2007::Bone_Pose_Frame* const* ext_poses = nullptr, JQZ_ORVO::u32 ext_count = 0);

    /// Calls the named function (no arguments) and returns its result.
    float Call(const std::string& function);
    /// One update with an event buffer of capacity entries.
    void Update(float dt, JQZ_ORVO::u32 capacity = 16);
    /// Sets an input by name to a number.
    bool Set_Number(const char* input, float value);
    /// Sets an input by name to a symbol.
    bool Set_Symbol(const char* input, const char* symbol);
    /// A state block word as a float.
    float Word(JQZ_ORVO::u32 index) const;
    /// The word index of a layer record field.
    JQZ_ORVO::u32 Layer_Word(JQZ_ORVO::u32 layer, JQZ_ORVO::u32 field) const { return m_view.Layer_Base(layer) + field; }
    /// The state of layer's slot as a function offset.
    JQZ_ORVO::s32 Slot_State(JQZ_ORVO::u32 layer, JQZ_ORVO::u32 slot) const;
    /// Final pose frame i.
    const JQZ_Ombrelite_Jul_2007::Bone_Pose_Frame& Final(JQZ_ORVO::u32 i) const { return m_context->m_final[i]; }

    JQZ_Ombrelite_Jul_2007::Anim_Script_Event m_events[32] = {};
    JQZ_ORVO::s32 m_event_count = 0;
};

} // namespace Anim_Test
