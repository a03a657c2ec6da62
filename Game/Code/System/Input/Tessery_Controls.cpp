// Players' controllers over the default action tables, and timed rumble effects.
#include "System/Input/Tessery_Controls.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "System/Command_Line_Options.h"

#include <algorithm>
#include <cfloat>

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Turns two tables from action to pad value into eight controllers, and drives the rumble motors
// from lists of timed effects. Preset_Table supplies the default lookups and the mapping tables
// from which Init_Player_Controls fills the slots that Get_Player_Controls reads. Trigger_Rumble
// only adds an effect to one motor's list; Update advances the effects through
// Rumble_Effect::Advance and sends each motor their sum, so a new rumble starts at the next
// Update. Stop_All_Rumble sends its zeros at once.
constexpr u32 Preset_0[Game_Action_Count] = {
    10, 12, 9,  19, 13, 11, 8,  18, 12, 2,  3,  0,  1,  14, 15, 16, 17, 10, 10, 11, 4,  4,  10, 11, 5,
    8,  9,  12, 8,  9,  12, 0,  1,  2,  3,  14, 15, 13, 8,  12, 7,  6,  10, 13, 12, 12, 13, 12, 12, 9,
    11, 12, 10, 12, 18, 19, 1,  0,  3,  2,  13, 11, 10, 9,  8,  7,  7,  16, 17, 19, 18, 8,  6,  7,  7,
};

// Preset 1 is preset 0 with three actions changed: actions 2, 4 and 6 hold 9, 13 and 8 in Preset_0
// and are overwritten after the copy.
struct Preset_Tables {
    u32 tables[2][Game_Action_Count];

    Preset_Tables()
    {
        std::copy(std::begin(Preset_0), std::end(Preset_0), tables[0]);
        std::copy(std::begin(Preset_0), std::end(Preset_0), tables[1]);
        tables[1][2] = Pad_Y;
        tables[1][4] = Pad_Left_Shoulder;
        tables[1][6] = Pad_Right_Shoulder;
    }
};

const u32* Preset_Table(s32 preset)
{
    // Built on the first call and kept until the program ends, so pointers into it that callers
    // hold stay valid.
    static const Preset_Tables presets;
    return presets.tables[preset != 0 ? 1 : 0];
}

// The slot is preset * 4 + player: preset 1, player 2 is slot 6.
Ref_Ptr<Game_Controller> g_player_controls[8];

} // namespace

void Make_Default_Control_Mapping(Control_Mapping_Table* out, s32 preset)
{
    const u32* table = Preset_Table(preset);
    out->action_count = Game_Action_Count;
    for (u32 a = 0; a < 128; ++a) {
        out->index[a] = a < Game_Action_Count ? table[a] : Unbound_Action;
        out->flags[a] = 0;
    }
}

Default_Control_Table Get_Default_Control_Table(s32 preset)
{
    const u32* table = Preset_Table(preset);
    return {table, table + Game_Action_Count};
}

u32 Get_Default_Control_Button(s32 preset, u32 action)
{
    return action < Game_Action_Count ? Preset_Table(preset)[action] : Unbound_Action;
}

s32 Find_Default_Control_Action(s32 preset, u32 pad_value)
{
    const u32* table = Preset_Table(preset);
    // Several actions share a pad value and the lowest wins: in preset 0 value 12 is at actions 1
    // and 8, among others, and gives 1.
    for (u32 a = 0; a < Game_Action_Count; ++a)
        if (table[a] == pad_value)
            return s32(a);
    return -1;
}

const Control_Name* Get_Control_Names()
{
    static const struct Names {
        Control_Name rows[Control_Name_Count] = {
            {0, 448, "CONTROL_JUMP", 0},       {1, 442, "CONTROL_ATTACK", 0},
            {24, 444, "CONTROL_BOOK", 0},      {20, 452, "CONTROL_PAUSE", 0},
            {2, 455, "CONTROL_SWAP_FLOW", 0},  {3, 446, "CONTROL_COOP_HEAL", 0},
            {5, 443, "CONTROL_BEAM", 0},       {4, 453, "CONTROL_PUNCH", 0},
            {6, 454, "CONTROL_SHIELD", 0},     {7, 445, "CONTROL_CHARGE", 0},
            {13, 451, "CONTROL_MOVE", 0},      {9, 451, "CONTROL_MOVE", 0},
            {11, -1, "CONTROL_UP", 0},         {12, -1, "CONTROL_DOWN", 0},
        };
        Names()
        {
            // The ids are worked out once, on the first call. Both "CONTROL_MOVE" rows, actions 13
            // and 9, get the same id.
            for (Control_Name& row : rows)
                row.id = JQZ_Core_Dec_2005::Generate_MiniMD5(row.name);
        }
    } names;
    return names.rows;
}

void Init_Player_Controls()
{
    for (s32 player = 0; player < Pad_Count; ++player) {
        for (s32 preset = 0; preset < 2; ++preset) {
            Control_Mapping_Table table;
            Make_Default_Control_Mapping(&table, preset);
            Create_Player_Mapped_Controller(g_player_controls[preset * 4 + player], player, table);
        }
    }
}

void Release_Player_Controls()
{
    for (Ref_Ptr<Game_Controller>& controller : g_player_controls)
        controller.Reset();
}

Game_Controller* Get_Player_Controls(s32 preset, s32 player)
{
    // Without the player check, preset 0 with player 4 would reach slot 4, which is preset 1 of
    // player 0.
    if (preset < 0 || preset > 1 || player < 0 || player >= Pad_Count)
        return nullptr;
    return g_player_controls[preset * 4 + player].Get();
}

