// Network_Gamer: one of the two players of an online session.
#pragma once

#include "Base/Types.h"
#include "String/String.h"

/// Which local user (if any) plays as this gamer, its name and platform id, and whether it talks.
struct Network_Gamer {
    /// Longest name kept, in bytes.
    static constexpr JQZ_ORVO::u32 Max_Name_Length = 63;

    /// The local platform user playing as this gamer; -1 for a remote or empty gamer.
    JQZ_ORVO::s32 m_user_index = -1;
    JQZ_ORVO::String m_name;
    /// The gamer lost the connection (rather than leaving with a goodbye).
    bool m_disconnected = false;
    /// The gamer's platform user id (0 when unknown).
    JQZ_ORVO::u64 m_steam_id = 0;
    bool m_talking = false;

    /// Back to an empty gamer: no user, no name, connected, no id, silent.
    void Reset();
    /// Keeps at most Max_Name_Length bytes of name, cut between characters (null: empty).
    void Set_Name(const char* name);
    bool Is_Local() const { return m_user_index != -1; }
    bool Is_Talking() const { return m_talking; }
    /// Stores a changed flag; a local gamer's change is told to the peer.
    void Set_Talking(bool talking);
    /// Sends the talking flag to the peer (system event talk_status, 1 byte).
    void Send_Talk_Status() const;
};
