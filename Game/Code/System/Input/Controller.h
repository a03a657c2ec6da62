// The game's controllers: four pads (SDL pads, and the keyboard on pad 0), mapped, buffered and
// null controllers, the keyboard bindings file and pad rumble.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

/// Indices of the 20 values of a controller state.
enum Controller_Value : JQZ_ORVO::u32 {
    Pad_Dpad_Up = 0,
    Pad_Dpad_Down = 1,
    Pad_Dpad_Left = 2,
    Pad_Dpad_Right = 3,
    Pad_Start = 4,
    Pad_Back = 5,
    Pad_Left_Thumb = 6,
    Pad_Right_Thumb = 7,
    Pad_Left_Shoulder = 8,
    Pad_Right_Shoulder = 9,
    Pad_A = 10,
    Pad_B = 11,
    Pad_X = 12,
    Pad_Y = 13,
    Pad_Left_X = 14,
    Pad_Left_Y = 15,
    Pad_Right_X = 16,
    Pad_Right_Y = 17,
    Pad_Left_Trigger = 18,
    Pad_Right_Trigger = 19,
    Controller_Value_Count = 20,
    /// Buttons are the values 0 to 13.
    Controller_Button_Count = 14,
};

/// One step's input of one pad: 14 buttons (0 or 1), sticks (-1 to 1, up positive), triggers (0 to 1).
struct Controller_State {
    float values[Controller_Value_Count];
};

/// What players, menus and the co-op buffer read input through. Counted: the holder that drops
/// the last reference deletes it. Value indices outside the state read as released and 0.
class Game_Controller : public JQZ_ORVO::Ref_Counted {
public:
    /// True on the update that found value i newly down.
    virtual bool Was_Pressed(JQZ_ORVO::u32 i) = 0;
    /// True on the update that found value i newly up.
    virtual bool Was_Released(JQZ_ORVO::u32 i) = 0;
    /// True while value i is above 0.5.
    virtual bool Is_Down(JQZ_ORVO::u32 i) = 0;
    /// Value i.
    virtual float Get_Value(JQZ_ORVO::u32 i) = 0;
    /// Drives motor 0 (large) or 1 (small) at strength 0 to 1.
    virtual void Set_Motor(JQZ_ORVO::s32 motor, float strength) = 0;
    /// True when a device answers.
    virtual bool Is_Connected() = 0;
    /// True once the controller has been updated.
    virtual bool Is_Responding() = 0;
    /// True while input is switched off.
    virtual bool Is_Input_Disabled() = 0;
    /// True when some button 0 to 13 was pressed this update.
    virtual bool Any_Button_Pressed() = 0;
    /// Switches input off (all values read 0) or on.
    virtual void Set_Input_Disabled(bool disabled) = 0;
    /// Reads all values as 0 for the next seconds.
    virtual void Block_Input(float seconds) = 0;
    /// Dead zone of the sticks: size, and mode (0 switches it off).
    virtual void Set_Dead_Zone(float size, JQZ_ORVO::s32 mode) = 0;
    /// Copies the current state out (the base does nothing).
    virtual void Get_State(Controller_State* out) { (void)out; }
    /// Takes a state (the base does nothing).
    virtual void Set_State(const Controller_State& state) { (void)state; }
};

/// A controller that keeps the previous and the current state.
class State_Controller : public Game_Controller {
public:
    bool Was_Pressed(JQZ_ORVO::u32 i) override;
    bool Was_Released(JQZ_ORVO::u32 i) override;
    bool Is_Down(JQZ_ORVO::u32 i) override;
    float Get_Value(JQZ_ORVO::u32 i) override;
    bool Any_Button_Pressed() override;
    void Get_State(Controller_State* out) override;

protected:
    Controller_State m_previous = {};
    Controller_State m_current = {};
};

/// One physical pad (0 to 3); pad 0 also reads the keyboard.
class Pad_Controller : public State_Controller {
public:
    explicit Pad_Controller(JQZ_ORVO::s32 device_index) : m_device_index(device_index) {}

