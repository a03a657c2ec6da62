// Screen_Title: press start; the player who does controls the menus and the main menu opens.
#pragma once

#include "Menu/Menu_Screen.h"

class Game_Controller;

/// Waits for any player's start or accept, makes that player the controlling player and opens
/// the main menu behind the load screen (the save data is read first). Stays on the stack for the
/// rest of the run: backing out of the main menu returns here.
class Screen_Title : public Menu_Screen {
public:
    Screen_Title();
    ~Screen_Title() override;
    /// Takes an invitation (code 1); every code ends the manager's invitation state.
    JQZ_ORVO::s32 Handle_Menu_Exception(JQZ_ORVO::u32 code) override;
    const char* Get_Name() const override { return "Screen_Title"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;

    /// Replaces the menus from the title up by screen (kept, the title stays) once the load
    /// screen has read the save data.
    void Open_Menu(JQZ_ORVO::s32 player, Menu_Screen* screen, bool invited);

private:
    JQZ_ORVO::Ref_Ptr<Wave_Modifier> m_press_start_wave;
    bool m_invited = false;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Title();

/// The controls the start screens read for player (0 to 3): control preset 0's controller.
Game_Controller* Get_Start_Screen_Controls(JQZ_ORVO::s32 player);
/// Where Get_Start_Screen_Controls looks (tests); null restores the input service.
void Set_Start_Screen_Controls_Source(Game_Controller* (*source)(JQZ_ORVO::s32 player));
