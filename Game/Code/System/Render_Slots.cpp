// The game's render slot settings.
#include "System/Render_Slots.h"

using JQZ_Ombrelite_Jul_2007::Render_Slot_Count;
using JQZ_Ombrelite_Jul_2007::Render_Slot_Settings;
using JQZ_ORVO::u32;

Render_Slot_Settings Make_Render_Slot_Settings()
{
    Render_Slot_Settings settings(Render_Slot_Count, false);
    for (u32 slot = 0; slot < Render_Slot_Count; ++slot) {
        settings.m_sort_modes[slot] = 1;
        settings.m_capacities[slot] = 1024;
    }
    settings.m_capacities[8] = settings.m_capacities[9] = 4608;
    for (u32 slot : {7u, 8u, 9u, 18u, 19u})
        settings.m_sort_modes[slot] = 2;
    return settings;
}