    void Set_Motor(JQZ_ORVO::s32 motor, float strength) override;
    bool Is_Connected() override;
    bool Is_Responding() override { return m_responding; }
    bool Is_Input_Disabled() override { return m_input_disabled; }
    void Set_Input_Disabled(bool disabled) override { m_input_disabled = disabled; }
    void Block_Input(float seconds) override { m_block_timer = seconds; }
    void Set_Dead_Zone(float size, JQZ_ORVO::s32 mode) override;

    /// One update of the pad: counts the block down, polls the device, applies the dead zone.
    void Update(float seconds);

private:
    void Poll();

    float m_block_timer = 0.0f;
    JQZ_ORVO::s32 m_device_index;
    bool m_input_disabled = false;
    bool m_responding = false;
    float m_dead_zone_size = 0.2f;
    JQZ_ORVO::s32 m_dead_zone_mode = 1;
};

/// A state copied in from elsewhere (the co-op controller buffer).
class Buffered_Controller : public State_Controller {
public:
    void Set_State(const Controller_State& state) override;
    void Set_Motor(JQZ_ORVO::s32, float) override {}
    bool Is_Connected() override { return true; }
    bool Is_Responding() override { return true; }
    bool Is_Input_Disabled() override { return false; }
    void Set_Input_Disabled(bool) override {}
    void Block_Input(float) override {}
    void Set_Dead_Zone(float, JQZ_ORVO::s32) override {}
};

/// Reports nothing.
class Null_Controller : public Game_Controller {
public:
    bool Was_Pressed(JQZ_ORVO::u32) override { return false; }
    bool Was_Released(JQZ_ORVO::u32) override { return false; }
    bool Is_Down(JQZ_ORVO::u32) override { return false; }
    float Get_Value(JQZ_ORVO::u32) override { return 0.0f; }
    void Set_Motor(JQZ_ORVO::s32, float) override {}
    bool Is_Connected() override { return true; }
    bool Is_Responding() override { return true; }
    bool Is_Input_Disabled() override { return false; }
    bool Any_Button_Pressed() override { return false; }
    void Set_Input_Disabled(bool) override {}
    void Block_Input(float) override {}
    void Set_Dead_Zone(float, JQZ_ORVO::s32) override {}
};

/// Which pad value each game action reads.
struct Control_Mapping_Table {
    /// Number of actions in use.
    JQZ_ORVO::u32 action_count;
    /// Pad value index per action; 20 or more means unbound.
    JQZ_ORVO::u32 index[128];
    /// One byte per action (written 0).
    JQZ_ORVO::u8 flags[128];
};

static_assert(sizeof(Control_Mapping_Table) == 4 + 128 * 4 + 128, "mapping table layout");

/// Pad value index of an unbound action.
constexpr JQZ_ORVO::u32 Unbound_Action = Controller_Value_Count;

/// Reads game actions from a device controller through a mapping table.
class Mapped_Controller : public Game_Controller {
public:
    Mapped_Controller(Game_Controller* device, const Control_Mapping_Table& table);

    bool Was_Pressed(JQZ_ORVO::u32 action) override;
    bool Was_Released(JQZ_ORVO::u32 action) override;
    bool Is_Down(JQZ_ORVO::u32 action) override;
    float Get_Value(JQZ_ORVO::u32 action) override;
    void Set_Motor(JQZ_ORVO::s32 motor, float strength) override { m_device->Set_Motor(motor, strength); }
    bool Is_Connected() override { return m_device->Is_Connected(); }
    bool Is_Responding() override { return m_device->Is_Responding(); }
    bool Is_Input_Disabled() override { return m_device->Is_Input_Disabled(); }
    bool Any_Button_Pressed() override { return m_device->Any_Button_Pressed(); }
    void Set_Input_Disabled(bool disabled) override { m_device->Set_Input_Disabled(disabled); }
    void Block_Input(float seconds) override { m_device->Block_Input(seconds); }
    void Set_Dead_Zone(float size, JQZ_ORVO::s32 mode) override { m_device->Set_Dead_Zone(size, mode); }
    void Get_State(Controller_State* out) override { m_device->Get_State(out); }

