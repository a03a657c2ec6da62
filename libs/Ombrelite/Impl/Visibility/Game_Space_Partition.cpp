// The game's partition: entry pool, open-addressed item index and the camera culling pass.
#include "Visibility/Game_Space_Partition.h"

#include "Core/Log.h"
#include "Engine/Camera_Provider.h"
#include "Scenery/Tridex_Object_Source.h"

#include <cmath>

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Keeps items and their boxes in a fixed pool and passes those in the camera's view to a
// processor. Free entries form a linked list, a bitmap marks the used ones, and a hash table with
// linear probing leads from an item to its entry. Insert and Remove must keep all three in step;
// Move changes only the stored box. Query scans the pool and does not touch the table.
bool g_camera_culling = true;

} // namespace

// While this is off, Query returns at once and processes no item, rather than passing them all.
void Set_Space_Partition_Camera_Culling(bool on)
{
    g_camera_culling = on;
}

bool Is_Space_Partition_Camera_Culling() { return g_camera_culling; }

template <class T>
Game_Space_Partition<T>::Game_Space_Partition(u32 camera_id, bool flat_view) : m_camera_id(camera_id), m_flat_view(flat_view)
{
    // In a free entry m_item holds the next free entry, not an item, so it may be read as an item
    // only while the used bit is set.
    for (u32 i = 0; i < Entry_Count; ++i)
        m_entries[i] = Entry{0, 0, 0, 0, 0, reinterpret_cast<T*>(i + 1 < Entry_Count ? &m_entries[i + 1] : nullptr)};
    m_free = &m_entries[0];
    for (Slot& s : m_slots)
        s = Slot{No_Key, nullptr};
}

template <class T>
void Game_Space_Partition<T>::Fill(Entry& e, const AA_Box& box)
{
    e.m_min_x = box.m_min.x;
    e.m_min_y = box.m_min.y;
    e.m_max_x = box.m_max.x;
    e.m_max_y = box.m_max.y;
    // Only the largest z is kept; Query measures the width of the view at this depth.
    e.m_depth = box.m_max.z;
}

template <class T>
void Game_Space_Partition<T>::Insert(const AA_Box& box, T* item)
{
    // An item dropped here has no entry, so a later Move or Remove of it does nothing.
    if (!m_free) {
        JQZ_LOG_ERROR("Space partition full (%u items); an item is not drawn.", Entry_Count);
        return;
    }
    Entry* e = m_free;
    m_free = reinterpret_cast<Entry*>(e->m_item);
    const u32 index = static_cast<u32>(e - m_entries);
    ++m_used_count;
    m_used_bits[index / 32] |= 1u << (index % 32);
    Fill(*e, box);
    e->m_item = item;
    // This mark only grows, as Remove leaves it alone; it bounds the scan in Query.
    if (index > m_highest)
        m_highest = index;
    const Key key = Key_Of(item);
    u32 slot = Home_Of(key);
    // Probing passes equal keys that belong to other entries, so an item inserted twice gets two
    // entries and two slots.
    while (m_slots[slot].m_key != No_Key && !(m_slots[slot].m_key == key && m_slots[slot].m_entry == e))
        slot = (slot + 1) % Slot_Count;
    m_slots[slot] = Slot{key, e};
    ++m_item_count;
}

template <class T>
typename Game_Space_Partition<T>::Entry* Game_Space_Partition<T>::Find_Entry(const T* item)
{
    if (m_item_count == 0)
        return nullptr;
    const Key key = Key_Of(item);
    const u32 start = Home_Of(key);
    u32 slot = start;
    // The index is never full (4096 entries in 8192 slots), so the walk ends at an empty slot.
    while (m_slots[slot].m_key != No_Key && m_slots[slot].m_key != key)
        slot = (slot + 1) % Slot_Count;
    // An equal key is not enough: the entry must hold this very item. An empty slot ends the run
    // and proves the item absent.
    for (u32 n = 0; n < Slot_Count && m_slots[slot].m_key != No_Key; ++n, slot = (slot + 1) % Slot_Count)
        if (m_slots[slot].m_key == key && m_slots[slot].m_entry->m_item == item)
            return m_slots[slot].m_entry;
    return nullptr;
}

// The entry must be in the index, since no empty slot stops this walk. Its m_item must still be
// the item, because the home slot is computed from it.
template <class T>
u32 Game_Space_Partition<T>::Find_Slot_Of(const Entry* entry) const
{
    u32 slot = Home_Of(Key_Of(entry->m_item));
    while (m_slots[slot].m_entry != entry)
        slot = (slot + 1) % Slot_Count;
    return slot;
}

