// Screen_Save_Modal: writes the save data and waits; on success returns to a named screen.
#pragma once

#include "Menu/Screens/Front/Screen_Load.h"
#include "String/String.h"

/// Not in game: starts saving at once and, when done, pops down to the named screen. In game it
/// first shows the failure of the save made during play, and saves again on retry.
class Screen_Save_Modal : public Screen_Save_Base {
public:
    /// 0 none, 1 saving, 2 error shown.
    enum State : JQZ_ORVO::s32 { Idle = 0, Saving = 1, Error_Shown = 2 };

    Screen_Save_Modal(bool in_game, const char* next_screen_name);
    const char* Get_Name() const override { return m_in_game ? "Screen_Save_Modal_Ingame" : "Screen_Save_Modal"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Start() override;
    State Get_State() const { return m_state; }
    /// What follows a finished save: back down to the named screen, or in a co-op game the waiting screen.
    const Screen_Change_Request& Get_Next_Request() const { return m_next; }

    /// The co-op menu state a save screen sends.
    static constexpr JQZ_ORVO::s32 Coop_State_Saving = 6;

private:
    Screen_Change_Request m_next;
    bool m_first_entry = true;
    bool m_in_game;
    JQZ_ORVO::String m_next_screen_name;
    State m_state = Idle;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Save_Modal(bool in_game, const char* next_screen_name);
