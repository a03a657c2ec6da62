// Screen_Multiplayer_Online_Search: a session search that joins the first sessions at once (quick
// match) or lists them for the player to pick one.
#pragma once

#include "Game/World/World_Topology.h"
#include "Menu/Menu_Screen.h"
#include "Network/Session/Available_Network_Session.h"

class Screen_Multiplayer_Online_Search : public Menu_Screen {
public:
    enum State : JQZ_ORVO::s32 { State_Start = 0, State_Searching = 1, State_Browsing = 2 };
    static constexpr JQZ_ORVO::s32 Visible_Rows = 12;
    enum : JQZ_ORVO::u32 { Action_Profile = 37, Action_Refresh = 39 };

    explicit Screen_Multiplayer_Online_Search(bool quick_match);
    const char* Get_Name() const override { return "Screen_Multiplayer_Online_Search"; }
    void Enter() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Update_Post(float dt) override;
    void Display(float dt) override;

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::s32 Get_First_Row() const { return m_first_row; }
    JQZ_ORVO::s32 Get_Selected_Row() const { return m_selected_row; }
    /// The level text of a found session ("" when its values name nothing known).
    JQZ_ORVO::String Get_Level_Text(const Available_Network_Session& session) const;
    /// Font image of the session's quality mark (0: none).
    static JQZ_ORVO::u32 Get_Ping_Image(float sort_key);

private:
    bool m_quick_match;
    Shared_Session_List_Ptr m_sessions;
    JQZ_ORVO::s32 m_state = State_Start;
    JQZ_ORVO::s32 m_first_row = 0;
    JQZ_ORVO::s32 m_selected_row = 0;
    JQZ_ORVO::Ref_Ptr<Pulse_Modifier> m_pulse;
    JQZ_ORVO::Ref_Ptr<Wave_Modifier> m_wave;
    JQZ_ORVO::Ref_Ptr<World_Topology> m_topology;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Screen_Multiplayer_Online_Search(bool quick_match);
