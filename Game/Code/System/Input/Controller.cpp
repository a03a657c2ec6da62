// The game's controllers: pads read through the SDL platform layer, pad 0's keyboard bindings,
// mapped, buffered and null controllers, and pad rumble.
#include "System/Input/Controller.h"
#include "System/Input/Keyboard_Map.h"

#include "Engine/Input_Settings.h"
#include "SDL_Platform/Platform_Library.h"
#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Empty before Init_Controllers and after Release_Controllers. The entries are counted references,
// so a mapped controller that still refers to a pad keeps it alive after release.
Ref_Ptr<Pad_Controller> g_pads[Pad_Count];
// The last strength stored per pad and motor, as the caller gave it and before scaling.
// Set_Pad_Rumble uses it to skip repeats and to resend the level of the motor that did not change.
float g_rumble_levels[Pad_Count][2] = {};
// Null when neither library nor function was found; rumble then goes through vzn::Set_Rumble.
vzn::XInput_Set_State_Function g_xinput_set_state = nullptr;
// One flag serves all pads. Each attached pad clears and refills it in Poll, so it has meaning
// only during that pad's own poll.
bool g_any_button = false;
// Which device pad 0's player last used; prompts name its keys or buttons. Set by polling.
bool g_keyboard_in_use = false;

// SDL game-controller button for each of the state's 14 buttons.
constexpr int Sdl_Buttons[Controller_Button_Count] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP,       SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,     SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,     SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,  SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_A,             SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,             SDL_CONTROLLER_BUTTON_Y,
};

// Scales SDL's signed 16-bit axis readings to about -1 to 1. The lowest reading, -32768, lands
// slightly below -1, so Poll clamps the result.
constexpr float Axis_Scale = 1.0f / 32767.0f;

bool Valid_Value(u32 i)
{
    return i < Controller_Value_Count;
}

} // namespace

// --- State_Controller ----------------------------------------------------------------------

bool State_Controller::Is_Down(u32 i)
{
    return Valid_Value(i) && m_current.values[i] > 0.5f;
}

bool State_Controller::Was_Pressed(u32 i)
{
    // Is_Down comes first and also rejects an index of 20 or more, so m_previous is read only in
    // range. A trigger going from 0.2 to 0.7 is a press; going on from 0.7 to 0.9 is not.
    return Is_Down(i) && m_previous.values[i] < 0.5f;
}

bool State_Controller::Was_Released(u32 i)
{
    // Valid_Value is needed here in its own right, because Is_Down is false for a bad index too
    // and would let it through to the array.
    return Valid_Value(i) && !Is_Down(i) && m_previous.values[i] > 0.5f;
}

float State_Controller::Get_Value(u32 i)
{
    return Valid_Value(i) ? m_current.values[i] : 0.0f;
}

bool State_Controller::Any_Button_Pressed()
{
    // Stops at 14, so pulling a trigger or moving a stick does not count as a button.
    for (u32 i = 0; i < Controller_Button_Count; ++i)
        if (Was_Pressed(i))
            return true;
    return false;
}

void State_Controller::Get_State(Controller_State* out)
{
    if (out)
        *out = m_current;
}

// --- Pad_Controller ------------------------------------------------------------------------

void Pad_Controller::Set_Motor(s32 motor, float strength)
{
    Set_Pad_Rumble(m_device_index, motor, strength);
}

bool Pad_Controller::Is_Connected()
{
    return vzn::Is_Controller_Attached(m_device_index);
}

void Pad_Controller::Set_Dead_Zone(float size, s32 mode)
{
    m_dead_zone_size = size;
    m_dead_zone_mode = mode;
}

