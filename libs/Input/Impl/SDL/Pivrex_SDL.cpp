// The SDL input object: keys from the platform layer's key queue into the shared state record.
#include "Pivrex_SDL.h"

#include "Exceptions/Assert.h"
#include "Input/Dummy_Devices.h"
#include "Mem/Aligned_Alloc.h"
#include "SDL_Platform/SDL_Platform.h"

#include <cstring>
#include <new>

namespace JQZ_Pivrex_Sep_2002 {

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Turns queued key events into a state record that the input object shares, by reference count,
// with the keyboards it creates. Poll saves the current state as the previous one and then applies
// new events, so the pressed and released queries compare two polls. Events also enter a bounded
// queue, which readers drain through Pop_Event.
bool Valid_Key(s32 key)
{
    return key >= 0 && key < Key_Code_Count;
}

} // namespace

void SDL_Keyboard_State::Last_Release(SDL_Keyboard_State* state)
{
    vzn::Stop_Key_Queue();
    // The record came from Aligned_Alloc, so it goes back through Aligned_Free, not delete.
    JQZ_ORVO::Aligned_Free(state);
}

// Keys come from scripts and menus as plain numbers: codes outside the table read as up.
Owner_Ptr<Button> SDL_Keyboard::Create_Button(s32)
{
    return Owner_Ptr<Button>();
}

bool SDL_Keyboard::Is_Down(s32 key)
{
    return Valid_Key(key) && m_state->current[key];
}

bool SDL_Keyboard::Is_Up(s32 key)
{
    return !Is_Down(key);
}

bool SDL_Keyboard::Was_Pressed(s32 key)
{
    return Valid_Key(key) && m_state->current[key] && !m_state->previous[key];
}

bool SDL_Keyboard::Was_Released(s32 key)
{
    return Valid_Key(key) && !m_state->current[key] && m_state->previous[key];
}

s32 SDL_Keyboard::Get_Key_Byte(s32)
{
    return 0;
}

void SDL_Keyboard::Clear_Queue()
{
    m_state->queue_count = 0;
}

bool SDL_Keyboard::Is_Queue_Empty()
{
    return m_state->queue_count == 0;
}

bool SDL_Keyboard::Is_Queue_Full()
{
    return m_state->queue_count > Key_Queue_Capacity - 1;
}

void SDL_Keyboard::Pop_Event(Key_Event* out)
{
    SDL_Keyboard_State& state = *m_state;
    if (state.queue_count == 0 || !out)
        return;
    *out = state.queue[0];
    // Closes the gap at the front: with 3 events queued, 2 move down; with 1, nothing is copied.
    std::memmove(&state.queue[0], &state.queue[1], (state.queue_count - 1) * sizeof(Key_Event));
    --state.queue_count;
}

Input_SDL_Impl2::Input_SDL_Impl2()
{
    void* block = JQZ_ORVO::Aligned_Alloc(sizeof(SDL_Keyboard_State));
    if (!block)
        throw std::bad_alloc();
    auto* state = new (block) SDL_Keyboard_State;
    // This zeroes reference_count too, so it must come before Reset hands the record to the
    // counted pointer.
    std::memset(state, 0, sizeof(*state));
    m_state.Reset(state);
    vzn::Start_Key_Queue();
}

void Input_SDL_Impl2::Poll()
{
    SDL_Keyboard_State& state = *m_state;
    // Must precede the event loop. A key pressed and released within one poll ends as it began, so
    // only the queue shows it.
    std::memcpy(state.previous, state.current, sizeof(state.current));
    SDL_GetKeyboardState(nullptr);
    SDL_Event event;
    while (vzn::Pop_Key_Event(&event)) {
        const s32 key = Translate_Scancode(event.key.keysym.scancode);
        if (key < 0)
            continue;
        const u32 pressed = event.key.state;
        if (pressed > 1)
            continue;
        state.current[key] = JQZ_ORVO::u8(pressed);
        // When the queue is full the new event is not queued, but current has already been
        // updated.
        if (state.queue_count < Key_Queue_Capacity)
            state.queue[state.queue_count++] = {key, s32(pressed)};
    }
}

Owner_Ptr<Controller> Input_SDL_Impl2::Create_Controller(s32)
{
    return Owner_Ptr<Controller>(new Dummy_Controller);
}

Owner_Ptr<Keyboard> Input_SDL_Impl2::Create_Keyboard()
{
    return Owner_Ptr<Keyboard>(new SDL_Keyboard(m_state));
}

Owner_Ptr<Mouse> Input_SDL_Impl2::Create_Mouse()
{
    // The report can throw; the dummy mouse is returned only when it does not.
    JQZ_ORVO::Report_Assertion("Impl\\SDL\\Pivrex_SDL", 291, "!\"Not possible!\". ", nullptr);
    return Owner_Ptr<Mouse>(new Dummy_Mouse);
}

void Create_Input(Owner_Ptr<Input>& out)
{
    out.Reset(new Input_SDL_Impl2);
}

} // namespace JQZ_Pivrex_Sep_2002
