// Each player's controllers in game actions (two presets over the player's pad), the default
// action tables, and the game's rumble object with its timed effects.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "System/Input/Controller.h"
#include "System/Game_Context.h"

/// Number of game actions in the default tables.
constexpr JQZ_ORVO::u32 Game_Action_Count = 75;

/// Builds a mapping table from preset 0 (preset == 0) or preset 1 (otherwise).
void Make_Default_Control_Mapping(Control_Mapping_Table* out, JQZ_ORVO::s32 preset);

/// The 75 pad values of a preset, {begin, end}.
struct Default_Control_Table {
    const JQZ_ORVO::u32* begin;
    const JQZ_ORVO::u32* end;
};
/// The preset's default table.
Default_Control_Table Get_Default_Control_Table(JQZ_ORVO::s32 preset);
/// The preset's pad value for action (Unbound_Action outside the table).
JQZ_ORVO::u32 Get_Default_Control_Button(JQZ_ORVO::s32 preset, JQZ_ORVO::u32 action);
/// The first action whose default is pad value, or -1.
JQZ_ORVO::s32 Find_Default_Control_Action(JQZ_ORVO::s32 preset, JQZ_ORVO::u32 pad_value);

/// A named action that the button prompts show.
struct Control_Name {
    /// Action number.
    JQZ_ORVO::s32 action;
    /// What the button-label code returns for it, -1 for none.
    JQZ_ORVO::s32 label_value;
    /// "CONTROL_..." name.
    const char* name;
    /// minimd5 id of the name.
    JQZ_ORVO::u32 id;
};
/// Number of rows of the control-name table.
constexpr JQZ_ORVO::u32 Control_Name_Count = 14;
/// The control-name table (Control_Name_Count rows).
const Control_Name* Get_Control_Names();

/// Creates every player's preset-0 and preset-1 controller over the player's pad.
void Init_Player_Controls();
/// Releases the players' controllers.
void Release_Player_Controls();
/// The controller of player (0 to 3) for preset (0 or 1); null outside those ranges.
Game_Controller* Get_Player_Controls(JQZ_ORVO::s32 preset, JQZ_ORVO::s32 player);
/// True when some player's controller of either preset is connected.
bool Is_Any_Controller_Connected();

/// A timed rumble: attack, sustain and release between levels. Other subsystems embed it.
struct Rumble_Effect {
    float start_level;
    float end_level;
    float peak_level;
    float current_level;
    float sustain_time;
    float attack_time;
    float release_time;
    JQZ_ORVO::s32 phase;
    float time_in_phase;
    JQZ_ORVO::u8 active;

    /// Phases.
    enum : JQZ_ORVO::s32 { Finished = 0, Attack = 1, Sustain = 2, Release = 3 };

    /// Zero levels and times, current level FLT_MAX, finished, inactive.
    void Init();
    /// Advances by seconds; returns false once finished. current_level holds the level.
    bool Advance(float seconds);
};

static_assert(sizeof(Rumble_Effect) == 40, "embedded rumble effect layout");

/// The game's controls object's interface.
class Game_Controls {
public:
    /// Stops all rumble first.
    virtual ~Game_Controls() = default;
    /// Both motors of all pads to 0; all effects dropped.
    virtual void Stop_All_Rumble() = 0;
    /// Switches rumble on or off (off: motors 0, effects frozen).
    virtual void Set_Rumble_Enabled(bool enabled) = 0;
    /// True while rumble is on.
    virtual bool Is_Rumble_Enabled() = 0;
    /// True while rumble is paused.
    virtual bool Is_Rumble_Paused() = 0;
    /// Freezes the effects and sends 0 to the motors.
    virtual void Pause_Rumble() = 0;
    /// Lets the effects run on where they stood.
    virtual void Resume_Rumble() = 0;
    /// Trigger_Rumble on motor 0, then motor 1.
    virtual void Trigger_Rumble_Both(float strength, float seconds) = 0;
    /// Holds strength on motor for seconds, then fades to 0 over 0.2 s.
    virtual void Trigger_Rumble(JQZ_ORVO::s32 motor, float strength, float seconds) = 0;
    /// Advances every effect and sends each motor its summed level.
    virtual void Update(float seconds) = 0;
};

/// The controls object: one per game, published in the game context current at its construction.
class Tessery_Controls : public Game_Controls {
public:
    /// The current game context's controls (null when none exists).
    static Tessery_Controls* Instance() { return Current_Game_Context().m_controls; }

    /// Effects one motor can hold.
    static constexpr JQZ_ORVO::u32 Max_Effects = 4;

    explicit Tessery_Controls(JQZ_ORVO::s32 pad);
    ~Tessery_Controls() override;

    void Stop_All_Rumble() override;
    void Set_Rumble_Enabled(bool enabled) override { m_enabled = enabled; }
    bool Is_Rumble_Enabled() override { return m_enabled; }
    bool Is_Rumble_Paused() override { return m_paused; }
    void Pause_Rumble() override { m_paused = true; }
    void Resume_Rumble() override { m_paused = false; }
    void Trigger_Rumble_Both(float strength, float seconds) override;
    void Trigger_Rumble(JQZ_ORVO::s32 motor, float strength, float seconds) override;
    void Update(float seconds) override;

    /// Effects on (pad, motor) now.
    JQZ_ORVO::u32 Get_Effect_Count(JQZ_ORVO::s32 pad, JQZ_ORVO::s32 motor) const;

private:
    struct Rumble_List {
        Rumble_Effect effects[Max_Effects];
        JQZ_ORVO::u32 count;
    };

    Rumble_List m_lists[Pad_Count * 2];
    bool m_paused = false;
    bool m_enabled = true;
    JQZ_ORVO::s32 m_pad;

private:
    // Registers in the game context current at construction; leaves it as it goes.
    Game_Context_Entry<Tessery_Controls> m_context_entry{&Game_Context::m_controls, this};
};

/// Makes the controls object for pad (the runner gives 0).
void Create_Tessery_Controls(JQZ_ORVO::Owner_Ptr<Tessery_Controls>& out, JQZ_ORVO::s32 pad);
