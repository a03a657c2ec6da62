// Screen_Multiplayer_Lobby: the two players of an online co-op game meet, mark themselves ready and
// the host starts; the two screens talk through notify codes.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Events/Event_Handler.h"
#include "Game/World/Game_Events.h"
#include "Menu/Popup_Screen.h"
#include "Network/Session/Available_Network_Session.h"
#include "Network/Network_Error.h"
#include "System/Localization/Button_Prompt.h"
#include "System/Save_Game_Records.h"

namespace JQZ_Pivrex_Sep_2002 {
// A forward declaration is enough because the lobby only holds a Keyboard through Owner_Ptr;
// whichever file creates or deletes one needs the full class.
class Keyboard;
}

// The list handed in decides how this screen joins: quick match passes every session it found,
// already sorted, while a picked game or an accepted invitation passes a list of one. Messages
// arrive as Notify_Event through On_Event. The handler base is private, so outside code can use
// the lobby as a Menu_Screen but not as an event handler.
class Screen_Multiplayer_Lobby : public Menu_Screen, private System_Event_Handler<Notify_Event> {
public:
    // Get_State and Prompts carry these values as plain s32, so the compiler does not catch a
    // number outside this list.
    enum Lobby_State : JQZ_ORVO::s32 {
        State_Start = 0,
        State_Creating = 1,
        State_Join_Next = 2,
        State_Joining = 3,
        State_Waiting = 4,
        State_Lobby = 5,
        State_Both_Ready = 6,
        State_Starting = 7,
        State_Failed = 8,
        State_Leaving = 9,
    };
    /// Codes of the notify event the lobby screens exchange.
    enum Code : JQZ_ORVO::u32 {
        // Notify_Event is not the lobby's alone: Screen_Multiplayer_Waiting listens to the same
        // event and tells its answers apart only by the number. A new code here must therefore not
        // take a number that another listener reacts to.
        Host_Ready = 0,
        Client_Ready = 1,
        Host_Not_Ready = 2,
        Client_Not_Ready = 3,
        Client_Toggle_Ready = 4,
        Client_Quit = 9,
        Quit_Answer = 10,
        Kick = 11,
        Client_Joined = 12,
        Start = 13,
    };
    /// Menu actions of the lobby.
    enum : JQZ_ORVO::u32 { Action_Start = 21, Action_Ready = 22, Action_Profile = 37, Action_Invite = 40, Action_Invite_Dialog = 41 };

    /// sessions: the sessions to join in order (none: this machine hosts).
    Screen_Multiplayer_Lobby(const Game_Session_Parameters& params, const Shared_Session_List_Ptr& sessions);
    // Defined out of line because Keyboard is incomplete in this header, and destroying m_keyboard
    // needs the complete class.
    ~Screen_Multiplayer_Lobby() override;
    const char* Get_Name() const override { return "Screen_Multiplayer_Lobby"; }
    void Enter() override;
    void Exit() override;
    void Update_Logic(float dt, Menu_Navigator& navigator) override;
    void Update_Post(float dt) override;
    void Display(float dt) override;

    /// The prompts (Button_Help_Bits) the lobby shows in state, on the host or a client.
    static JQZ_ORVO::u64 Prompts(JQZ_ORVO::s32 state, bool hosting);

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    bool Is_Host_Ready() const { return m_host_ready; }
    bool Is_Client_Ready() const { return m_client_ready; }
    bool Is_Client_Joined() const { return m_client_joined; }
    const Game_Session_Parameters& Get_Params() const { return m_params; }

private:
    void On_Event(const Notify_Event* payload) override;
    void Post(JQZ_ORVO::u32 code, JQZ_ORVO::u32 flags);
    bool Is_Host() const;
    void Back(Menu_Navigator& navigator);
    void Create_Session();
    void Join_Session();
    void Ready_Toggle(Menu_Navigator& navigator);
    void Profile(Menu_Navigator& navigator);
    void Overlay_Check();
    bool Partner_Check();
    void Session_Check();
    void Fail(const Network_Error& error);
    bool Take_Session_Params();
    bool Key(JQZ_ORVO::s32 key) const;

    Game_Session_Parameters m_params;
    JQZ_ORVO::s32 m_state = State_Start;
    bool m_host_ready = false;
    bool m_client_ready = false;
    Shared_Session_List_Ptr m_sessions;
    // Starts at the first entry of m_sessions. The order of that list is the order of the join
    // attempts, so whoever builds the list sorts it beforehand.
    JQZ_ORVO::u32 m_join_index = 0;
    JQZ_ORVO::Ref_Ptr<Wave_Modifier> m_wave;
    bool m_client_joined = false;
    bool m_overlay_seen = false;
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> m_keyboard;
    bool m_leave_wanted = false;
    bool m_hosting = false;
};

JQZ_ORVO::Ref_Ptr<Menu_Screen> Create_Multiplayer_Lobby_Screen(const Game_Session_Parameters& params,
                                                               const Shared_Session_List_Ptr& sessions);

/// Leaving the lobby.
class Screen_Quit_Multiplayer_Confirm : public Popup_Screen {
public:
    // The class keeps no field for host, so the flag has its effect during construction and cannot
    // be changed on an open popup.
    explicit Screen_Quit_Multiplayer_Confirm(bool host);
    const char* Get_Name() const override { return "Screen_Quit_Multiplayer_Confirm"; }
    // The chosen option becomes a screen change written into out, rather than a request this popup
    // sets on itself.
    void Make_Option_Request(Screen_Change_Request& out, JQZ_ORVO::s32 chosen) override;
};
