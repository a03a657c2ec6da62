// Screen_Boot: the first screen; loads the game-wide data, then hands over to the game.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Menu/Menu_Screen.h"
#include "Menus/Boot_Sequence.h"
#include "Network/Network_Synchronizer.h"

/// Until the start-up menus exist: once the data is in (held while the screen lives), the menu layers are made and a story game
/// for one player starts at once, in the level that "-startup_level:" names (else the world's
/// start level).
class Screen_Boot : public Menu_Screen {
public:
    /// Creates the game's network synchronizer manager, which lives as long as this screen.
    Screen_Boot();
    const char* Get_Name() const override { return "Screen_Boot"; }
    void Update_Logic(float dt, Menu_Navigator& navigator) override;

private:
    JQZ_ORVO::Owner_Ptr<Network_Synchronizer_Manager> m_synchronizers;
    Boot_Sequence m_boot;
    bool m_done = false;
};
