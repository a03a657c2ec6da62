// Render_Slot_Config: the slot names in slot order.
#include "System/Render_Slot_Config.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Translates render slot names to numbers and back through one table, in which a name's position
// is its slot number.
const char* const g_slot_names[Render_Slot_Config::Slot_Count] = {
    "background_default", "game_2d_objects",   "game_particle_back",       "game_3d_objects",
    "game_3d_objects_alpha", "game_3d_objects_add", "game_gen_01",          "beams",
    "bullets",            "bullets_alpha",     "game_particle_front",      "game_gen_02",
    "foreground_default", "foreground_game",   "foreground_game_particle", "foreground_game_3d",
    "foreground_front_deco", "foreground_particle", "add_color",           "not_specified",
};

} // namespace

s32 Render_Slot_Config::Find_Slot(const char* name)
{
    if (name == nullptr)
        return 0;
    for (u32 i = 0; i < Slot_Count; ++i)
        if (std::strcmp(g_slot_names[i], name) == 0)
            return static_cast<s32>(i);
    // An unknown name gives the same result as "background_default", so the caller cannot tell the
    // two apart.
    return 0;
}

const char* Render_Slot_Config::Get_Name(s32 slot)
{
    // The range test comes before the indexing: 19 gives "not_specified", while -1 and 20 give
    // null.
    return slot >= 0 && slot < static_cast<s32>(Slot_Count) ? g_slot_names[slot] : nullptr;
}
