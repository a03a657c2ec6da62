// Screen_Exit_Game_Confirm: leave the program, or not.
#pragma once

#include "Menu/Screens/Front/Screen_Load.h"

/// Yes ends the program after this step; no returns to the main menu.
class Screen_Exit_Game_Confirm final : public Confirm_Popup {
public:
    Screen_Exit_Game_Confirm() : Confirm_Popup("exit_game") {}
    const char* Get_Name() const override { return "Screen_Exit_Game_Confirm"; }
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Exit_Game_Confirm();
