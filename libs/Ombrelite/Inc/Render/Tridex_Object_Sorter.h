// The object sorter: files a view pass's objects into render slots and orders each slot.
#pragma once

#include "Scenery/Tridex_Object_Source.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Tridex_Object;

/// One filed object with its key.
struct Sort_Entry {
    float key;
    Tridex_Object* object;
};

/// Slot sort modes.
enum Sort_Mode : JQZ_ORVO::u32 {
    Sort_Ascending = 0,  ///< by key, ties by the object's sort bias
    Sort_Descending = 1, ///< by key downwards, ties by the object's sort bias (upwards)
    Sort_None = 2,       ///< filing order (so is any other value)
};

/// The renderer's only object processor. All memory is taken at construction; filing is a store.
class Tridex_Object_Sorter final : public Tridex_Object_Processor {
public:
    /// At most this many slots.
    static constexpr JQZ_ORVO::u32 Max_Slots = 24;

    /// One slot per capacity of [first, end); slots past Max_Slots are refused with a log line.
    Tridex_Object_Sorter(const JQZ_ORVO::u32* first_capacity, const JQZ_ORVO::u32* end_capacity);
    ~Tridex_Object_Sorter() override;
    Tridex_Object_Sorter(const Tridex_Object_Sorter&) = delete;
    Tridex_Object_Sorter& operator=(const Tridex_Object_Sorter&) = delete;

    void Add_With_Position(Tridex_Object* object, const float* position) override;
    void Add(Tridex_Object* object) override;
    void Add_Range_With_Positions(Tridex_Object* const* first, Tridex_Object* const* end,
                                  const float* positions) override;
    void Add_Range(Tridex_Object* const* first, Tridex_Object* const* end) override;
    void Set_View_Setup(const View_Setup* view) override { m_view = view; }

    /// Files object into slot with key 0 (mesh batches).
    void Add_To_Slot(Tridex_Object* object, JQZ_ORVO::u32 slot) override;
    /// Orders the slot's list by mode (an empty slot is left alone).
    void Sort_Slot(JQZ_ORVO::u32 slot, JQZ_ORVO::u32 mode);
    /// The slot's list [first, end) (empty for a slot past the count).
    void Get_Slot_List(JQZ_ORVO::u32 slot, Sort_Entry* const*& first, Sort_Entry* const*& end) const;
    /// Empties the slot.
    void Clear_Slot(JQZ_ORVO::u32 slot);
    /// Number of slots.
    JQZ_ORVO::u32 Get_Slot_Count() const { return m_slot_count; }
    /// The view last handed over (only stored).
    const View_Setup* Get_View_Setup() const { return m_view; }

private:
    void File(Tridex_Object* object, float key, JQZ_ORVO::u32 slot);

    const View_Setup* m_view = nullptr;
    JQZ_ORVO::u32 m_slot_count = 0;
    JQZ_ORVO::u32 m_fill[Max_Slots] = {};
    JQZ_ORVO::u32 m_capacity[Max_Slots] = {};
    Sort_Entry* m_entries[Max_Slots] = {};
    Sort_Entry** m_sorted[Max_Slots] = {};
    // One bit per slot number already reported as past the count (a byte holds the slot).
    JQZ_ORVO::u32 m_reported[256 / 32] = {};
};

} // namespace JQZ_Ombrelite_Jul_2007
