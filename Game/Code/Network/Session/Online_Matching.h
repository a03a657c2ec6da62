// Online_Matching: brings two players together for an online co-op game and keeps the session's
// bookkeeping (host, gamers, game parameters, error, invitation, a lost partner). Every operation
// runs as a task on the network's serial task queue; the lobby work is the back end's.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Network/Session/Available_Network_Session.h"
#include "Network/Network_Error.h"
#include "Network/Network_Gamer.h"
#include "Network/Network_Properties.h"
#include "Online/Online_Types.h"
#include "String/String.h"

class Event_Manager;
struct Game_Context;
class Network;
class Task_Sequence;

/// What a matching talks through; null members mean the game's own.
struct Matching_Links {
    Network* m_network = nullptr;
    Event_Manager* m_system_events = nullptr;
};

/// The online co-op session. One instance in the game, reached through Get_Online_Matching.
class Online_Matching {
public:
    /// Matching states; 4 and 7 are a session.
    enum Matching_State : JQZ_ORVO::u32 {
        state_idle = 0,
        state_creating = 1,
        state_finding = 2,
        state_joining = 3,
        state_lobby = 4,
        state_closing = 5,
        state_starting = 6,
        state_playing = 7,
    };
    /// States of the connection test.
    enum Connection_Test : JQZ_ORVO::u32 { test_idle = 0, test_running = 1, test_ok = 2, test_failed = 3 };
    enum Invite_Status : JQZ_ORVO::u32 { invite_status_none = 0, invite_status_pending = 2 };
    /// Listener id of the matching's messages (join and goodbye).
    static constexpr JQZ_ORVO::u32 NLID = 0;
    /// Arcade chapters a session may name.
    static constexpr JQZ_ORVO::u32 Arcade_Chapter_Count = 6;
    /// Largest game mode (0 story, 1 arcade, 2 challenge).
    static constexpr JQZ_ORVO::u32 Max_Game_Mode = 2;

    /// The texts of an invitation.
    struct Session_Text {
        JQZ_ORVO::s32 m_user = 0;
        JQZ_ORVO::String m_title;
        JQZ_ORVO::String m_message;
    };

    /// A bare session record that listens to nothing (a stand-in for code that only reads one).
    Online_Matching();
    /// The game's matching: receives join and goodbye messages (NLID 0), the platform's
    /// connection loss and the partner's talk status.
    explicit Online_Matching(const Matching_Links& links);
    /// Says goodbye when still in a session; stops being the game's online matching object.
    virtual ~Online_Matching();

    /// Creates a session: this machine hosts. The properties must hold npk_user_index,
    /// npk_public_slots and npk_private_slots. Null when there is no network to run it.
    JQZ_ORVO::Ref_Ptr<Task_Sequence> Create_Game(const Network_Properties& properties);
    /// Lists sessions into list (marked ready when the search ends).
    JQZ_ORVO::Ref_Ptr<Task_Sequence> Find_Game(const Network_Properties& filter, const Shared_Session_List_Ptr& list);
    /// Joins a found session (or an invitation). The properties must hold npk_user_index.
    JQZ_ORVO::Ref_Ptr<Task_Sequence> Join_Game(const Network_Properties& properties,
                                               const JQZ_ORVO::Ref_Ptr<Available_Network_Session>& session);
    void Cancel_Find_Game();
    /// Cancels a running join and closes the game.
    void Cancel_Join_Game();
    void Start_Game();
    /// Leaves the session, then shuts the network down.
    void Close_Game();
    /// Forgets the network's and this matching's error.
    void Clear_Error();

