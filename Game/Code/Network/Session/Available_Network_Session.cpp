// Available_Network_Session: sessions and their order.
#include "Network/Session/Available_Network_Session.h"

#include <algorithm>

using namespace JQZ_ORVO;

// Builds a joinable session from the caller's values, orders a list of sessions by their keys and
// makes the shared list that holds them. The lobby id is not a constructor argument and stays 0
// until someone sets it.
Available_Network_Session::Available_Network_Session(const String& name, const String& display_name,
                                                     u32 public_slots, u32 private_slots, u32 flag, float sort_key,
                                                     const Network_Properties& properties, const Network_Address& host)
    : m_sort_key(sort_key), m_name(name), m_display_name(display_name), m_public_slots(public_slots),
      m_private_slots(private_slots), m_flag(flag), m_properties(properties), m_host(host)
{
}

void Available_Network_Session_List::Sort()
{
    // All negative keys are equivalent: a strict weak order that puts them last.
    std::sort(m_sessions.begin(), m_sessions.end(),
              [](const Ref_Ptr<Available_Network_Session>& a, const Ref_Ptr<Available_Network_Session>& b) {
                  // Keys 20, -1, 0, 10 end up as 0, 10, 20, -1. Both pointers are followed
                  // unchecked, so the list must hold no null session.
                  const float ka = a->m_sort_key;
                  const float kb = b->m_sort_key;
                  return ka >= 0.0f && (kb < 0.0f || ka < kb);
              });
}

Shared_Session_List_Ptr Shared_Session_List_Ptr::Create()
{
    Shared_Session_List_Ptr out;
    out.m_list = Ref_Ptr<Shared_Session_List>(new Shared_Session_List);
    return out;
}