void Pad_Controller::Update(float seconds)
{
    // The timer drops before it is tested. After Block_Input(0.5) with steps of 0.25, the first
    // update leaves 0.25 and reads zero, and the second reaches 0 and lets input through.
    m_block_timer = std::max(0.0f, m_block_timer - seconds);
    // Has to happen before Poll overwrites m_current, since presses and releases are found by
    // comparing the two states.
    m_previous = m_current;
    Poll();
    m_responding = true;
    if (m_block_timer > 0.0f || m_input_disabled) {
        // A button held when input goes off reads as released on the first such update, and as
        // newly pressed if it is still held when input returns.
        m_current = {};
    } else if (m_dead_zone_mode != 0) {
        Apply_Dead_Zone(m_current.values[Pad_Left_X], m_current.values[Pad_Left_Y], m_dead_zone_size);
        Apply_Dead_Zone(m_current.values[Pad_Right_X], m_current.values[Pad_Right_Y], m_dead_zone_size);
    }
}

void Pad_Controller::Poll()
{
    float* v = m_current.values;
    // The keyboard part below raises triggers to 1 but does not lower them, so without this reset
    // a released key would leave its trigger down.
    for (u32 i = Pad_Left_X; i < Controller_Value_Count; ++i)
        v[i] = 0.0f;

    // Pads are read through SDL; the pad library of the table offers only its rumble call.
    const bool has_device = vzn::Is_Controller_Attached(m_device_index);
    if (has_device) {
        g_any_button = false;
        for (u32 i = 0; i < Controller_Button_Count; ++i) {
            const bool down = vzn::Get_Controller_Button(Sdl_Buttons[i], m_device_index) == 1;
            v[i] = down ? 1.0f : 0.0f;
            g_any_button |= down;
        }
        // SDL numbers these axes left x, left y, right x, right y, the same order as values 14 to
        // 17, so adding the axis number finds the slot.
        for (int axis = 0; axis < 4; ++axis) {
            float value = std::clamp(vzn::Get_Controller_Axis(axis, m_device_index) * Axis_Scale, -1.0f, 1.0f);
            if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY)
                value = -value; // SDL's vertical axes point down
            v[Pad_Left_X + axis] = value;
        }
        v[Pad_Left_Trigger] = std::clamp(
            vzn::Get_Controller_Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, m_device_index) * Axis_Scale, 0.0f, 1.0f);
        v[Pad_Right_Trigger] = std::clamp(
            vzn::Get_Controller_Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, m_device_index) * Axis_Scale, 0.0f, 1.0f);
    }

    if (m_device_index == 0) {
        // The device touched last wins; with neither touched the choice stays.
        bool pad_touched = has_device && g_any_button;
        // The limit of half travel keeps a stick that rests slightly off centre from taking over
        // from the keyboard. The dead zone is not yet applied here.
        for (u32 i = Pad_Left_X; i < Controller_Value_Count; ++i)
            pad_touched |= std::fabs(v[i]) > 0.5f;
        int key_count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&key_count);
        // Counts a held key whether or not it is bound to anything.
        const bool key_held = keys && std::any_of(keys, keys + key_count, [](Uint8 k) { return k != 0; });
        g_keyboard_in_use = Next_Keyboard_In_Use(g_keyboard_in_use, pad_touched, key_held);
    }

    // The keyboard fills pad 0 when no pad is attached or none of its buttons is down. It writes
    // all 14 button values, which are 0 on an attached pad at this point, and leaves the sticks
    // alone, so stick and keys work together.
    if (m_device_index == 0 && (!has_device || !g_any_button)) {
        int key_count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&key_count);
        auto binding = [&](s32 b) { return Is_Keyboard_Binding_Down(b, keys, key_count); };
        auto key = [&](SDL_Scancode code) { return int(code) < key_count && keys[code] != 0; };
        auto set = [&](u32 i, bool down) { v[i] = down ? 1.0f : 0.0f; };
        set(Pad_Dpad_Up, binding(1));
        set(Pad_Dpad_Down, binding(3));
        set(Pad_Dpad_Left, binding(0));
        set(Pad_Dpad_Right, binding(2));
        set(Pad_Start, key(SDL_SCANCODE_ESCAPE));
        set(Pad_Back, binding(12));
        set(Pad_Left_Thumb, key(SDL_SCANCODE_F));
        set(Pad_Right_Thumb, key(SDL_SCANCODE_R));
        set(Pad_Left_Shoulder, binding(10));
        set(Pad_Right_Shoulder, binding(6));
        set(Pad_A, binding(4) || key(SDL_SCANCODE_RETURN));
        set(Pad_B, binding(9) || key(SDL_SCANCODE_ESCAPE));
        set(Pad_X, binding(5));
        set(Pad_Y, binding(8));
        // Written only when the key is down, so a partial pull of the pad's own trigger survives.
        if (binding(11))
            v[Pad_Left_Trigger] = 1.0f;
        if (binding(7))
            v[Pad_Right_Trigger] = 1.0f;
    }

    JQZ_Ombrelite_Jul_2007::Input_Settings settings;
    JQZ_Ombrelite_Jul_2007::Get_Input_Settings(&settings);
    // Clears the current state but not m_previous, so a button held while focus is lost reads as
    // released instead of staying down.
    if (settings.control_focus && SDL_GetKeyboardFocus() != static_cast<SDL_Window*>(settings.main_window))
        m_current = {};
}

