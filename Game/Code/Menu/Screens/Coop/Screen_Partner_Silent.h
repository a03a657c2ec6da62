// Screen_Partner_Silent: covers a co-op game whose partner has stopped sending input; returns to
// play once the partner's input comes again, and gives the game up after a set time. The player
// may leave before that: the quit key opens the quit question.
#pragma once

#include "Menu/Menu_Screen.h"

class Screen_Partner_Silent : public Menu_Screen {
public:
    /// The menu action that asks to leave the game (the pause menu's back key).
    static constexpr JQZ_ORVO::u32 Action_Quit = 50;

    /// give_up_after: seconds on this screen before the game ends on the network error screen.
    explicit Screen_Partner_Silent(float give_up_after);
    const char* Get_Name() const override { return "Screen_Partner_Silent"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    float Get_Seconds_Shown() const { return m_shown; }
    float Get_Give_Up_After() const { return m_give_up_after; }

private:
    float m_give_up_after;
    float m_shown = 0.0f;
    JQZ_ORVO::Ref_Ptr<Wave_Modifier> m_wave;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Partner_Silent(float give_up_after);
