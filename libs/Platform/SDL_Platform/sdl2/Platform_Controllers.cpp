// Game controllers of the SDL platform layer: four slots, hot-plug, button events, axes, rumble.
#include "SDL_Platform/SDL_Platform.h"
#include "Platform_State.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vzn {

namespace {

// Keeps up to four game controllers open and turns SDL events and polling into button and axis
// state that can be queried by slot. Hot-plug events and Open_All_Controllers both lead to
// Open_Joystick, which picks a slot and opens the pad with its haptic device. Button events wait
// in g_pending_buttons until Poll_Controllers writes them into the slots; axes are read in that
// same poll. Pads are matched by instance id, because device indices shift as pads come and go.
detail::Controller_Slot g_slots[Controller_Slot_Count];
// Entries carry an instance id, not a slot, so the slot is looked up only when the poll applies
// them.
std::vector<SDL_ControllerButtonEvent> g_pending_buttons;

constexpr const char Create_Failed[] =
    "Input failed to create joystick device because it is not a known Game Controller";

// Zeroes the input state only; the open handles stay, so Reset_Controllers can use it on pads that
// remain in use.
void Clear_Slot_State(detail::Controller_Slot& slot)
{
    std::memset(slot.buttons, 0, sizeof(slot.buttons));
    std::memset(slot.axes, 0, sizeof(slot.axes));
}

// The effect id is reset with the device because it means something only on the haptic device that
// made it; a leftover id would make Run_Effect update an effect the next device does not have.
void Close_Haptic(detail::Controller_Slot& slot)
{
    if (slot.haptic)
        SDL_HapticClose(slot.haptic);
    slot.haptic = nullptr;
    slot.effect_id = -1;
    slot.haptic_capabilities = 0;
}

int Find_Slot_By_Instance(SDL_JoystickID instance_id)
{
    // The handle is tested as well as the id: an empty slot has instance id -1, and SDL also
    // returns -1 for an invalid device index, so ids alone could match an empty slot.
    for (int i = 0; i < Controller_Slot_Count; ++i)
        if (g_slots[i].controller && g_slots[i].instance_id == instance_id)
            return i;
    return -1;
}

// The slot a new pad takes: the one of its device index, or, when another pad already holds
// that one (indices shift as pads come and go), the first free slot.
int Choose_Slot(int device_index)
{
    // The caller must have checked the range, since device_index is an array index here. Example:
    // pads hold slots 0 and 1, the first leaves, and the second moves to device index 0 but stays
    // in slot 1. A new pad at index 1 then finds slot 1 held and takes slot 0.
    if (!g_slots[device_index].controller)
        return device_index;
    for (int i = 0; i < Controller_Slot_Count; ++i)
        if (!g_slots[i].controller)
            return i;
    return -1;
}

// Gives SDL a mapping for a joystick it does not know as a game controller.
bool Add_Default_Mapping(int device_index)
{
    Platform_Log("Found a joystick without a game controller mapping, attempting to create one...");
    SDL_Joystick* joystick = SDL_JoystickOpen(device_index);
    if (!joystick) {
        detail::Log_Text(Create_Failed);
        return false;
    }
    // Room for the 32 hex digits of a GUID and the closing zero.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
    const char* name = SDL_JoystickName(joystick);
    Platform_Log("Name:[%s] GUID:[%s]\n, Num Buttons[%d], Axes[%d], Hats[%d], Balls[%d]",
                 name ? name : "", guid, SDL_JoystickNumButtons(joystick),
                 SDL_JoystickNumAxes(joystick), SDL_JoystickNumHats(joystick),
                 SDL_JoystickNumBalls(joystick));
    char mapping[1024];
    // Must run before the joystick is closed, because name points to memory that SDL keeps for the
    // open joystick.
    const bool built = Build_Default_Mapping(mapping, sizeof(mapping), guid, name);
    SDL_JoystickClose(joystick);
    // SDL_GameControllerAddMapping returns 1 for a new mapping, 0 for an updated one and -1 for an
    // error, so only a negative result is a failure.
    if (!built || SDL_GameControllerAddMapping(mapping) < 0 || !SDL_IsGameController(device_index)) {
        detail::Log_Text(Create_Failed);
        return false;
    }
    return true;
}

// Returns true for a newly opened pad and for one already held; every false return leaves the
// slots unchanged.
bool Open_Joystick(int device_index)
{
    if (!SDL_IsGameController(device_index) && !Add_Default_Mapping(device_index))
        return false;
    if (device_index >= Controller_Slot_Count) {
        Platform_Log("Input has too many connected joysticks.");
        return false;
    }
    // SDL also announces the pads that were attached at start-up; a pad already held keeps
    // its slot instead of being opened a second time.
    if (Find_Slot_By_Instance(SDL_JoystickGetDeviceInstanceID(device_index)) >= 0)
        return true;
    const int slot_index = Choose_Slot(device_index);
    if (slot_index < 0) {
        Platform_Log("Input has too many connected joysticks.");
        return false;
    }
    detail::Controller_Slot& slot = g_slots[slot_index];

    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) {
        Platform_Log("Input failed to create joystick device");
        return false;
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    // The slot is filled before haptics are tried, so a pad without rumble still delivers input.
    slot.controller = controller;
    slot.instance_id = SDL_JoystickInstanceID(joystick);
    Platform_Log("Input created joystick device");

    SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick);
    if (haptic) {
        const unsigned int capabilities = SDL_HapticQuery(haptic);
        // One of the two bits is enough, since Make_Rumble_Effect can build either kind. With
        // neither it would return an effect of type 0, so such a device is closed and the slot's
        // haptic stays null.
        if (capabilities & (SDL_HAPTIC_LEFTRIGHT | SDL_HAPTIC_SINE)) {
            Platform_Log("Input detects expected haptic support.");
            slot.haptic = haptic;
            slot.haptic_capabilities = capabilities;
            slot.effect_id = -1;
        } else {
            Platform_Log("Input detects haptic, but not enough support to use.");
            SDL_HapticClose(haptic);
        }
    } else {
        Platform_Log("Haptic for joystick not detected.");
        // Missing haptics are a normal case, so SDL's error text is dropped instead of showing up
        // in a later SDL_GetError.
        SDL_ClearError();
    }
    return true;
}

