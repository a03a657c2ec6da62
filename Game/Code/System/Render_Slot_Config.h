// Render_Slot_Config: the names of the game's 20 render slots.
#pragma once

#include "Base/Types.h"

/// The render slot table: names by slot number.
struct Render_Slot_Config {
    static constexpr JQZ_ORVO::u32 Slot_Count = 20; ///< slots the game draws

    /// The number of the slot named name (exact, case-sensitive); 0 when no slot has that name.
    static JQZ_ORVO::s32 Find_Slot(const char* name);
    /// The name of slot (null outside the table).
    static const char* Get_Name(JQZ_ORVO::s32 slot);
};
