// Static attributes: the globals with their initial values and their binding by name id.
#include "Game/Entities/Actors/Static_Attributes.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Lua_Accessor.h"

#include <algorithm>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

// Defined in list order within this one file, so the derived values see their sources set.
#define TESSERY_DEFINE_STATIC_ATTRIBUTE(kind, type, name, initial) type g_##name = initial;
// Expands the two attribute lists twice, first into global variables and then into bindings that
// pass each global's address to an accessor map under the hash of its name. The functions below
// read the globals when called, so they see values set since program start.
// Check_Gate_Entry_Margin may also write one, so it belongs after the values have been set and
// before they are used.
TESSERY_ENTITY_STATIC_ATTRIBUTES(TESSERY_DEFINE_STATIC_ATTRIBUTE)
TESSERY_PLAYER_STATIC_ATTRIBUTES(TESSERY_DEFINE_STATIC_ATTRIBUTE)
#undef TESSERY_DEFINE_STATIC_ATTRIBUTE

void Bind_Static_Attributes(Lua_Accessor& entity_map, Lua_Accessor& player_map)
{
// The kind is pasted into the method name, so Float becomes Add_Float; the name is hashed as text,
// without the g_ prefix.
#define TESSERY_BIND_ENTITY(kind, type, name, initial) \
    entity_map.Add_##kind(JQZ_Core_Dec_2005::Generate_MiniMD5(#name), &g_##name);
#define TESSERY_BIND_PLAYER(kind, type, name, initial) \
    player_map.Add_##kind(JQZ_Core_Dec_2005::Generate_MiniMD5(#name), &g_##name);
    TESSERY_ENTITY_STATIC_ATTRIBUTES(TESSERY_BIND_ENTITY)
    TESSERY_PLAYER_STATIC_ATTRIBUTES(TESSERY_BIND_PLAYER)
#undef TESSERY_BIND_ENTITY
#undef TESSERY_BIND_PLAYER
}

// With the initial values, half of 0.35 is 0.175 and the entry extra is 0, so it becomes 0.2 and
// the result is false. A second call then returns true.
bool Check_Gate_Entry_Margin()
{
    const float half_body = 0.5f * g_collision_width;
    // Strictly greater: an extra equal to half the width is raised too.
    if (g_transition_entry_extra > half_body)
        return true;
    const float raised = half_body + Gate_Entry_Clearance;
    JQZ_LOG_ERROR("transition_entry_extra %.3f does not clear half the collision width (%.3f): arriving players "
                  "would stand where the gate counts them; it is %.3f instead",
                  static_cast<double>(g_transition_entry_extra), static_cast<double>(half_body),
                  static_cast<double>(raised));
    g_transition_entry_extra = raised;
    return false;
}

// Healths of 1 and 3 give the larger of 0.15 and 0.05 with the initial rates. With no players the
// factor is 0.
float Health_Drop_Factor(const float* healths, u32 count)
{
    const float rates[3] = {g_health_drop_rate_health_1, g_health_drop_rate_health_2, g_health_drop_rate_normal};
    float factor = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        // The fraction is cut off before the clamp: 2.9 uses the entry for health 2, anything
        // below 2 the one for health 1, and 3 or more the normal rate.
        const s32 entry = std::clamp(static_cast<s32>(healths[i]) - 1, 0, 2);
        factor = std::max(factor, rates[entry]);
    }
    return factor;
}
