// Notify_Event: payload of the generic notify event (id 0), which the menus, the network and the
// running game all post.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Ids.h"

struct Notify_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::notify;
    JQZ_ORVO::u32 m_kind;
};
