// The game's settings of its render slots.
#pragma once

#include "Render/Render_Slot_Settings.h"

/// Builds the two arrays over the render slots (a mode and a count per slot).
void Make_Render_Slot_Settings(JQZ_Ombrelite_Jul_2007::Render_Slot_Settings& out);
/// Frees what Make_Render_Slot_Settings built.
void Free_Render_Slot_Settings(JQZ_Ombrelite_Jul_2007::Render_Slot_Settings& settings);