void Run_Effect(detail::Controller_Slot& slot, Uint16 large, Uint16 small)
{
    if (!slot.haptic)
        return;
    SDL_HapticEffect effect = Make_Rumble_Effect(slot.haptic_capabilities, large, small);
    // The effect is created and started once, then only updated: its length is infinite, so new
    // magnitudes take hold without another run. If creation fails, effect_id stays negative and
    // the next call tries again.
    if (slot.effect_id < 0) {
        slot.effect_id = SDL_HapticNewEffect(slot.haptic, &effect);
        if (slot.effect_id >= 0)
            SDL_HapticRunEffect(slot.haptic, slot.effect_id, 1);
    } else {
        SDL_HapticUpdateEffect(slot.haptic, slot.effect_id, &effect);
    }
}

} // namespace

namespace detail {

Controller_Slot* Slots()
{
    return g_slots;
}

void Device_Plugged_In(int device_index)
{
    Platform_Log("Device Plugged In [%d]", device_index);
    if (device_index < 0 || device_index >= Controller_Slot_Count)
        return;
    if (!Open_Joystick(device_index))
        return;
    // Looked up again because Open_Joystick reports only success, and the pad may sit in a slot
    // other than its device index.
    const int slot = Find_Slot_By_Instance(SDL_JoystickGetDeviceInstanceID(device_index));
    if (slot < 0)
        return;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(g_slots[slot].controller);
    if (char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUID(joystick))) {
        Platform_Log("Game Controller Setup: mapping[%s]", mapping);
        SDL_free(mapping);
    } else {
        Platform_Log("Game Controller Setup: no mapping?!");
    }
}

void Device_Unplugged(SDL_JoystickID instance_id)
{
    Platform_Log("Device Unplugged [%d]", int(instance_id));
    const int index = Find_Slot_By_Instance(instance_id);
    if (index < 0)
        return;
    Controller_Slot& slot = g_slots[index];
    // The haptic device was opened from this controller's joystick, so it is closed while that
    // joystick is still open.
    Close_Haptic(slot);
    SDL_GameControllerClose(slot.controller);
    slot.controller = nullptr;
    slot.instance_id = -1;
}

void Queue_Button_Event(const SDL_ControllerButtonEvent& event)
{
    g_pending_buttons.push_back(event);
}

} // namespace detail

void Reset_Controllers()
{
    for (detail::Controller_Slot& slot : g_slots)
        Clear_Slot_State(slot);
    Open_All_Controllers();
}

void Open_All_Controllers()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        Open_Joystick(i);
}

void Close_All_Controllers()
{
    for (detail::Controller_Slot& slot : g_slots) {
        if (!slot.controller)
            continue;
        Platform_Log("Input unacquiring and releasing joystick\n");
        Close_Haptic(slot);
        SDL_GameControllerClose(slot.controller);
        slot.controller = nullptr;
        slot.instance_id = -1;
    }
    for (detail::Controller_Slot& slot : g_slots)
        Clear_Slot_State(slot);
    g_pending_buttons.clear();
}

void Poll_Controllers()
{
    std::vector<SDL_ControllerButtonEvent> events;
    // The swap empties the queue in one step. Events are then applied in arrival order, so the
    // last one for a button decides its state.
    events.swap(g_pending_buttons);
    for (const SDL_ControllerButtonEvent& event : events) {
        const int index = Find_Slot_By_Instance(event.which);
        // Buttons past the ones a slot keeps (paddles, touchpad) are not read by the game.
        if (index < 0 || event.button >= Controller_Button_Count)
            continue;
        g_slots[index].buttons[event.button] = event.state;
    }
    for (detail::Controller_Slot& slot : g_slots) {
        if (!slot.controller || !SDL_GameControllerGetAttached(slot.controller))
            continue;
        const int axes = std::min(SDL_JoystickNumAxes(SDL_GameControllerGetJoystick(slot.controller)),
                                  Controller_Axis_Count);
        for (int axis = 0; axis < axes; ++axis)
            slot.axes[axis] = SDL_GameControllerGetAxis(slot.controller, SDL_GameControllerAxis(axis));
    }
}

