// Screen_Quit_Challenge_Confirm and Screen_Retry_Challenge_Confirm: the yes/no questions the pause
// menu asks during a challenge before it leaves or restarts it.
#pragma once

#include "Menu/Popup_Screen.h"

/// "Really leave the challenge?": yes returns to the world at the teleporter that led here, or quits
/// when there is none.
class Screen_Quit_Challenge_Confirm : public Popup_Screen {
public:
    const char* Get_Name() const override { return "Screen_Quit_Challenge_Confirm"; }
    void Enter() override;
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};

/// "Really start again?": yes restarts the challenge room or the arcade chapter.
class Screen_Retry_Challenge_Confirm : public Popup_Screen {
public:
    const char* Get_Name() const override { return "Screen_Retry_Challenge_Confirm"; }
    void Enter() override;
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Quit_Challenge_Confirm();
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Retry_Challenge_Confirm();
