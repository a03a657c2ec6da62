// The game's render slot settings.
#include "System/Render_Slots.h"

#include <cstring>

using JQZ_Ombrelite_Jul_2007::Render_Slot_Count;
using JQZ_Ombrelite_Jul_2007::Render_Slot_Settings;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {
// Looks up render slots by name and builds their settings. A name's position in the table is the
// id that also indexes the sort modes and capacities.
const char* const Slot_Names[] = {
    "background_default",   "game_2d_objects",          "game_particle_back",   "game_3d_objects",
    "game_3d_objects_alpha", "game_3d_objects_add",     "game_gen_01",          "beams",
    "bullets",              "bullets_alpha",            "game_particle_front",  "game_gen_02",
    "foreground_default",   "foreground_game",          "foreground_game_particle", "foreground_game_3d",
    "foreground_front_deco", "foreground_particle",     "add_color",            "not_specified",
};
// The array takes its length from its names, so this catches a missing or extra one before the
// search loop could run past the end.
static_assert(sizeof(Slot_Names) / sizeof(Slot_Names[0]) == Render_Slot_Count, "one name per slot");
} // namespace

s32 Render_Slot_Config::Find_Slot(const char* name)
{
    // A null name fails the loop condition at once, so strcmp never sees it.
    for (u32 slot = 0; name != nullptr && slot < Render_Slot_Count; ++slot)
        if (std::strcmp(Slot_Names[slot], name) == 0)
            return static_cast<s32>(slot);
    return 0;
}

Render_Slot_Settings Make_Render_Slot_Settings()
{
    Render_Slot_Settings settings(Render_Slot_Count, false);
    // Defaults go in first because the lines below overwrite some of them: slot 8 ends with mode 2
    // and 4608, slot 7 with mode 2 and 1024.
    for (u32 slot = 0; slot < Render_Slot_Count; ++slot) {
        settings.m_sort_modes[slot] = 1;
        settings.m_capacities[slot] = 1024;
    }
    settings.m_capacities[8] = settings.m_capacities[9] = 4608;
    for (u32 slot : {7u, 8u, 9u, 18u, 19u})
        settings.m_sort_modes[slot] = 2;
    return settings;
}
