// Move sequences: a player over a synthetic level driven by the frames of an input-frame text,
// with animation events raised at chosen steps, and the states it went through.
#pragma once

#include "Player_Test_Support.h"

#include "Game/Entities/Player/Input_Frame_File.h"
#include "Game/Entities/Player/Player_Move_State.h"
#include "Game/Entities/Player/Player_States.h"

#include <string>
#include <vector>

namespace Moves_Test {

/// Answers the controller queries a player reads from one input frame.
class Frame_Controller : public Null_Controller {
public:
    bool Was_Pressed(JQZ_ORVO::u32 i) override
    {
        return (i == control_jump && m_frame.jump_pressed) || (i == control_attack && m_frame.attack_pressed);
    }
    bool Is_Down(JQZ_ORVO::u32 i) override { return i == control_jump && m_frame.jump_held; }
    float Get_Value(JQZ_ORVO::u32 i) override
    {
        return i == control_axis_x ? m_frame.input_x : (i == control_axis_y ? m_frame.input_y : 0.0f);
    }
    Player_Input_State m_frame = {};

private:
    static constexpr JQZ_ORVO::u32 control_jump = 0, control_attack = 1, control_axis_x = 13, control_axis_y = 14;
};

/// An animation event raised in code before a step (counted from 0).
struct Raised_Event {
    int step;
    JQZ_ORVO::u32 id;
};

class Moves_Fixture : public Player_Test::Player_Fixture {
protected:
    /// Steps player 0 through every frame of text; its first state and the state after each step are
    /// kept in m_trace.
    void Play(const char* text, const std::vector<Raised_Event>& events = {})
    {
        std::vector<Player_Input_State> frames;
        std::string error;
        ASSERT_TRUE(Parse_Input_Frames(text, frames, &error)) << error;
        Player_Actor& p = Player(0);
        if (m_trace.empty())
            m_trace.push_back(p.Get_Cur_State_Id()); // the state the player was made in
        for (std::size_t i = 0; i < frames.size(); ++i) {
            for (const Raised_Event& e : events)
                if (e.step == static_cast<int>(m_steps))
                    p.Raise_Anim_Event(e.id);
            m_controller.m_frame = frames[i];
            Run(1, &m_controller);
            After_Step();
            m_trace.push_back(p.Get_Cur_State_Id());
            ++m_steps;
        }
    }
    /// What the world does after each step besides the players (level objects, say).
    virtual void After_Step() {}
    /// The states of the trace, each run of one state folded into one entry.
    std::vector<JQZ_ORVO::u32> Visited() const
    {
        std::vector<JQZ_ORVO::u32> out;
        for (JQZ_ORVO::u32 s : m_trace)
            if (out.empty() || out.back() != s)
                out.push_back(s);
        return out;
    }
    static std::string Names_Of(const std::vector<JQZ_ORVO::u32>& states)
    {
        std::string out;
        for (JQZ_ORVO::u32 s : states)
            out += std::string(out.empty() ? "" : " ") + Player_States::Get_Name(s);
        return out;
    }
    /// The player's current "player_state" animation input.
    JQZ_ORVO::u32 Anim_State() { return Player(0).Get_Anim_Input(Anim_Names().player_state); }

    Frame_Controller m_controller;
    // A fresh fixture for the next case of a table, its trace and step count from the start.
    void Restart()
    {
        TearDown();
        SetUp();
        m_trace.clear();
        m_steps = 0;
    }

    std::vector<JQZ_ORVO::u32> m_trace;
    JQZ_ORVO::u32 m_steps = 0;
};

} // namespace Moves_Test
