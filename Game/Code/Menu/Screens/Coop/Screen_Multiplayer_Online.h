// Screen_Multiplayer_Online: the entry of online co-op: sign-in and privilege checks, the network,
// a pending invitation, then quick match, search or create.
#pragma once

#include "Menu/Menu_Screen.h"
#include "System/Save_Game_Records.h"

class Screen_Multiplayer_Online : public Menu_Screen {
public:
    enum State : JQZ_ORVO::s32 { State_Sign_In = 1, State_Privileges = 2, State_Network = 4, State_Menu = 5 };

    Screen_Multiplayer_Online(const Game_Session_Parameters& params, bool invited);
    const char* Get_Name() const override { return "Screen_Multiplayer_Online"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }

private:
    JQZ_ORVO::s32 m_state = State_Sign_In;
    Game_Session_Parameters m_params;
    bool m_invited;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Multiplayer_Online(const Game_Session_Parameters& params, bool invited);
