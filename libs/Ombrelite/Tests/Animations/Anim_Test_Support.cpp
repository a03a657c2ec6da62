// Shared helpers of the animation tests.
#include "Anim_Test_Support.h"

#include <algorithm>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace Anim_Test {

// Turns a script listing into an image, builds a state block for it and binds an interpreter
// context to both. Calls, updates and input changes then work on that bound state, and the readers
// look into the same words. A failed assembly skips binding, so m_bound stays false and the state
// empty; tests check it first.
Script_Instance::Script_Instance(const std::string& listing, const Bone_Pose_Frame* const* ext_poses, u32 ext_count)
    : m_context(new Anim_Lisp_Context)
{
    std::string error;
    const bool assembled = Assemble(listing, m_image, error);
    EXPECT_TRUE(assembled) << error;
    if (assembled)
        m_bound = Bind(ext_poses, ext_count);
}

bool Script_Instance::Bind(const Bone_Pose_Frame* const* ext_poses, u32 ext_count)
{
    m_view = Anim_Script_View{};
    Anim_Check_Stm_Data(m_image.Set(), m_image.Size(), m_view);
    // One word more than the block's size is allocated, and Check_Header gets the size without it.
    // The fill makes a word that initialisation leaves unwritten hold 0xDEADBEEF instead of zero.
    m_state.assign(Anim_State_Block_Size(m_view) + 1, 0xDEADBEEFu);
    Anim_Initialise_State_Block(m_state.data(), m_view);
    m_bound = Anim_Lisp_Interpreter::Check_Header(*m_context, m_image.Set(), m_image.Size(), m_state.data(),
                                                  Anim_State_Block_Size(m_view), ext_poses, ext_count);
    return m_bound;
}

float Script_Instance::Call(const std::string& function)
{
    return Anim_Lisp_Interpreter::Call_Function(*m_context, m_image.Function(function), false);
}

void Script_Instance::Update(float dt, u32 capacity)
{
    // capacity must not exceed the 32 entries of m_events.
    Anim_Lisp_Interpreter::Update(*m_context, m_events, dt, &m_event_count, capacity);
}

bool Script_Instance::Set_Number(const char* input, float value)
{
    return Anim_Script_Set_Input(m_state.data(), m_view, Anim_Script_Name_Key(input), Anim_Float_Word(value));
}

bool Script_Instance::Set_Symbol(const char* input, const char* symbol)
{
    return Anim_Script_Set_Input(m_state.data(), m_view, Anim_Script_Name_Key(input),
                                 Anim_Float_Word(Anim_Script_Name_Key(symbol)));
}

float Script_Instance::Word(u32 index) const { return Anim_Word_Float(m_state[index]); }

JQZ_ORVO::s32 Script_Instance::Slot_State(u32 layer, u32 slot) const
{
    return static_cast<JQZ_ORVO::s32>(m_state[m_view.Layer_Base(layer) + Layer_Slot_State + slot]);
}

} // namespace Anim_Test
