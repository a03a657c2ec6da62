// The game's settings of its render slots.
#pragma once

#include "Base/Types.h"
#include "Render/Render_Slot_Settings.h"

/// The game's 20 named render slots; a slot's id is its place in the table.
namespace Render_Slot_Config {
/// The id of the slot of exactly that name; 0 (the first slot) for any other name.
JQZ_ORVO::s32 Find_Slot(const char* name);
} // namespace Render_Slot_Config

/// The game's 20 slots: sorted back to front (mode 1) with room for 1024 objects each, the
/// bullet slots 8 and 9 with room for 4608, and slots 7, 8, 9, 18 and 19 drawn in filing order.
JQZ_Ombrelite_Jul_2007::Render_Slot_Settings Make_Render_Slot_Settings();