// --- Buffered and mapped controllers ------------------------------------------------------

void Buffered_Controller::Set_State(const Controller_State& state)
{
    // Call this once per step. Setting the same state twice makes both copies equal, and a press
    // or release in it is then no longer reported.
    m_previous = m_current;
    m_current = state;
}

Mapped_Controller::Mapped_Controller(Game_Controller* device, const Control_Mapping_Table& table)
    : m_device(device), m_table(table)
{
}

u32 Mapped_Controller::Device_Index(u32 action) const
{
    // Returns 20 for an action outside the table, which fails the range test in the callers just
    // as an unbound entry does, so both read as released and 0.
    if (action >= 128)
        return Unbound_Action;
    return m_table.index[action];
}

bool Mapped_Controller::Was_Pressed(u32 action)
{
    const u32 n = Device_Index(action);
    return n < Controller_Value_Count && m_device->Was_Pressed(n);
}

bool Mapped_Controller::Was_Released(u32 action)
{
    const u32 n = Device_Index(action);
    return n < Controller_Value_Count && m_device->Was_Released(n);
}

bool Mapped_Controller::Is_Down(u32 action)
{
    const u32 n = Device_Index(action);
    return n < Controller_Value_Count && m_device->Is_Down(n);
}

float Mapped_Controller::Get_Value(u32 action)
{
    const u32 n = Device_Index(action);
    return n < Controller_Value_Count ? m_device->Get_Value(n) : 0.0f;
}

// --- Process-wide operations ---------------------------------------------------------------

void Init_Controllers()
{
    for (s32 i = 0; i < Pad_Count; ++i)
        g_pads[i] = new Pad_Controller(i);
    Load_Keyboard_Map();
    vzn::Reset_Controllers();
    // Until a device is touched, the keyboard is assumed where no pad is attached.
    g_keyboard_in_use = !vzn::Is_Controller_Attached(0);
    // Tries the newer XInput library before the older one. Having neither is no failure, because
    // Set_Pad_Rumble has a second path.
    vzn::Platform_Library* library = vzn::Load_Platform_Library("XInput1_4.dll");
    if (!library)
        library = vzn::Load_Platform_Library("XInput1_3.dll");
    g_xinput_set_state = library ? reinterpret_cast<vzn::XInput_Set_State_Function>(
                                       vzn::Find_Platform_Function(library, "XInputSetState"))
                                 : nullptr;
}

void Release_Controllers()
{
    for (Ref_Ptr<Pad_Controller>& pad : g_pads)
        pad.Reset();
}

void Update_Controllers(float seconds)
{
    // Comes before the loop so that the updates work on this step's device input.
    vzn::Poll_Controllers();
    for (Ref_Ptr<Pad_Controller>& pad : g_pads)
        if (pad)
            pad->Update(seconds);
}

bool Next_Keyboard_In_Use(bool keyboard_before, bool pad_touched, bool key_held)
{
    // Tested first, so a touched pad wins even while a key is held.
    if (pad_touched)
        return false;
    return key_held || keyboard_before;
}

bool Is_Keyboard_In_Use() { return g_keyboard_in_use; }

