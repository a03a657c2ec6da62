// Render slot settings: the defaults a game starts from.
#include "Render/Render_Slot_Settings.h"

namespace JQZ_Ombrelite_Jul_2007 {

Render_Slot_Settings::Render_Slot_Settings(JQZ_ORVO::u32 slot_count, bool later_slots_descending)
{
    for (JQZ_ORVO::u32 slot = 0; slot < slot_count; ++slot) {
        m_sort_modes.Append(later_slots_descending && slot >= 10 ? 1u : 2u);
        m_capacities.Append(1000u);
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
