// Screen_Ingame_Base and the book's pages: the progress page, the level map and the world map,
// opened over the running game and turned with the page controls.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"
#include "String/String.h"

namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}

/// True for the five boss rooms, whose titles name no chapter.
bool Is_Boss_Room_Level(JQZ_ORVO::u32 level);

/// Names of the book's pages, in page order; a name not in it has index 3.
JQZ_ORVO::s32 Get_Ingame_Page_Index(const char* page_name);

/// A page of the book: its title, the turn to the next or previous page, the way back to the game.
class Screen_Ingame_Base : public Menu_Screen {
public:
    /// Controls the book reads.
    enum : JQZ_ORVO::u32 { Control_Book = 24, Control_Previous_Page = 25, Control_Next_Page = 26 };

    explicit Screen_Ingame_Base(bool page_switching);
    ~Screen_Ingame_Base() override;

    /// Derived pages call it first.
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    /// Derived pages call it first.
    void Display(float dt) override;

    void Set_Title(const JQZ_ORVO::String& title) { m_title = title; }
    const JQZ_ORVO::String& Get_Title() const { return m_title; }
    bool Has_Page_Switching() const { return m_page_switching != 0; }
    /// Back to the game: this page goes.
    void Return_To_Game();

private:
    JQZ_ORVO::u8 m_page_switching;
    JQZ_ORVO::String m_title;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
};

/// The progress page: abilities and statistics.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_Progress();
/// The level map.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_Level_Map();
/// The world map; opened for teleporting it has no page switching.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Ingame_World_Map(bool teleporting);
