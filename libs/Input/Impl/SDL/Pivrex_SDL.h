// The SDL input object and its keyboard, which share one state record.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Input/Input.h"
#include "Input/Key_Codes.h"

namespace JQZ_Pivrex_Sep_2002 {

/// Key events kept for readers.
constexpr JQZ_ORVO::u32 Key_Queue_Capacity = 32;

/// The keyboard state shared by the input object and every keyboard it made.
struct SDL_Keyboard_State {
    JQZ_ORVO::u32 reference_count;
    JQZ_ORVO::u8 current[Key_Code_Count];
    JQZ_ORVO::u8 previous[Key_Code_Count];
    Key_Event queue[Key_Queue_Capacity];
    JQZ_ORVO::u32 queue_count;

    /// Called when the last holder lets go: empties the platform's key queue and frees the record.
    static void Last_Release(SDL_Keyboard_State* state);
};

static_assert(sizeof(SDL_Keyboard_State) == 4 + 96 + 96 + 32 * 8 + 4, "state record layout");

using Keyboard_State_Ref = JQZ_ORVO::Ref_Block_Ptr<SDL_Keyboard_State>;

/// A keyboard over the shared state record.
class SDL_Keyboard : public Keyboard {
public:
    explicit SDL_Keyboard(const Keyboard_State_Ref& state) : m_state(state) {}

    JQZ_ORVO::Owner_Ptr<Button> Create_Button(JQZ_ORVO::s32 key) override;
    bool Is_Down(JQZ_ORVO::s32 key) override;
    bool Is_Up(JQZ_ORVO::s32 key) override;
    bool Was_Pressed(JQZ_ORVO::s32 key) override;
    bool Was_Released(JQZ_ORVO::s32 key) override;
    JQZ_ORVO::s32 Get_Key_Byte(JQZ_ORVO::s32 key) override;
    void Clear_Queue() override;
    bool Is_Queue_Empty() override;
    bool Is_Queue_Full() override;
    void Pop_Event(Key_Event* out) override;

private:
    Keyboard_State_Ref m_state;
};

/// Keyboard from SDL's key events; dummy controllers; no mouse.
class Input_SDL_Impl2 : public Input_SDL {
public:
    Input_SDL_Impl2();

    void Poll() override;
    JQZ_ORVO::Owner_Ptr<Controller> Create_Controller(JQZ_ORVO::s32 index) override;
    JQZ_ORVO::Owner_Ptr<Keyboard> Create_Keyboard() override;
    JQZ_ORVO::Owner_Ptr<Mouse> Create_Mouse() override;
    void Reserved_A() override {}
    void Reserved_B() override {}

private:
    Keyboard_State_Ref m_state;
};

} // namespace JQZ_Pivrex_Sep_2002
