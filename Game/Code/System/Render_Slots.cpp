// The game's render slot settings; every slot is plain until the views give them meaning.
#include "System/Render_Slots.h"

using JQZ_Ombrelite_Jul_2007::Render_Slot_Count;
using JQZ_ORVO::u32;

void Make_Render_Slot_Settings(JQZ_Ombrelite_Jul_2007::Render_Slot_Settings& out)
{
    out.modes = new u32[Render_Slot_Count]();
    out.counts = new u32[Render_Slot_Count]();
}

void Free_Render_Slot_Settings(JQZ_Ombrelite_Jul_2007::Render_Slot_Settings& settings)
{
    delete[] settings.modes;
    delete[] settings.counts;
    settings.modes = nullptr;
    settings.counts = nullptr;
}