    const Network_Gamer& Get_Host_Gamer() const { return m_gamers[0]; }
    const Network_Gamer& Get_Client_Gamer() const { return m_gamers[1]; }
    Network_Gamer& Get_Remote_Gamer() { return m_gamers[m_is_host ? 1 : 0]; }
    const Network_Gamer& Get_Remote_Gamer() const { return m_gamers[m_is_host ? 1 : 0]; }
    Network_Gamer& Get_Local_Gamer() { return m_gamers[m_is_host ? 0 : 1]; }
    const Network_Gamer& Get_Local_Gamer() const { return m_gamers[m_is_host ? 0 : 1]; }
    /// Keeps the larger of the matching's error and error.
    void Set_Error(const Network_Error& error);
    /// Tells the partner this machine leaves (in a lobby of two only).
    void Send_Goodbye();
    /// The gamer lost its connection: marked disconnected, then it leaves.
    void On_Player_Disconnect(Network_Gamer& gamer);
    /// The platform reported an accepted invitation (the menus clear it once handled).
    bool Is_Invite_Accepted() const { return m_invite_accepted; }
    void Set_Invite_Accepted(bool accepted) { m_invite_accepted = accepted; }
    /// The session's game parameters.
    const Network_Properties& Get_Session_Properties() const { return m_session_properties; }
    JQZ_ORVO::u32 Get_Connection_Test_State() const { return m_connection_test; }

    /// Gamers in the session: 0 outside one, 1 when only this machine's gamer is there, 2 while
    /// both play.
    virtual JQZ_ORVO::u32 Get_Current_Player_Cnt() const { return m_current_player_cnt; }
    /// A copy of the matching's error.
    virtual void Get_Error(Network_Error& out) const { out = m_error; }
    /// True when this machine created the session.
    virtual bool Is_Session_Host() const { return m_is_host; }
    /// The other machine's player lost the connection (clear when it left with a goodbye).
    virtual bool Is_Remote_Disconnected() const { return Get_Remote_Gamer().m_disconnected; }
    /// A value both players share (seeds the co-op game's entity randomness); 0 with one player.
    virtual JQZ_ORVO::u32 Get_Session_Seed() const;
    virtual const char* Get_Host_Gamer_Name() const { return m_gamers[0].m_name.C_Str(); }
    virtual const char* Get_Client_Gamer_Name() const { return m_gamers[1].m_name.C_Str(); }
    virtual JQZ_ORVO::u32 Get_State() const { return m_state; }
    /// The lobby of the session (invalid outside one); its other member is the peer.
    virtual CSteamID Get_Lobby_Id() const { return CSteamID(); }
    /// The network hands over the sequence that initializes it before queueing it.
    virtual void On_Network_Initialize(Task_Sequence*) {}
    /// The network hands over its queue before queueing its close task.
    virtual void On_Network_Shutdown(Task_Sequence*) {}
    virtual void Set_Session_Text(const Session_Text&) {}
    virtual JQZ_ORVO::u32 Get_Invite_Status() const { return m_invite ? invite_status_pending : invite_status_none; }
    virtual JQZ_ORVO::Ref_Ptr<Available_Network_Session> Get_Invite() const { return m_invite; }
    /// Drops the invitation and clears the invite-accepted flag.
    virtual void Clear_Invite();
    virtual void Show_Gamer_Profile(JQZ_ORVO::s32, const Network_Gamer&) {}
    virtual void Show_Host_Profile(JQZ_ORVO::s32, const Available_Network_Session&) {}
    virtual void Show_Invite_Dialog(JQZ_ORVO::s32) {}
    /// Once per frame: the users' sign-in, a vanished partner, the connection test.
    virtual void Update(float dt);
    virtual bool Is_Local_Talking() const { return false; }

