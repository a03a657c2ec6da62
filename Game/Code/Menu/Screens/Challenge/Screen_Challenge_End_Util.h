// The end screen's score panels: the level score and the time bonus counting up one after the
// other, with their sounds, and the fixed lines around them.
#pragma once

#include "Base/Types.h"
#include "Menu/Screens/Challenge/Screen_Challenge_Score.h"

#include <cstddef>
#include <memory>

class Menu_GUI;

/// One counted line of the result: draws itself at progress (0 to 1) and returns the value shown.
class Score_Panel {
public:
    virtual ~Score_Panel() = default;
    virtual JQZ_ORVO::s64 Draw(const Menu_GUI& gui, const Challenge_Score_Summary& summary, float progress) const = 0;
};

/// The level score, per player when two play.
class Level_Score_Panel final : public Score_Panel {
public:
    JQZ_ORVO::s64 Draw(const Menu_GUI& gui, const Challenge_Score_Summary& summary, float progress) const override;
};

/// The remaining seconds times the multiplier times 1000.
class Time_Bonus_Panel final : public Score_Panel {
public:
    JQZ_ORVO::s64 Draw(const Menu_GUI& gui, const Challenge_Score_Summary& summary, float progress) const override;
};

/// value scaled by progress in single precision and truncated, as the counting panels show it.
JQZ_ORVO::s64 Scale_Score(JQZ_ORVO::s64 value, float progress);
/// seconds as "m:ss", "-" first when negative.
const char* Format_Challenge_Time(char* buffer, std::size_t size, JQZ_ORVO::s32 seconds);

/// The animated sequence: an intro, then each panel counts up for 0.7 s (a tick every 0.1 s) and
/// pauses 0.5 s; a failed challenge goes from the intro straight to finished.
class Challenge_Result_Panels {
public:
    static constexpr JQZ_ORVO::u32 Max_Panels = 8;
    enum State : JQZ_ORVO::s32 { State_Intro = 0, State_Counting = 1, State_Pause = 2, State_Finished = 3 };

    /// summary must outlive the panels.
    Challenge_Result_Panels(const Challenge_Result& result, const Challenge_Score_Summary& summary);
    ~Challenge_Result_Panels();
    Challenge_Result_Panels(const Challenge_Result_Panels&) = delete;
    Challenge_Result_Panels& operator=(const Challenge_Result_Panels&) = delete;

    void Set_Title(const char* title);
    const char* Get_Title() const { return m_title; }
    void Step(float dt);
    /// Jumps to the end of the sequence.
    void Finish() { Enter_State(State_Finished); }
    bool Is_Finished() const { return m_state == State_Finished; }
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::s32 Get_Current_Index() const { return m_current; }
    JQZ_ORVO::u32 Get_Panel_Count() const { return m_count; }
    /// Draws the page's lines and the panels reached; returns the final score shown (never negative).
    JQZ_ORVO::s64 Draw(const Menu_GUI& gui) const;

private:
    bool Add_Panel(std::unique_ptr<Score_Panel> panel);
    void Enter_State(JQZ_ORVO::s32 state);

    Challenge_Result m_result;
    const Challenge_Score_Summary& m_summary;
    std::unique_ptr<Score_Panel> m_panels[Max_Panels];
    JQZ_ORVO::u32 m_count = 0;
    bool m_success;
    bool m_intro_played = false;
    JQZ_ORVO::s32 m_current = 0;
    float m_tick_timer = 0.0f;
    float m_state_timer = 0.0f;
    float m_progress = 0.0f;
    JQZ_ORVO::s32 m_state = State_Intro;
    char m_title[256] = {};
};
