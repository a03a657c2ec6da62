// Scene data nodes: a sorted item table searched by bisection.
#include "Engine/Scene_Data_Node.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Keeps items ordered by address so that an item pointer can be turned into its id by bisection.
// Add_Item restores that order after each append and Find_Item relies on it, while a search by
// name has to scan. Both searches answer -1 when nothing matches.
Scene_Data_Node_Impl::Scene_Data_Node_Impl(u32 system_id, u32 id) : Scene_Data_Node(system_id)
{
    Component_Interface_Base<Scene_Data_Node>::Set_Id(id, this);
}

Scene_Data_Node_Impl::~Scene_Data_Node_Impl()
{
    m_items.Free();
    Leave();
}

void Scene_Data_Node_Impl::Add_Item(const void* item, s32 id, u32 name)
{
    if (m_items.Is_Empty())
        m_items.Reserve(16);
    const uintptr_t key = reinterpret_cast<uintptr_t>(item);
    m_items.Append(Item{key, id, name});
    // One insertion pass: the new item moves down past larger addresses. With keys 10 and 30, a
    // new 20 needs one swap; an equal key stays behind the earlier one.
    for (u32 i = m_items.Size() - 1; i > 0 && m_items[i - 1].m_item > key; --i) {
        const Item t = m_items[i - 1];
        m_items[i - 1] = m_items[i];
        m_items[i] = t;
    }
}

s32 Scene_Data_Node_Impl::Find_Item(const void* item) const
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(item);
    u32 lo = 0, hi = m_items.Size();
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (m_items[mid].m_item < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo is now the first entry not below key, or the size if there is none, so the bound is
    // checked before the read.
    return lo < m_items.Size() && m_items[lo].m_item == key ? m_items[lo].m_id : -1;
}

s32 Scene_Data_Node_Impl::Find_Named_Item(u32 name) const
{
    // Items of one scene are few: a scan, the item first in the description winning.
    if (name != 0)
        for (u32 i = 0; i < m_items.Size(); ++i)
            if (m_items[i].m_name == name)
                return m_items[i].m_id;
    return -1;
}

Scene_Data_Node* Find_Scene_Data_Node(u32 id)
{
    return Find_Component<Scene_Data_Node>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