    /// True in states 4 and 7.
    bool Is_In_Session() const { return Get_State() == state_lobby || Get_State() == state_playing; }
    /// Whether a peer's game parameters name a known mode, a new-game flag and an arcade chapter.
    static bool Are_Game_Parameters_Valid(JQZ_ORVO::u32 mode, JQZ_ORVO::u32 is_new_game, JQZ_ORVO::u32 chapter);

protected:
    virtual void On_Gamer_Added(Network_Gamer&) {}
    virtual void On_Create_Game(Task_Sequence&, const Network_Properties&) {}
    virtual void On_Find_Game(Task_Sequence&, const Network_Properties&, const Shared_Session_List_Ptr&) {}
    /// Appends the sign-in job that sends the join request.
    virtual void On_Join_Game(Task_Sequence& task, const Network_Properties& properties,
                              const JQZ_ORVO::Ref_Ptr<Available_Network_Session>& session);
    virtual void On_Start_Game(Task_Sequence&) {}
    /// Appends the goodbye.
    virtual void On_Close_Game(Task_Sequence& task);
    virtual void On_Join_Message(Network_Gamer&, bool) {}
    /// The gamer left: one player from now on.
    virtual void On_Player_Leave(Network_Gamer& gamer);
    virtual void Update_Gamer(Network_Gamer&) {}
    virtual bool Begin_Connection_Test() { return true; }
    /// 1 running, 2 ok, 3 failed.
    virtual JQZ_ORVO::u32 Update_Connection_Test(float dt);
    /// Whether a peer that names itself id is this session's partner (the back end knows).
    virtual bool Is_Partner(JQZ_ORVO::u64) const { return true; }

    /// The network the matching talks through (null: none).
    Network* Get_Matching_Network() const;
    Event_Manager* Get_Matching_Events() const;
    /// Makes session the pending invitation and raises the invite-accepted flag.
    void Set_Invite(const JQZ_ORVO::Ref_Ptr<Available_Network_Session>& session);
    void Set_Talking(Network_Gamer& gamer, bool talking);

private:
    // Tasks reach the matching through this; the matching clears it when it goes, so a queue
    // ticked later finds no matching rather than a dead one.
    struct Anchor : public JQZ_ORVO::Ref_Counted {
        Online_Matching* m_matching = nullptr;
    };
    class Message_Listener;
    class Talk_Handler;
    class Platform_Listener;
    class Matching_Task;
    class Create_Task;
    class Find_Task;
    class Join_Task;
    class Start_Task;
    class Close_Task;
    class Join_Sign_In_Job;
    class Goodbye_Task;
    friend class Online_Matching_Steam;

    void Receive(JQZ_ORVO::u32 type, const void* data, JQZ_ORVO::u32 size);
    void On_Join(const void* data, JQZ_ORVO::u32 size);
    void On_Goodbye(const void* data, JQZ_ORVO::u32 size);
    void On_Talk_Status(bool talking);
    void Check_Users();
    bool Start_Connection_Test();
    void Advance_Connection_Test(float dt);
    void Take_User(Network_Gamer& gamer, const Network_Properties& properties);
    void Reset_Gamers();
    bool Queue(Task_Sequence* task);
    void Send_Join(const Network_Gamer& gamer, bool invited, bool answer);

    Matching_Links m_links;
    Game_Context* m_context; // where this matching registered at construction
    JQZ_ORVO::Ref_Ptr<Anchor> m_anchor;
    JQZ_ORVO::Owner_Ptr<Message_Listener> m_listener;
    JQZ_ORVO::Owner_Ptr<Talk_Handler> m_talk_handler;
    JQZ_ORVO::Owner_Ptr<Platform_Listener> m_platform_listener;
    bool m_is_host = false;
    JQZ_ORVO::u32 m_current_player_cnt = 0;
    Network_Gamer m_gamers[2];
    Network_Properties m_session_properties;
    JQZ_ORVO::Ref_Ptr<Available_Network_Session> m_invite;
    bool m_invite_accepted = false;
    JQZ_ORVO::u32 m_state = state_idle;
    Network_Error m_error;
    bool m_lost_partner = false;
    bool m_partner_check = false;
    bool m_join_answered = false; // the host's answer to this client's join came
    float m_gamer_update_timer = 0.1f;
    JQZ_ORVO::Ref_Ptr<Task_Sequence> m_create_task;
    JQZ_ORVO::Ref_Ptr<Task_Sequence> m_find_task;
    JQZ_ORVO::Ref_Ptr<Task_Sequence> m_join_task;
    JQZ_ORVO::u32 m_connection_test = test_idle;
};

/// The game's online matching object, or null when none exists.
Online_Matching* Get_Online_Matching();
