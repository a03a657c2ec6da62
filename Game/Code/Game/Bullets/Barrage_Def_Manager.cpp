// Barrage_Def_Manager: the ids of the known definitions; parts of a definition are not kept yet.
#include "Game/Bullets/Barrage_Def_Manager.h"

namespace {
Barrage_Def_Manager* g_barrage_defs = nullptr;
} // namespace

Barrage_Def_Manager::Barrage_Def_Manager() { g_barrage_defs = this; }

Barrage_Def_Manager::~Barrage_Def_Manager()
{
    if (g_barrage_defs == this)
        g_barrage_defs = nullptr;
}

bool Barrage_Def_Manager::Has_Def(JQZ_ORVO::u32 id, JQZ_ORVO::s32 index) const
{
    return index == -1 && m_ids.count(id) != 0;
}

Barrage_Def_Manager* Get_Barrage_Def_Manager() { return g_barrage_defs; }