void Set_Keyboard_In_Use(bool in_use) { g_keyboard_in_use = in_use; }

Game_Controller* Get_Pad_Controller(s32 n)
{
    return n >= 0 && n < Pad_Count ? g_pads[n].Get() : nullptr;
}

void Create_Null_Controller(Ref_Ptr<Game_Controller>& out)
{
    out = new Null_Controller;
}

void Create_Buffered_Controller(Ref_Ptr<Game_Controller>& out)
{
    out = new Buffered_Controller;
}

void Create_Mapped_Controller(Ref_Ptr<Game_Controller>& out, Game_Controller* device,
                              const Control_Mapping_Table& table)
{
    out = new Mapped_Controller(device, table);
}

void Create_Player_Mapped_Controller(Ref_Ptr<Game_Controller>& out, s32 pad, const Control_Mapping_Table& table)
{
    // Call after Init_Controllers with a pad from 0 to 3, since the new controller forwards its
    // calls to the pad found here.
    Create_Mapped_Controller(out, Get_Pad_Controller(pad), table);
}

namespace {

Uint16 Motor_Speed(float level)
{
    const float speed = level * 65535.0f;
    // Written as a negation so that NaN gives 0 as well. Values inside the range are cut, not
    // rounded: 0.5 becomes 32767.5 and then 32767.
    if (!(speed > 0.0f))
        return 0;
    if (speed >= 65535.0f)
        return 65535;
    return Uint16(speed);
}

} // namespace

void Set_Pad_Rumble(s32 pad, s32 motor, float strength)
{
    if (pad < 0 || pad >= Pad_Count || motor < 0 || motor > 1)
        return;
    if (strength == g_rumble_levels[pad][motor])
        return;
    // One call sets both motors, so the unchanged motor's stored level has to be sent along or it
    // would stop.
    float levels[2] = {g_rumble_levels[pad][0], g_rumble_levels[pad][1]};
    levels[motor] = strength;
    const Uint16 large = Motor_Speed(levels[0]);
    const Uint16 small = Motor_Speed(levels[1]);
    if (g_xinput_set_state) {
        vzn::XINPUT_VIBRATION vibration = {large, small};
        // Only the not-connected answer leads on to the platform layer's rumble; with any other
        // result the level is stored and the work is done.
        if (g_xinput_set_state(u32(pad), &vibration) != vzn::ERROR_DEVICE_NOT_CONNECTED) {
            g_rumble_levels[pad][motor] = strength;
            return;
        }
    }
    vzn::Set_Rumble(large, small, pad);
    g_rumble_levels[pad][motor] = strength;
}

float Get_Pad_Rumble(s32 pad, s32 motor)
{
    if (pad < 0 || pad >= Pad_Count || motor < 0 || motor > 1)
        return 0.0f;
    return g_rumble_levels[pad][motor];
}

void Apply_Dead_Zone(float& x, float& y, float size)
{
    const float squared = x * x + y * y;
    float magnitude = 0.0f;
    float dx = x, dy = y;
    // A stick this close to the centre keeps magnitude 0, which avoids dividing by zero.
    if (squared > 0x1p-46f) {
        magnitude = std::sqrt(squared);
        dx = x / magnitude;
        dy = y / magnitude;
    }
    if (magnitude < size) {
        x = y = 0.0f;
        return;
    }
    float scale;
    // Size 1 has its own branch because the last one would divide by 1 - size, which is 0.
    if (size == 1.0f)
        scale = magnitude >= 1.0f ? 1.0f : 0.0f;
    else if (size > 1.0f)
        scale = 1.0f - std::clamp((magnitude - 1.0f) / (size - 1.0f), 0.0f, 1.0f);
    else
        scale = std::clamp((magnitude - size) / (1.0f - size), 0.0f, 1.0f);
    // Rescaling the length keeps the direction and makes output start from 0 at the edge of the
    // zone. With size 0.2, a stick at (0.6, 0) has scale 0.4 / 0.8 and becomes (0.5, 0), while (1,
    // 0) stays as it is.
    x = dx * scale;
    y = dy * scale;
}
