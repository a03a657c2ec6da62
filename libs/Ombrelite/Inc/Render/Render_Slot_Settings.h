// The game's settings of its render slots, handed to the game renderer.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Number of render slots.
constexpr JQZ_ORVO::u32 Render_Slot_Count = 20;

/// Two arrays over the render slots, owned by whoever built them.
struct Render_Slot_Settings {
    /// A mode per slot (Render_Slot_Count entries).
    JQZ_ORVO::u32* modes = nullptr;
    /// A count per slot (Render_Slot_Count entries).
    JQZ_ORVO::u32* counts = nullptr;
};

} // namespace JQZ_Ombrelite_Jul_2007
