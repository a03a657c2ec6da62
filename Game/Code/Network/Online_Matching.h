// Online_Matching: what the game asks of the online co-op session, and its global instance.
#pragma once

#include "Base/Types.h"
#include "Network/Network_Error.h"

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
};

/// The game's online matching object, or null when none exists.
Online_Matching* Get_Online_Matching();
