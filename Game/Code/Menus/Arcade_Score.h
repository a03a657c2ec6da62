// Arcade_Score: the players' scores and multipliers and the clock measured against a time limit.
#pragma once

#include "Base/Types.h"

class Arcade_Score {
public:
    explicit Arcade_Score(JQZ_ORVO::u32 players) : m_players(players) {}
    virtual ~Arcade_Score() = default;
    virtual void Update(float dt, bool cutscene_active);
    void Set_Clock(float seconds) { m_clock = seconds; }
    float Get_Clock() const { return m_clock; }
    /// The chapter's or the co-op room's limit (seconds).
    virtual float Get_Time_Limit() const { return m_time_limit; }
    void Set_Time_Limit(float seconds) { m_time_limit = seconds; }
    float Get_Time_Left() const { return Get_Time_Limit() - m_clock; }
    bool Is_Time_Up() const { return m_clock > Get_Time_Limit(); }
    JQZ_ORVO::u64 Get_Score(JQZ_ORVO::u32 player) const { return player < 2 ? m_score[player] : 0; }
    JQZ_ORVO::u32 Get_Multiplier(JQZ_ORVO::u32 player) const { return player < 2 ? m_multiplier[player] : 1; }
    void Reset();
    /// Adds points (times the player's multiplier when asked) to the player's score; the score
    /// never falls below 0. The popup's style, position and direction are for the floating text.
    virtual void Add_Score(JQZ_ORVO::u32 player, JQZ_ORVO::s32 points, JQZ_ORVO::s32 popup_style, float x, float y,
                           float direction, bool apply_multiplier, bool show_popup);
    JQZ_ORVO::u32 Get_Player_Count() const { return m_players; }
    /// Reasons 0 to 4 add 1, 5 subtracts 1, 6 subtracts 10; the multiplier stays within 1 to 10.
    virtual void Change_Multiplier(JQZ_ORVO::u32 player, JQZ_ORVO::u32 reason);
    /// The bar towards the next multiplier, clamped to [0, 1].
    virtual void Set_Multiplier_Bar(JQZ_ORVO::u32 player, float value);
    float Get_Multiplier_Bar(JQZ_ORVO::u32 player) const { return player < 2 ? m_multiplier_bar[player] : 0.0f; }

private:
    JQZ_ORVO::u32 m_players;
    float m_clock = 0.0f;
    float m_time_limit = 0.0f;
    JQZ_ORVO::u64 m_score[2] = {};
    JQZ_ORVO::u32 m_multiplier[2] = {1, 1};
    float m_multiplier_bar[2] = {};
};
