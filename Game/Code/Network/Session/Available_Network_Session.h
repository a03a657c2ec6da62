// Available_Network_Session: a game that can be joined, and the shared list a search fills.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "Network/Network_Properties.h"
#include "String/String.h"

/// Where a session's host is reached.
struct Network_Address {
    /// The id that names no host.
    static constexpr JQZ_ORVO::u64 None_Id = ~JQZ_ORVO::u64(0);

    JQZ_ORVO::u64 m_steam_id = None_Id;
    JQZ_ORVO::String m_name;
    JQZ_ORVO::u8 m_flag = 0;
};

/// A found lobby or the lobby of an accepted invitation; shared by the list, the screens and the
/// join.
class Available_Network_Session : public JQZ_ORVO::Ref_Counted {
public:
    Available_Network_Session(const JQZ_ORVO::String& name, const JQZ_ORVO::String& display_name,
                              JQZ_ORVO::u32 public_slots, JQZ_ORVO::u32 private_slots, JQZ_ORVO::u32 flag,
                              float sort_key, const Network_Properties& properties, const Network_Address& host);

    /// 10 x the lobby's place in the platform's answer; -1 for an invitation.
    float m_sort_key;
    JQZ_ORVO::String m_name;
    JQZ_ORVO::String m_display_name;
    JQZ_ORVO::u32 m_public_slots;
    JQZ_ORVO::u32 m_private_slots;
    JQZ_ORVO::u32 m_flag;
    Network_Properties m_properties;
    /// Filled with the lobby owner's id by a successful join.
    Network_Address m_host;
    /// The lobby's platform id.
    JQZ_ORVO::u64 m_lobby_id = 0;
};

/// The sessions a search found, and whether the search has ended.
class Available_Network_Session_List {
public:
    enum Status : JQZ_ORVO::u32 { status_filling = 0, status_ready = 2 };

    /// Sessions with a non-negative key first, in ascending key order; the others after them in
    /// no particular order.
    void Sort();

    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Available_Network_Session>> m_sessions;
    JQZ_ORVO::u32 m_status = status_filling;
};

/// One list shared by the search screen, the lobby screen and online matching.
class Shared_Session_List : public JQZ_ORVO::Ref_Counted {
public:
    /// Releases the sessions from the last to the first (a session nobody else holds is
    /// destroyed), then frees the storage.
    void Clear() { m_list.m_sessions.Free(); }
    ~Shared_Session_List() override { Clear(); }

    Available_Network_Session_List m_list;
};

/// A counted reference to a shared list.
class Shared_Session_List_Ptr {
public:
    Shared_Session_List_Ptr() = default;
    /// A reference to a new empty list.
    static Shared_Session_List_Ptr Create();

    /// Drops this reference; the last one clears and frees the list.
    void Release() { m_list.Reset(); }
    /// The list (null after Release).
    Available_Network_Session_List* Get() const { return m_list ? &m_list->m_list : nullptr; }
    Available_Network_Session_List* operator->() const { return Get(); }

private:
    JQZ_ORVO::Ref_Ptr<Shared_Session_List> m_list;
};