template <class T>
void Game_Space_Partition<T>::Move(const AA_Box& box, T* item)
{
    if (Entry* e = Find_Entry(item))
        Fill(*e, box);
}

template <class T>
void Game_Space_Partition<T>::Remove(T* item)
{
    Entry* e = Find_Entry(item);
    if (!e)
        return;
    u32 hole = Find_Slot_Of(e);
    m_slots[hole] = Slot{No_Key, nullptr};
    // Re-seat the run after the hole so that every remaining slot stays reachable from its home.
    for (u32 slot = (hole + 1) % Slot_Count; m_slots[slot].m_key != No_Key && slot != hole; slot = (slot + 1) % Slot_Count) {
        // Say A and B have home 5 and sit in 5 and 6, and C sits in its home 7. Removing A moves B
        // to 5 and empties 6, while C finds itself first and stays.
        u32 place = Home_Of(m_slots[slot].m_key);
        while (m_slots[place].m_key != No_Key && place != slot)
            place = (place + 1) % Slot_Count;
        if (place != slot) {
            m_slots[place] = m_slots[slot];
            m_slots[slot] = Slot{No_Key, nullptr};
            hole = slot;
        }
    }
    --m_item_count;
    const u32 index = static_cast<u32>(e - m_entries);
    m_used_bits[index / 32] &= ~(1u << (index % 32));
    // The link overwrites the item, so this must come after the slot lookup. The next Insert takes
    // this entry first.
    e->m_item = reinterpret_cast<T*>(m_free);
    m_free = e;
    --m_used_count;
}

template <class T>
void Game_Space_Partition<T>::Query(const Volume_Checker& checker, Processor<T>& processor)
{
    if (m_item_count == 0 || !g_camera_culling)
        return;
    // The cone supplies only angles and the camera supplies the position; with any other checker,
    // or no camera, nothing is processed.
    const View_Cone* cone = dynamic_cast<const View_Cone*>(&checker);
    Camera_Provider* camera = Find_Camera_Provider(m_camera_id);
    if (!cone || !camera)
        return;
    JQZ_ORVO::Mtx44 transform;
    camera->Get_Camera_Transform(transform);
    const float x = transform.m[12], y = transform.m[13], z = transform.m[14];
    float ex, ey;
    camera->Get_Extent(ex, ey);
    // Tangents turn the half angles into half extents per unit of depth.
    const float tx = std::tan(cone->Get_First_Half_Angle());
    const float ty = std::tan(cone->Get_Second_Half_Angle());
    for (u32 i = 0; i <= m_highest; ++i) {
        if (!(m_used_bits[i / 32] & (1u << (i % 32))))
            continue;
        const Entry& e = m_entries[i];
        bool visible;
        if (m_flat_view) {
            const float left = x - 1.01f * ex, right = x + 1.01f * ex;
            const float bottom = y - 1.01f * ey, top = y + 1.01f * ey;
            visible = !(e.m_min_x > right || e.m_min_y > top || left > e.m_max_x || bottom > e.m_max_y);
        } else {
            // The view widens with depth, with a margin of 1%. For tx 0.5, d 20 and x 0, fx is
            // 10.1: a box starting at 10.05 is kept, one at 10.2 is not.
            const float d = e.m_depth - z;
            const float fx = tx * d * 1.01f, fy = ty * d * 1.01f;
            visible = !(e.m_min_x > x + fx || e.m_min_y > y + fy || x - fx > e.m_max_x || y - fy > e.m_max_y);
        }
        if (visible)
            processor.Process(e.m_item);
    }
}

// The member templates are defined here, so another item type needs its own line to link.
template class Game_Space_Partition<Tridex_Object>;
template class Game_Space_Partition<Tridex_Drawable>;

// The box is ignored: the pool has a fixed size and no spatial cells.
Object_Partition_Ref Game_Space_Partition_Factory::Create_Object_Partition(const AA_Box&)
{
    return Object_Partition_Ref(new Game_Space_Partition<Tridex_Object>(m_camera_id, m_flat_view));
}

Drawable_Partition_Ref Game_Space_Partition_Factory::Create_Drawable_Grid(const AA_Box&, float)
{
    return Drawable_Partition_Ref(new Game_Space_Partition<Tridex_Drawable>(m_camera_id, m_flat_view));
}

// The flag comes first here but second in the partition's constructor; bool and u32 convert
// silently, so a swap would still compile.
JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> Create_Game_Space_Partition_Factory(bool flat_view, u32 camera_id)
{
    return JQZ_ORVO::Owner_Ptr<Space_Partition_Factory>(new Game_Space_Partition_Factory(flat_view, camera_id));
}

} // namespace JQZ_Ombrelite_Jul_2007
