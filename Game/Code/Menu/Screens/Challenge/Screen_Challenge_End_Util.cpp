// The end screen's score panels.
#include "Menu/Screens/Challenge/Screen_Challenge_End_Util.h"

#include "Core/Log.h"
#include "Localization/Tag_DB.h"
#include "Menu/Menu_GUI.h"
#include "Menu/Menu_Screen.h"
#include "Menu/Screens/Screen_Texts.h"
#include "System/Localization/Localization_Ids.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace JQZ_ORVO;

namespace {

// Plays the result of a challenge as a timed sequence and draws it. Step moves m_state from the
// intro through alternating counts and pauses to finished, while Draw only reads that state and
// fills the named text boxes of the page. The panels hold no state of their own: each scales a
// figure from the shared summary by the progress it is given and returns the value it drew, which
// Draw adds up to the final score.
constexpr s32 Panel_View = 8;
constexpr float Intro_Sound_Time = 0.1f;
constexpr float Intro_Time = 2.0f;
constexpr float Count_Time = 0.7f;
constexpr float Tick_Time = 0.1f;
constexpr float Pause_Time = 0.5f;

// The classes below have members named Draw that hide this function, so they must call it as
// ::Draw.
void Draw(const Menu_GUI& gui, const char* box, const char* text, const Text_Color& colour = Text_Color::Default)
{
    gui.Draw_Text(box, text, colour, false, nullptr, 0.0f, Panel_View, -1, 1.0f);
}

void Draw_Score(const Menu_GUI& gui, const char* box, s64 value)
{
    char text[32];
    Draw(gui, box, Format_Score_Number(text, sizeof(text), value, false));
}

} // namespace

// At progress 0.5 a value of 135000 gives 67500. A float holds whole numbers exactly only up to
// 2^24, so 16777217 comes out as 16777216 even at progress 1.
s64 Scale_Score(s64 value, float progress)
{
    const float scaled = float(value) * progress;
    // A float at or past 2^63 has no 64-bit integer.
    constexpr float Limit = 9223372036854775808.0f;
    if (scaled >= Limit)
        return INT64_MAX;
    if (scaled <= -Limit)
        return INT64_MIN;
    return s64(scaled);
}

const char* Format_Challenge_Time(char* buffer, std::size_t size, s32 seconds)
{
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const s64 magnitude = std::llabs(s64(seconds));
    // The sign is written separately since the minutes alone can lose it: -45 has 0 minutes and
    // must read "-0:45", and -75 reads "-1:15".
    std::snprintf(buffer, size, "%s%01d:%02d", seconds < 0 ? "-" : "", int(magnitude / 60), int(magnitude % 60));
    return buffer;
}

s64 Level_Score_Panel::Draw(const Menu_GUI& gui, const Challenge_Score_Summary& summary, float progress) const
{
    ::Draw(gui, "LevelScoreLabel", Menu_Text("menu_challenge_level_score"));
    if (summary.result.m_player_count > 1) {
        Draw_Score(gui, "LevelScorePlr1", Scale_Score(s64(summary.result.m_score[0]), progress));
        Draw_Score(gui, "LevelScorePlr2", Scale_Score(s64(summary.result.m_score[1]), progress));
        char name[64];
        for (int i = 0; i < 2; ++i) {
            // The names came in a record: never read past its field.
            std::snprintf(name, sizeof(name), "%.63s", summary.result.m_name[i]);
            ::Draw(gui, i == 0 ? "Plr1Name" : "Plr2Name", name);
        }
    }
    // Scaled from the summed score, not added from the two player lines, which are truncated one
    // by one. Halfway through, scores of 5 and 7 show 2 and 3 while a sum of 12 shows 6.
    const s64 value = Scale_Score(summary.level_score, progress);
    Draw_Score(gui, "LevelScoreValue", value);
    return value;
}

s64 Time_Bonus_Panel::Draw(const Menu_GUI& gui, const Challenge_Score_Summary& summary, float progress) const
{
    ::Draw(gui, "TimeBonusLabel", Menu_Text("menu_challenge_time_bonus"));
    // Not clamped: over time this line is negative while the bonus below is 0.
    Draw_Score(gui, "TimeBonusTime", summary.remaining_seconds);
    char text[32];
    std::snprintf(text, sizeof(text), "x%d", int(summary.multiplier));
    ::Draw(gui, "TimeBonusIngameMultiplier", text);
    // The same 1000 is a factor in Make_Challenge_Score_Summary; change both together.
    std::snprintf(text, sizeof(text), "x%d", 1000);
    ::Draw(gui, "TimeBonusMultiplier", text);
    const s64 value = Scale_Score(summary.time_bonus, progress);
    Draw_Score(gui, "TimeBonusValue", value);
    return value;
}