bool Is_Any_Controller_Connected()
{
    for (s32 player = 0; player < Pad_Count; ++player)
        for (s32 preset = 0; preset < 2; ++preset)
            if (Game_Controller* controller = Get_Player_Controls(preset, player))
                if (controller->Is_Connected())
                    return true;
    return false;
}

void Rumble_Effect::Init()
{
    start_level = end_level = peak_level = 0.0f;
    current_level = FLT_MAX;
    sustain_time = attack_time = release_time = 0.0f;
    phase = Finished;
    time_in_phase = 0.0f;
    active = 0;
}

// Works out the level for the phase it starts in, then moves on by at most one phase, carrying
// surplus time over. With a 0.5 s sustain and a 0.2 s release, a first step of 0.6 s gives the
// peak and leaves 0.1 s in Release; a next step of 0.05 s makes that 0.15 s, a quarter of the peak
// when end_level is 0.
bool Rumble_Effect::Advance(float seconds)
{
    time_in_phase += seconds;
    switch (phase) {
    case Attack:
        // A zero attack time goes straight to the peak and avoids dividing by zero; the clamp
        // stops a long step from passing the peak.
        current_level = attack_time > 0.0f
                            ? start_level + (peak_level - start_level) *
                                                std::min(std::max(time_in_phase, 0.0f), attack_time) / attack_time
                            : peak_level;
        if (time_in_phase >= attack_time) {
            time_in_phase -= attack_time;
            phase = sustain_time > 0.0f ? Sustain : release_time > 0.0f ? Release : Finished;
        }
        break;
    case Sustain:
        if (time_in_phase >= sustain_time) {
            time_in_phase -= sustain_time;
            phase = release_time > 0.0f ? Release : Finished;
        }
        // Set even on the step that ends the phase, so an effect with zero sustain still gives its
        // peak for one Update.
        current_level = peak_level;
        break;
    case Release:
        current_level = release_time > 0.0f
                            ? peak_level + (end_level - peak_level) *
                                               std::min(std::max(time_in_phase, 0.0f), release_time) / release_time
                            : end_level;
        if (time_in_phase >= release_time) {
            time_in_phase = 0.0f;
            phase = Finished;
        }
        break;
    default:
        phase = Finished;
        break;
    }
    return phase != Finished;
}

Tessery_Controls::Tessery_Controls(s32 pad) : m_pad(pad)
{
    for (Rumble_List& list : m_lists)
        list.count = 0;
}

Tessery_Controls::~Tessery_Controls()
{
    Stop_All_Rumble();
}

void Tessery_Controls::Stop_All_Rumble()
{
    // Covers every pad, not just m_pad. The lists are emptied too, or the next Update could start
    // the motors again.
    for (s32 pad = 0; pad < Pad_Count; ++pad) {
        Set_Pad_Rumble(pad, 0, 0.0f);
        Set_Pad_Rumble(pad, 1, 0.0f);
    }
    for (Rumble_List& list : m_lists)
        list.count = 0;
}

void Tessery_Controls::Trigger_Rumble_Both(float strength, float seconds)
{
    Trigger_Rumble(0, strength, seconds);
    Trigger_Rumble(1, strength, seconds);
}

void Tessery_Controls::Trigger_Rumble(s32 motor, float strength, float seconds)
{
    if (Get_No_Rumble_Option())
        return;
    if (motor < 0 || motor > 1 || m_pad < 0 || m_pad >= Pad_Count)
        return;
    Rumble_List& list = m_lists[m_pad * 2 + motor];
    if (list.count >= Max_Effects) {
        JQZ_LOG_WARNING("Attempted to trigger too many rumbles");
        return;
    }
    Rumble_Effect& effect = list.effects[list.count++];
    effect.Init();
    effect.start_level = effect.peak_level = strength;
    effect.end_level = 0.0f;
    effect.attack_time = 0.0f;
    effect.sustain_time = seconds;
    effect.release_time = 0.2f;
    // Starts past the attack, so the first Update already gives full strength; the fade over
    // release_time follows.
    effect.phase = Rumble_Effect::Sustain;
    effect.time_in_phase = 0.0f;
    effect.active = 1;
}

void Tessery_Controls::Update(float seconds)
{
    if (Get_No_Rumble_Option())
        return;
    for (s32 pad = 0; pad < Pad_Count; ++pad) {
        for (s32 motor = 0; motor < 2; ++motor) {
            Rumble_List& list = m_lists[pad * 2 + motor];
            // While paused or disabled the effects are not advanced and 0 is sent, so they later
            // go on from where they stood.
            float output = 0.0f;
            if (!m_paused && m_enabled) {
                for (u32 i = 0; i < list.count;) {
                    if (list.effects[i].Advance(seconds)) {
                        output += list.effects[i].current_level;
                        ++i;
                    } else {
                        // The last effect takes this place and is advanced in this same update.
                        list.effects[i] = list.effects[--list.count];
                    }
                }
            }
            // Overlapping effects add up: levels 0.7 and 0.6 make 1.3, sent as 1.
            Set_Pad_Rumble(pad, motor, std::clamp(output, 0.0f, 1.0f));
        }
    }
}

u32 Tessery_Controls::Get_Effect_Count(s32 pad, s32 motor) const
{
    if (pad < 0 || pad >= Pad_Count || motor < 0 || motor > 1)
        return 0;
    return m_lists[pad * 2 + motor].count;
}

void Create_Tessery_Controls(JQZ_ORVO::Owner_Ptr<Tessery_Controls>& out, s32 pad)
{
    out.Reset(new Tessery_Controls(pad));
}
