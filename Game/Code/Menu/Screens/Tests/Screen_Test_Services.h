// What the menu screens' tests set up around a screen: the network with both event managers, the
// synchronizers, a save in the scratch folder and a scripted controller driving player 0.
#pragma once

#include "Stream_Test_Support.h"
#include "Scripted_Controller.h"

#include "Events/Event_Manager.h"
#include "Menu/Menu_Navigator.h"
#include "Menu/Menu_Screen.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "Network/Network_Event_Link.h"
#include "Network/Network_Impl.h"
#include "System/Save.h"

#include <filesystem>
#include <string>

class Screen_Services_Test : public Stream_Test::Scratch_Dir_Test {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Create_Network(m_network);
        Create_Event_Manager(m_system_events, true, m_network.Get());
        Create_Event_Manager(m_game_events, false, m_network.Get());
        Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
        Create_Network_Synchronizer_Manager(m_synchronizers);
        Save_Setup setup;
        m_pref = std::filesystem::current_path().string() + "/";
        setup.m_preference_path = m_pref.c_str();
        Create_Save(m_save, setup);
        m_controller = new Scripted_Controller;
        m_navigator.Set_Player(0);
        m_navigator.Set_Controller_Override(m_controller.Get());
    }
    // A test's own screens and games go before this (they may still use the services).
    void TearDown() override
    {
        m_navigator.Set_Controller_Override(nullptr);
        m_save.Reset();
        m_synchronizers.Reset();
        Set_Event_Managers(nullptr, nullptr);
        m_game_events.Reset();
        m_system_events.Reset();
        m_network.Reset();
        Set_Menu_Sound_Player(nullptr);
        Scratch_Dir_Test::TearDown();
    }

    JQZ_ORVO::Owner_Ptr<Network> m_network;
    JQZ_ORVO::Owner_Ptr<Event_Manager> m_system_events, m_game_events;
    JQZ_ORVO::Owner_Ptr<Network_Synchronizer_Manager> m_synchronizers;
    std::string m_pref;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
    JQZ_ORVO::Ref_Ptr<Scripted_Controller> m_controller;
    Menu_Navigator m_navigator;
};
