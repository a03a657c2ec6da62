// Online_Matching: what the game asks of the online co-op session, and its global instance.
#pragma once

#include "Base/Types.h"
#include "Network/Network_Error.h"
#include "Online/Online_Types.h"

class Task_Sequence;

/// The online co-op session: who plays in it. One instance, reached through Get_Online_Matching.
class Online_Matching {
public:
    /// Becomes the game's online matching object.
    Online_Matching();
    /// Stops being the game's online matching object.
    virtual ~Online_Matching();

    /// Gamers in the online session: 0 outside one, 1 when only this machine's gamer is there,
    /// 2 while both play.
    virtual JQZ_ORVO::u32 Get_Current_Player_Cnt() const = 0;
    /// A copy of online matching's own error (code 0 when it has none).
    virtual void Get_Error(Network_Error& out) const { out = Network_Error(); }
    /// True when this machine created the session.
    virtual bool Is_Session_Host() const { return true; }
    /// The other machine's player lost the connection (clear when it left with a goodbye).
    virtual bool Is_Remote_Disconnected() const { return false; }
    /// A value both players of the session share (seeds the co-op game's entity randomness).
    virtual JQZ_ORVO::u32 Get_Session_Seed() const { return 0; }
    /// Display names of the session's host and client players ("" when unknown).
    virtual const char* Get_Host_Gamer_Name() const { return ""; }
    virtual const char* Get_Client_Gamer_Name() const { return ""; }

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
    /// The matching state.
    virtual JQZ_ORVO::u32 Get_State() const { return state_idle; }
    /// The lobby of the session (invalid outside one); its other member is the peer.
    virtual CSteamID Get_Lobby_Id() const { return CSteamID(); }
    /// The network hands over the sequence that initializes it before queueing it.
    virtual void On_Network_Initialize(Task_Sequence*) {}
    /// The network hands over its queue before queueing its close task.
    virtual void On_Network_Shutdown(Task_Sequence*) {}

    /// True in states 4 and 7.
    bool Is_In_Session() const { return Get_State() == state_lobby || Get_State() == state_playing; }
};

/// The game's online matching object, or null when none exists.
Online_Matching* Get_Online_Matching();
