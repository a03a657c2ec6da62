// Render slot settings: the sort mode and the capacity of every render slot, read by the renderer.
#pragma once

#include "Containers/Vector.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Number of render slots the game uses.
constexpr JQZ_ORVO::u32 Render_Slot_Count = 20;

/// Two arrays with one element per render slot (at most 24 slots).
class Render_Slot_Settings {
public:
    /// slot_count slots of mode 2 and capacity 1000; with later_slots_descending, mode 1 from
    /// slot 10 on.
    Render_Slot_Settings(JQZ_ORVO::u32 slot_count, bool later_slots_descending);

    /// A Sort_Mode per slot.
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_sort_modes;
    /// How many objects a slot holds in one view pass; the number of slots is its size.
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_capacities;
};

} // namespace JQZ_Ombrelite_Jul_2007
