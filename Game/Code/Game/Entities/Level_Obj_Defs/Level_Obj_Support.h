// Level_Obj_Support: what the level objects share: the co-op test, invoke posting,
// fire-and-forget particles and persistent members kept in the 4-byte slot of the entity variables.
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "K_Olva/Vec2.h"

#include <cstring>
#include <type_traits>

class Entity_Base;
struct Level_Services;

namespace Level_Obj_Support {

/// Whether the level's players play in co-op (no level or no players: not).
bool Is_Coop(const Level_Services* level);

/// Posts invoke (27) locally on level's event manager: {kind, target id and type, sender id and
/// type, event id, value}.
void Post_Invoke(const Level_Services* level, JQZ_ORVO::u32 kind, JQZ_ORVO::s32 target_id, JQZ_ORVO::s32 target_type, JQZ_ORVO::s32 sender_id,
                 JQZ_ORVO::s32 sender_type, JQZ_ORVO::u32 event_id, JQZ_ORVO::u32 value = 0);

/// A particle effect played once at a point of level (id 0 or no particle manager: nothing).
void Fire_Particle(const Level_Services* level, JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Vec2& position);
/// The effect of a numbered game resource played once at a point of level, turned by angle
/// (radians, 0 up, increasing towards +x).
void Fire_Game_Resource(const Level_Services* level, JQZ_ORVO::u32 resource, const JQZ_ORVO::Vec2& position,
                        float angle = 0.0f);

/// Offers a member of at most four bytes as a persistent value: the stored slot is four bytes,
/// the member's bytes in its low end and zeros above.
template <class T> void Offer_Persistent(Entity_State_Visitor& visitor, JQZ_ORVO::u32 name_id, const T& member)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 4, "a persistent slot holds four bytes");
    JQZ_ORVO::s32 slot = 0;
    if constexpr (std::is_same_v<T, bool>)
        slot = member ? 1 : 0;
    else
        std::memcpy(&slot, &member, sizeof(T));
    visitor.Add_Persistent(name_id, &slot, 4);
}

/// Reads the stored four-byte slot back and copies only the member's own bytes into it; false
/// (member untouched) when nothing is stored.
template <class T> bool Read_Persistent(Entity_State_Visitor& visitor, T& member)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 4, "a persistent slot holds four bytes");
    JQZ_ORVO::s32 slot = 0;
    if (!visitor.Get_Persistent(&slot, 4))
        return false;
    if constexpr (std::is_same_v<T, bool>)
        member = (slot & 0xFF) != 0;
    else
        std::memcpy(&member, &slot, sizeof(T));
    return true;
}

} // namespace Level_Obj_Support
