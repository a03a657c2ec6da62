// Screen_Main: the main menu: continue, a new game, leaderboards, options and leaving.
#pragma once

#include "Menu/Menu_Screen.h"
#include "System/Save_Game_Records.h"

/// Built anew each time the title opens it; back returns to the title behind the curtain.
class Screen_Main : public Menu_Screen {
public:
    const char* Get_Name() const override { return "Screen_Main"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Main_Menu();

/// The request that starts a story game for one player: a new one (with its opening cinematic)
/// in slot, or the one saved in slot. The menus from the title up give way to it.
Screen_Change_Request Make_Start_Story_Request(bool new_game, JQZ_ORVO::u32 slot);
/// The slot a new story game is saved in: the first without data, else slot 0.
JQZ_ORVO::u32 Get_New_Game_Slot();

