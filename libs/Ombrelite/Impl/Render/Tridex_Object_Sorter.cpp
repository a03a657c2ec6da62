// The object sorter: constant-time filing into fixed arrays, pointer sorts per slot.
#include "Render/Tridex_Object_Sorter.h"

#include "Core/Log.h"
#include "Scenery/Tridex_Object.h"

#include <algorithm>

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// A not-a-number key would break the sort's ordering (and with it the sort): it goes last.
inline bool Key_Less(float a, float b)
{
    // Only a not-a-number value differs from itself. It is less than nothing, and any number is
    // less than it, so in ascending order 3, NaN, 1 becomes 1, 3, NaN.
    if (a != a)
        return false;
    if (b != b)
        return true;
    return a < b;
}

// Treats two not-a-number keys as equal, which == would not, so the bias can still decide between
// them.
inline bool Same_Key(float a, float b) { return !Key_Less(a, b) && !Key_Less(b, a); }

struct Ascending {
    bool operator()(const Sort_Entry* a, const Sort_Entry* b) const
    {
        if (!Same_Key(a->key, b->key))
            return Key_Less(a->key, b->key);
        // The bias is read from the object while sorting, so filed objects must still exist then.
        // Entries equal in both values may end up in either order.
        return Key_Less(a->object->m_sort_bias, b->object->m_sort_bias);
    }
};

struct Descending {
    bool operator()(const Sort_Entry* a, const Sort_Entry* b) const
    {
        // Swapping the arguments reverses the keys; the bias below still runs upwards.
        if (!Same_Key(a->key, b->key))
            return Key_Less(b->key, a->key);
        return Key_Less(a->object->m_sort_bias, b->object->m_sort_bias);
    }
};

} // namespace

// Allocates everything up front, so filing during a pass needs no memory.
Tridex_Object_Sorter::Tridex_Object_Sorter(const u32* first_capacity, const u32* end_capacity)
{
    u32 count = u32(end_capacity - first_capacity);
    if (count > Max_Slots) {
        JQZ_LOG_ERROR("Object sorter: %u render slots asked for, at most %u kept.", count, Max_Slots);
        count = Max_Slots;
    }
    m_slot_count = count;
    for (u32 slot = 0; slot < count; ++slot) {
        const u32 capacity = first_capacity[slot];
        m_capacity[slot] = capacity;
        m_entries[slot] = new Sort_Entry[capacity]();
        // Sorting moves these pointers while the entries stay where they were filed.
        m_sorted[slot] = new Sort_Entry*[capacity]();
    }
}

Tridex_Object_Sorter::~Tridex_Object_Sorter()
{
    for (u32 slot = 0; slot < m_slot_count; ++slot) {
        delete[] m_entries[slot];
        delete[] m_sorted[slot];
    }
}

void Tridex_Object_Sorter::File(Tridex_Object* object, float key, u32 slot)
{
    if (!object)
        return;
    if (slot >= m_slot_count) {
        const u32 bit = 1u << (slot & 31);
        // Eight words give 256 flags to log a bad slot once. Higher slots wrap round: 300 shares
        // its flag with 44.
        u32& word = m_reported[(slot / 32) & 7];
        if (!(word & bit)) {
            word |= bit;
            JQZ_LOG_ERROR("Object sorter: render slot %u is not below the slot count %u; its objects are not drawn.",
                          slot, m_slot_count);
        }
        return;
    }
    const u32 index = m_fill[slot];
    if (index >= m_capacity[slot])
        return; // full for the rest of the pass
    Sort_Entry& entry = m_entries[slot][index];
    entry.key = key;
    entry.object = object;
    // Set afresh for each entry, so the order left by an earlier sort does not matter after
    // Clear_Slot.
    m_sorted[slot][index] = &entry;
    m_fill[slot] = index + 1;
}

void Tridex_Object_Sorter::Add_With_Position(Tridex_Object* object, const float* position)
{
    if (object)
        File(object, position[2], object->m_render_slot);
}

void Tridex_Object_Sorter::Add(Tridex_Object* object)
{
    // Entry 14 is the z of the translation, matching position[2] above.
    if (object)
        File(object, object->m_world_matrix ? object->m_world_matrix->m[14] : 0.0f, object->m_render_slot);
}

void Tridex_Object_Sorter::Add_Range_With_Positions(Tridex_Object* const* first, Tridex_Object* const* end,
                                                    const float* positions)
{
    // Positions take four floats per object and advance for null objects too, which keeps both
    // arrays in step.
    for (; first != end; ++first, positions += 4)
        Add_With_Position(*first, positions);
}

void Tridex_Object_Sorter::Add_Range(Tridex_Object* const* first, Tridex_Object* const* end)
{
    for (; first != end; ++first)
        Add(*first);
}

// With equal keys, the bias alone orders these objects.
void Tridex_Object_Sorter::Add_To_Slot(Tridex_Object* object, u32 slot) { File(object, 0.0f, slot); }

void Tridex_Object_Sorter::Sort_Slot(u32 slot, u32 mode)
{
    if (slot >= m_slot_count || m_fill[slot] == 0)
        return;
    Sort_Entry** first = m_sorted[slot];
    Sort_Entry** end = first + m_fill[slot];
    // Any other mode leaves the current order.
    if (mode == Sort_Ascending)
        std::sort(first, end, Ascending());
    else if (mode == Sort_Descending)
        std::sort(first, end, Descending());
}

void Tridex_Object_Sorter::Get_Slot_List(u32 slot, Sort_Entry* const*& first, Sort_Entry* const*& end) const
{
    if (slot >= m_slot_count) {
        first = end = nullptr;
        return;
    }
    first = m_sorted[slot];
    end = first + m_fill[slot];
}

void Tridex_Object_Sorter::Clear_Slot(u32 slot)
{
    if (slot < m_slot_count)
        m_fill[slot] = 0;
}

} // namespace JQZ_Ombrelite_Jul_2007