int Get_Controller_Button(int button, int slot)
{
    if (button < 0 || button >= Controller_Button_Count)
        return 0;
    if (slot == -1) {
        int down = 0;
        for (const detail::Controller_Slot& s : g_slots)
            down |= s.buttons[button];
        return down ? 1 : 0;
    }
    if (slot < 0 || slot >= Controller_Slot_Count)
        return 0;
    return g_slots[slot].buttons[button] ? 1 : 0;
}

JQZ_ORVO::s16 Get_Controller_Axis(int axis, int slot)
{
    if (axis < 0 || axis >= Controller_Axis_Count)
        return 0;
    // Summed as int because 16 bits would overflow: two pads at 32767 give 65534, clamped to
    // 32767, while 20000 and -5000 give 15000. The lower limit makes the range symmetric, so
    // -32768 becomes -32767. A slot out of range leaves 0.
    int value = 0;
    if (slot == -1) {
        for (const detail::Controller_Slot& s : g_slots)
            value += s.axes[axis];
    } else if (slot >= 0 && slot < Controller_Slot_Count) {
        value = g_slots[slot].axes[axis];
    }
    return JQZ_ORVO::s16(std::clamp(value, -32767, 32767));
}

bool Is_Controller_Attached(int slot)
{
    auto attached = [](const detail::Controller_Slot& s) {
        return s.controller && SDL_GameControllerGetAttached(s.controller);
    };
    if (slot == -1)
        return std::any_of(std::begin(g_slots), std::end(g_slots), attached);
    if (slot < 0 || slot >= Controller_Slot_Count)
        return false;
    return attached(g_slots[slot]);
}

SDL_JoystickID Get_Controller_Instance_Id(int slot)
{
    if (slot < 0 || slot >= Controller_Slot_Count || !g_slots[slot].controller)
        return -1;
    return g_slots[slot].instance_id;
}

SDL_HapticEffect Make_Rumble_Effect(unsigned int capabilities, Uint16 large, Uint16 small)
{
    SDL_HapticEffect effect;
    std::memset(&effect, 0, sizeof(effect));
    if (capabilities & SDL_HAPTIC_LEFTRIGHT) {
        effect.type = SDL_HAPTIC_LEFTRIGHT;
        effect.leftright.length = SDL_HAPTIC_INFINITY;
        effect.leftright.large_magnitude = large;
        effect.leftright.small_magnitude = small;
    } else if (capabilities & SDL_HAPTIC_SINE) {
        effect.type = SDL_HAPTIC_SINE;
        effect.periodic.period = 100;
        effect.periodic.length = SDL_HAPTIC_INFINITY;
        // One magnitude has to stand for both motors. At full strength 65535 + 65535 = 131070, and
        // a quarter of that is 32767, the most a Sint16 holds; one motor alone at full gives
        // 16383.
        effect.periodic.magnitude = Sint16((int(large) + int(small)) / 4);
    }
    return effect;
}

void Set_Rumble(Uint16 large, Uint16 small, int slot)
{
    if (slot == -1) {
        for (detail::Controller_Slot& s : g_slots)
            Run_Effect(s, large, small);
    } else if (slot >= 0 && slot < Controller_Slot_Count) {
        Run_Effect(g_slots[slot], large, small);
    }
}

// Goes through SDL's controller rumble instead of the slot's haptic effect, and takes a single
// slot: -1 is refused here, while Set_Rumble reads it as all slots.
bool Set_Controller_Rumble(Uint16 large, Uint16 small, int slot)
{
    if (slot < 0 || slot >= Controller_Slot_Count || !g_slots[slot].controller)
        return false;
    SDL_GameController* controller = g_slots[slot].controller;
    if (!SDL_GameControllerHasRumble(controller))
        return false;
    // The motors run until the next call changes them; SDL caps the time at its longest.
    return SDL_GameControllerRumble(controller, large, small, SDL_HAPTIC_INFINITY) == 0;
}

bool Build_Default_Mapping(char* out, JQZ_ORVO::u32 size, const char* guid, const char* name)
{
    char clean[256];
    JQZ_ORVO::u32 n = 0;
    for (const char* p = name ? name : ""; *p && n + 1 < sizeof(clean); ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Commas separate the fields of an SDL mapping string, so one inside the name would shift
        // the fields after it. Bytes from 0x80 up are kept, which leaves UTF-8 names readable.
        clean[n++] = (c == ',' || c < 0x20 || c == 0x7f) ? ' ' : char(c);
    }
    clean[n] = 0;
    const int written = std::snprintf(out, size, "%s,%s,%s", guid, clean, Default_Controller_Mapping);
    // snprintf returns the length the full text needs without the closing zero. With a size of
    // 1024, 1023 fits and 1024 means the mapping was cut off and must not be used.
    return written >= 0 && JQZ_ORVO::u32(written) < size;
}

} // namespace vzn
