// What the menu screens' tests set up around a screen: the game's services (the network with both
// event managers, the synchronizers, a save in the scratch folder) and a scripted controller
// driving player 0.
#pragma once

#include "Game_Services.h"
#include "Scripted_Controller.h"
#include "Stream_Test_Support.h"

#include "Menu/Menu_Navigator.h"
#include "Menu/Menu_Screen.h"

class Screen_Services_Test : public Stream_Test::Scratch_Dir_Test, protected Game_Services {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Open_Game_Services();
        m_controller = new Scripted_Controller;
        m_navigator.Set_Player(0);
        m_navigator.Set_Controller_Override(m_controller.Get());
    }
    // A test's own screens and games go before this (they may still use the services).
    void TearDown() override
    {
        m_navigator.Set_Controller_Override(nullptr);
        Close_Game_Services();
        Set_Menu_Sound_Player(nullptr);
        Scratch_Dir_Test::TearDown();
    }

    JQZ_ORVO::Ref_Ptr<Scripted_Controller> m_controller;
    Menu_Navigator m_navigator;
};
