// Player_Anim_Record: what a character's code told its figure: the animation events raised in code
// this step and the last value of each animation input.
#pragma once

#include "Base/Types.h"

/// One per character. Both tables are bounded: past their end an error line, and the entry is not kept.
class Player_Anim_Record {
public:
    static constexpr JQZ_ORVO::u32 max_raised_events = 4;
    static constexpr JQZ_ORVO::u32 max_inputs = 24;

    /// index: the player index the error lines name.
    explicit Player_Anim_Record(JQZ_ORVO::u32 index) : m_index(index) {}

    /// Raises a one-step event; false (and an error line) when the step's table is full.
    bool Raise_Event(JQZ_ORVO::u32 event_id);
    bool Has_Raised_Event(JQZ_ORVO::u32 event_id) const;
    /// The step is over: its raised events go.
    void Clear_Raised_Events() { m_raised_event_cnt = 0; }

    void Set_Input(JQZ_ORVO::u32 input_id, JQZ_ORVO::u32 symbol_id);
    void Set_Input_Number(JQZ_ORVO::u32 input_id, float value);
    /// The last text value of an input (0 when never set).
    JQZ_ORVO::u32 Get_Input(JQZ_ORVO::u32 input_id) const;
    /// The last number value of an input (0 when never set).
    float Get_Input_Number(JQZ_ORVO::u32 input_id) const;

private:
    struct Input {
        JQZ_ORVO::u32 id;
        JQZ_ORVO::u32 symbol;
        float number;
    };
    const Input* Find_Input(JQZ_ORVO::u32 input_id) const;
    /// The input's entry, added when new; null when the table is full.
    Input* Find_Or_Add_Input(JQZ_ORVO::u32 input_id);

    JQZ_ORVO::u32 m_index;
    JQZ_ORVO::u32 m_raised_events[max_raised_events] = {};
    JQZ_ORVO::u32 m_raised_event_cnt = 0;
    Input m_inputs[max_inputs] = {};
    JQZ_ORVO::u32 m_input_cnt = 0;
};
