// User: what the game asks about the signed-in player of the online platform.
#pragma once

#include "Base/Types.h"

/// The signed-in player: name, online state, restrictions and friends.
class User {
public:
    virtual ~User() = default;

    /// The player's display name (owned by the platform).
    virtual const char* Get_Name() = 0;
    /// The player's platform id (0 when unknown): what leaderboard entries name them by.
    virtual JQZ_ORVO::u64 Get_Id() = 0;
    /// True while the player is logged on to the online platform.
    virtual bool Is_Signed_In() = 0;
    /// True when the account has no restriction at all.
    virtual bool Has_No_Restrictions() = 0;
    /// 2 when the account has any restriction (no voice chat then), else 0.
    virtual int Get_Chat_Restriction() = 0;
    /// Number of friends.
    virtual int Get_Friend_Count() = 0;
    /// Number of blocked users.
    virtual int Get_Blocked_Count() = 0;
    /// Display name of friend index ("" when unknown).
    virtual const char* Get_Friend_Name(int index) = 0;
    /// Display name of blocked user index ("" when unknown).
    virtual const char* Get_Blocked_Name(int index) = 0;
    /// True when a blocked user has exactly this display name (case-sensitive).
    virtual bool Is_Blocked(const char* name) = 0;
    /// True when friend index is online or looking to play.
    virtual bool Is_Friend_Available(int index) = 0;
};
