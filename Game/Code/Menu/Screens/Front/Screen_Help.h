// Screen_Help: five pages of instructions, and the page turning it shares with the gallery.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"

namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}
class Game_Controller;

/// Previous and next page from the controls or the keys; -1, 0 or +1 (both cancel out, and each
/// plays its sound).
JQZ_ORVO::s32 Read_Page_Turn(Game_Controller& controller, JQZ_Pivrex_Sep_2002::Keyboard* keyboard);
/// Draws the previous and next page prompts in "ChangePageLeft" and "ChangePageRight".
void Draw_Page_Turn_Prompts(const Menu_GUI& gui);

class Screen_Help : public Menu_Screen {
public:
    static constexpr JQZ_ORVO::s32 Page_Count = 5;

    Screen_Help();
    ~Screen_Help() override;
    const char* Get_Name() const override { return "Screen_Help"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Display(float dt) override;
    JQZ_ORVO::s32 Get_Page() const { return m_page; }

private:
    JQZ_ORVO::s32 m_page = 0;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Help();