    /// The device controller.
    Game_Controller* Get_Device() const { return m_device.Get(); }

private:
    /// The device's value index for action (Unbound_Action when none).
    JQZ_ORVO::u32 Device_Index(JQZ_ORVO::u32 action) const;

    JQZ_ORVO::Ref_Ptr<Game_Controller> m_device;
    Control_Mapping_Table m_table;
};

/// Number of physical pads.
constexpr JQZ_ORVO::s32 Pad_Count = 4;

/// Creates the four pads, loads the keyboard bindings, opens the attached SDL pads and looks up
/// the pad library's rumble call.
void Init_Controllers();
/// Releases the pads.
void Release_Controllers();
/// Once per logic update: polls the platform's pads, then updates pads 0 to 3.
void Update_Controllers(float seconds);
/// Pad n (0 to 3), null outside that range or before Init_Controllers.
Game_Controller* Get_Pad_Controller(JQZ_ORVO::s32 n);

/// A new Null_Controller.
void Create_Null_Controller(JQZ_ORVO::Ref_Ptr<Game_Controller>& out);
/// A new Buffered_Controller (both states zero).
void Create_Buffered_Controller(JQZ_ORVO::Ref_Ptr<Game_Controller>& out);
/// A new Mapped_Controller over device with a copy of table.
void Create_Mapped_Controller(JQZ_ORVO::Ref_Ptr<Game_Controller>& out, Game_Controller* device,
                              const Control_Mapping_Table& table);
/// A new Mapped_Controller over pad n.
void Create_Player_Mapped_Controller(JQZ_ORVO::Ref_Ptr<Game_Controller>& out, JQZ_ORVO::s32 pad,
                                     const Control_Mapping_Table& table);

/// Drives motor (0 or 1) of pad at strength 0 to 1; sends nothing when the level is unchanged.
void Set_Pad_Rumble(JQZ_ORVO::s32 pad, JQZ_ORVO::s32 motor, float strength);
/// The level last stored for (pad, motor).
float Get_Pad_Rumble(JQZ_ORVO::s32 pad, JQZ_ORVO::s32 motor);

/// The dead zone on one stick of size (see Pad_Controller).
void Apply_Dead_Zone(float& x, float& y, float size);

/// True while the keyboard is the device pad 0's player touched last (prompts then name keys).
bool Is_Keyboard_In_Use();
/// Sets what Is_Keyboard_In_Use answers until the next poll that sees a device touched.
void Set_Keyboard_In_Use(bool in_use);
/// The answer after one poll: a touched pad wins over held keys; with neither, the answer stays.
bool Next_Keyboard_In_Use(bool keyboard_before, bool pad_touched, bool key_held);
/// Where a key is named: menus name Return for A and Escape for B, play names the bound keys.
enum class Key_Use { Menu, Play };
/// SDL scancode of the key that gives pad 0's value (0 to 19) as polling reads the keyboard:
/// for menus the fixed key (Return for A, Escape for B and start) before the first key of the
/// value's binding, for play the other way round; 0 for none.
JQZ_ORVO::s32 Get_Pad_Value_Key(JQZ_ORVO::u32 value, Key_Use use = Key_Use::Menu);
/// A short display name of scancode ("Enter", "Esc", "Space", "J"), "" for 0.
const char* Get_Key_Display_Name(JQZ_ORVO::s32 scancode);

/// Number of keyboard bindings.
constexpr JQZ_ORVO::s32 Keyboard_Binding_Count = 13;
/// Name of binding i in "KeyboardMap.ini".
const char* Get_Keyboard_Binding_Name(JQZ_ORVO::s32 binding);
/// SDL scancode of key 0 or 1 of binding i (0 = none).
JQZ_ORVO::s32 Get_Keyboard_Binding_Key(JQZ_ORVO::s32 binding, JQZ_ORVO::s32 key);
/// Reads "KeyboardMap.ini" (working folder, else preference folder); bindings the file does not
/// give well keep their defaults and the file is written anew.
void Load_Keyboard_Map();
/// Writes "KeyboardMap.ini" into the preference folder.
void Save_Keyboard_Map();
