// Menu_Manager: the menus' screen stack as the game root sees it.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"

/// Runs the current menu screen once per logic step; during play the game screen runs the game.
class Menu_Manager {
public:
    virtual ~Menu_Manager() = default;
    /// One step of the current screen.
    virtual void Update(float dt) = 0;
    /// Index of the active local user; negative when the signed-in user is gone.
    virtual JQZ_ORVO::s32 Get_Active_User_Index() const { return 0; }
};

/// Creates the menu manager into out. Until the menu screens exist it starts a game at once.
void Create_Menu_Manager(JQZ_ORVO::Owner_Ptr<Menu_Manager>& out);