// The order of the Add_Panel calls is the order in which the panels count up. An m_result of 0 is
// a success.
Challenge_Result_Panels::Challenge_Result_Panels(const Challenge_Result& result, const Challenge_Score_Summary& summary)
    : m_result(result), m_summary(summary), m_success(result.m_result == 0)
{
    Add_Panel(std::make_unique<Level_Score_Panel>());
    Add_Panel(std::make_unique<Time_Bonus_Panel>());
}

Challenge_Result_Panels::~Challenge_Result_Panels() = default;

// Takes ownership either way: a panel that finds no room is destroyed on return.
bool Challenge_Result_Panels::Add_Panel(std::unique_ptr<Score_Panel> panel)
{
    if (m_count >= Max_Panels) {
        JQZ_LOG_ERROR("Challenge_Result_Panels: no more than %u panels", Max_Panels);
        return false;
    }
    m_panels[m_count++] = std::move(panel);
    return true;
}

void Challenge_Result_Panels::Set_Title(const char* title)
{
    std::snprintf(m_title, sizeof(m_title), "%s", title != nullptr ? title : "");
}

// Leaves m_progress alone, so a finished count stays at 1 through its pause. Finished puts
// m_current past the last panel, which makes Draw show them all in full, also after a skip or a
// failure.
void Challenge_Result_Panels::Enter_State(s32 state)
{
    m_state = state;
    m_state_timer = 0.0f;
    if (state == State_Finished)
        m_current = s32(m_count);
}

// Makes at most one change of state per call and drops the time left over, so a long frame delays
// the sequence and skips no panel.
void Challenge_Result_Panels::Step(float dt)
{
    m_state_timer += dt;
    switch (m_state) {
    case State_Intro:
        if (m_state_timer > Intro_Sound_Time && !m_intro_played) {
            m_intro_played = true;
            Play_Menu_Sound(m_success ? "fx_score_screen" : "fx_challenge_failed");
        }
        if (m_state_timer > Intro_Time)
            Enter_State(m_success ? State_Counting : State_Finished);
        break;
    case State_Counting:
        m_progress = std::clamp(m_state_timer / Count_Time, 0.0f, 1.0f);
        m_tick_timer += dt;
        if (m_tick_timer > Tick_Time) {
            // Restarts from zero, so a long frame gives one tick and not several.
            m_tick_timer = 0.0f;
            if (m_current < s32(m_count))
                Play_Menu_Sound("fx_score_count");
        }
        if (m_progress >= 1.0f)
            Enter_State(State_Pause);
        break;
    case State_Pause:
        // Reached after one more silent count with m_current equal to m_count. With two panels the
        // sequence takes about 2.0 + 0.7 + 0.5 + 0.7 + 0.5 + 0.7 = 5.1 seconds.
        if (m_current >= s32(m_count)) {
            Enter_State(State_Finished);
        } else if (m_state_timer > Pause_Time) {
            ++m_current;
            // Without this the next panel would show its full value until the following Step.
            m_progress = 0.0f;
            Enter_State(State_Counting);
        }
        break;
    default:
        break;
    }
}

s64 Challenge_Result_Panels::Draw(const Menu_GUI& gui) const
{
    ::Draw(gui, "Title", m_title, Text_Color::Gold);
    char text[256];
    ::Draw(gui, "YourTimeLabel", Menu_Text("menu_challenge_your_time"));
    ::Draw(gui, "YourTimeValue", Format_Challenge_Time(text, sizeof(text), m_summary.your_seconds));
    ::Draw(gui, "TargetTimeLabel", Menu_Text("menu_challenge_target_time"));
    ::Draw(gui, "TargetTimeValue", Format_Challenge_Time(text, sizeof(text), m_summary.target_seconds));
    ::Draw(gui, "TimeTotalLabel", Menu_Text("menu_challenge_time_total"));
    char number[32];
    std::snprintf(text, sizeof(text), "%s %s", Format_Score_Number(number, sizeof(number), m_summary.remaining_seconds, true),
                  Menu_Text("menu_challenge_time_seconds"));
    ::Draw(gui, "TimeTotalValue", text);

    s64 sum = 0;
    if (m_state != State_Intro)
        for (u32 i = 0; i < m_count && s32(i) <= m_current; ++i) {
            const s64 value = m_panels[i]->Draw(gui, m_summary, s32(i) == m_current ? m_progress : 1.0f);
            // The panels' values are scores; their sum stays within 64 bits.
            sum = value > 0 && sum > INT64_MAX - value ? INT64_MAX : sum + value;
        }
    // A negative level score can outweigh the bonus: -5000 and 2000 show 0, in line with
    // total_score.
    sum = std::max<s64>(sum, 0);
    Draw_Score(gui, "FinalScoreValue", sum);
    return sum;
}
