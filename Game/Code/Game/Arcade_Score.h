// Arcade_Score: the players' scores and multipliers and the clock measured against a time limit,
// and what of them is shown; the HUD draws it (Arcade_Score_Drawing).
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Core/Level_Sinks.h"
#include "K_Olva/Vec2.h"

#include <string>

class Game_Manager;

/// The arcade and challenge score: the time left, each player's rolling score, multiplier and
/// multiplier bar, and the floating popups, as values and as the texts, colours and sizes shown.
class Arcade_Score : public Score_Sink {
public:
    static constexpr int Max_Popups = 16;
    /// The longest texts shown, with their ends: the time, scores and multipliers, and a popup.
    static constexpr JQZ_ORVO::u32 Text_Chars = 64, Popup_Chars = 16;
    /// How much of a roll to its new value a score makes each second: a roll takes 0.8 s.
    static constexpr float Roll_Rate = 1.25f;

    /// A floating score text where points were earned.
    struct Popup {
        bool active = false;
        float age = 0.0f;
        float x = 0.0f, y = 0.0f;
        JQZ_ORVO::s64 points = 0;
        float direction = 1.0f;
        JQZ_ORVO::s32 kind = 0;
    };

    /// What one text shows after an update.
    struct Shown_Text {
        bool visible = false;
        std::string text;
        float colour[4] = {};
        float scale = 1.0f;     ///< of the layout box (the popups: the glyphs' size)
        JQZ_ORVO::Vec2 position = {}; ///< the popups' place on the screen
    };
    /// What one multiplier bar shows after an update.
    struct Shown_Bar {
        float alpha = 0.0f;
        float fill = 1.0f;
        float scale = 1.0f;
    };

    /// game: the running game that owns the score (its mode and its level's projection); none in
    /// tests of the score alone.
    explicit Arcade_Score(JQZ_ORVO::u32 players, const Game_Manager* game = nullptr);
    ~Arcade_Score() override;
    Arcade_Score(const Arcade_Score&) = delete;
    Arcade_Score& operator=(const Arcade_Score&) = delete;
    /// Once per gameplay frame; hidden while a cutscene runs (the clock then stands, the texts
    /// other than the popups are hidden).
    virtual void Update(float dt, bool cutscene_active);
    void Set_Clock(float seconds) { m_clock = seconds; }
    float Get_Clock() const { return m_clock; }
    /// The chapter's or the co-op room's limit (seconds).
    virtual float Get_Time_Limit() const { return m_time_limit; }
    void Set_Time_Limit(float seconds) { m_time_limit = seconds; }
    float Get_Time_Left() const { return Get_Time_Limit() - m_clock; }
    bool Is_Time_Up() const { return m_clock > Get_Time_Limit(); }
    JQZ_ORVO::s64 Get_Score(JQZ_ORVO::u32 player) const override { return player < 2 ? m_score[player] : 0; }
    JQZ_ORVO::u32 Get_Multiplier(JQZ_ORVO::u32 player) const override { return player < 2 ? m_multiplier[player] : 1; }
    void Reset();
    /// Adds points (times the player's multiplier when asked) to the player's score; penalties
    /// may take the score below 0 (it stops at the 64-bit range). The popup's style, position and direction are for the floating text.
    /// Outside arcade and challenge games the score, the multipliers and the bars stay as they are.
    void Add_Score(JQZ_ORVO::u32 player, JQZ_ORVO::s32 points, JQZ_ORVO::s32 popup_style, float x, float y,
                   float direction, bool apply_multiplier, bool show_popup) override;
    JQZ_ORVO::u32 Get_Player_Count() const { return m_players; }
    /// Reasons 0 to 4 add 1, 5 subtracts 1, 6 subtracts 10; the multiplier stays within 1 to 10.
    void Change_Multiplier(JQZ_ORVO::u32 player, JQZ_ORVO::u32 reason) override;
    /// The bar towards the next multiplier, clamped to [0, 1].
    void Set_Multiplier_Bar(JQZ_ORVO::u32 player, float value) override;
    float Get_Multiplier_Bar(JQZ_ORVO::u32 player) const { return player < 2 ? m_multiplier_bar[player] : 0.0f; }
    /// The score as shown: it rolls to the score over 0.8 s (Roll_Rate) after every change.
    JQZ_ORVO::s64 Get_Displayed_Score(JQZ_ORVO::u32 player) const { return player < 2 ? m_displayed[player] : 0; }
    /// 1 when the multiplier has just risen, decaying by 2 % per update.
    float Get_Pulse(JQZ_ORVO::u32 player) const { return player < 2 ? m_pulse[player] : 0.0f; }
    /// The multiplier bar shows while the pulse is above 0.2, or the multiplier below 10.
    bool Is_Bar_Shown(JQZ_ORVO::u32 player) const
    {
        return player < 2 && (m_pulse[player] > 0.2f || m_multiplier[player] < 10);
    }
    const Popup& Get_Popup(int i) const { return m_popups[i]; }
    /// The seconds a popup of kind with points lives: kinds 0 to 2 and below 10000 points 1 s,
    /// below 50000 1.5 s, else 4 s.
    static float Popup_Lifetime(JQZ_ORVO::s32 kind, JQZ_ORVO::s64 points);
    /// Whole seconds left as the clock shows them.
    int Get_Seconds_Left() const;

    const Shown_Text& Get_Time_Text() const { return m_time_text; }
    const Shown_Text& Get_Score_Text(JQZ_ORVO::u32 player) const { return m_score_text[player < 2 ? player : 0]; }
    const Shown_Text& Get_Multiplier_Text(JQZ_ORVO::u32 player) const
    {
        return m_multiplier_text[player < 2 ? player : 0];
    }
    const Shown_Bar& Get_Bar(JQZ_ORVO::u32 player) const { return m_bar[player < 2 ? player : 0]; }
    const Shown_Text& Get_Popup_Text(int i) const { return m_popup_text[i]; }

protected:
    /// True while the game is an arcade or a challenge game: only then is the score drawn.
    virtual bool Is_Score_Game() const;
    /// The screen position (menu units) of a world point in the gameplay view.
    virtual JQZ_ORVO::Vec2 Project(float x, float y) const;
    /// The index of the player this machine plays (the multiplier's sounds are his alone).
    virtual JQZ_ORVO::u32 Local_Player() const;
    /// Plays a game sound event.
    virtual void Play_Sound(JQZ_ORVO::s32 event);

private:
    void Show(float dt, bool hidden);
    void Show_Popup(Popup& popup, int i);
    void Hide_All();

    JQZ_ORVO::u32 m_players;
    const Game_Manager* m_game;
    float m_clock = 0.0f;
    float m_time_limit = 0.0f;
    JQZ_ORVO::s64 m_score[2] = {};
    JQZ_ORVO::s64 m_roll_start[2] = {};
    JQZ_ORVO::s64 m_displayed[2] = {};
    float m_roll_time[2] = {9999.0f, 9999.0f};
    float m_pulse[2] = {};
    int m_previous_seconds = 0;
    Popup m_popups[Max_Popups];
    JQZ_ORVO::u32 m_multiplier[2] = {1, 1};
    float m_multiplier_bar[2] = {};
    float m_glow_phase[2] = {};
    Shown_Text m_time_text;
    Shown_Text m_score_text[2];
    Shown_Text m_multiplier_text[2];
    Shown_Bar m_bar[2];
    Shown_Text m_popup_text[Max_Popups];
};
