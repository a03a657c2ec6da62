// The game's partition: a flat pool of boxes culled against the active camera.
#pragma once

#include "Visibility/Space_Partition.h"

#include "Containers/Owner_Ptr.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Turns the game partitions' culling queries on or off process-wide (on at start); off, they
/// hand out nothing.
void Set_Space_Partition_Camera_Culling(bool on);
/// Whether the game partitions' queries cull (and so hand out anything) now.
bool Is_Space_Partition_Camera_Culling();

/// Up to 4096 items with their boxes, no allocation after construction. A query walks the used
/// part of the pool once and hands out every item in front of the camera's view.
template <class T>
class Game_Space_Partition final : public Space_Partition<T> {
public:
    /// Entries in the pool.
    static constexpr JQZ_ORVO::u32 Entry_Count = 4096;
    /// Slots of the item index.
    static constexpr JQZ_ORVO::u32 Slot_Count = 8192;

    /// Culls against the camera provider registered under camera_id; flat or perspective.
    Game_Space_Partition(JQZ_ORVO::u32 camera_id, bool flat_view);

    /// Needs a View_Cone: any other checker finds nothing.
    void Query(const Volume_Checker& checker, Processor<T>& processor) override;
    /// Adds item; a full pool is reported and the item left out.
    void Insert(const AA_Box& box, T* item) override;
    /// Takes item out; an unknown item is ignored.
    void Remove(T* item) override;
    /// Gives item a new box; an unknown item is ignored.
    void Move(const AA_Box& box, T* item) override;

    /// Number of items held.
    JQZ_ORVO::u32 Get_Item_Count() const { return m_item_count; }

private:
    struct Entry {
        float m_min_x, m_min_y, m_max_x, m_max_y, m_depth;
        T* m_item; // also the free-list link while the entry is free
    };
    // An item's key is its whole address without the low four bits: it only finds the entry (the
    // query walks the pool in entry order), so no address ever decides what is drawn.
    using Key = uintptr_t;
    /// The key of an empty slot: above any address shifted right by four.
    static constexpr Key No_Key = ~Key(0);
    struct Slot {
        Key m_key;
        Entry* m_entry;
    };

    static Key Key_Of(const T* item) { return reinterpret_cast<uintptr_t>(item) >> 4; }
    static JQZ_ORVO::u32 Home_Of(Key key) { return static_cast<JQZ_ORVO::u32>(key % Slot_Count); }
    Entry* Find_Entry(const T* item);
    JQZ_ORVO::u32 Find_Slot_Of(const Entry* entry) const;
    static void Fill(Entry& e, const AA_Box& box);

    Entry m_entries[Entry_Count];
    Entry* m_free;
    JQZ_ORVO::u32 m_used_count = 0;
    JQZ_ORVO::u32 m_used_bits[Entry_Count / 32] = {};
    JQZ_ORVO::u32 m_highest = 0;
    Slot m_slots[Slot_Count];
    JQZ_ORVO::u32 m_item_count = 0;
    JQZ_ORVO::u32 m_camera_id;
    bool m_flat_view;
};

/// Makes game partitions: no object grids, and one game partition for everything else.
class Game_Space_Partition_Factory final : public Space_Partition_Factory {
public:
    Game_Space_Partition_Factory(bool flat_view, JQZ_ORVO::u32 camera_id) : m_camera_id(camera_id), m_flat_view(flat_view) {}
    Object_Partition_Ref Create_Object_Grid(const AA_Box&, float) override { return Object_Partition_Ref(); }
    Object_Partition_Ref Create_Object_Partition(const AA_Box& bounds) override;
    Drawable_Partition_Ref Create_Drawable_Grid(const AA_Box& bounds, float cell_size) override;

private:
    JQZ_ORVO::u32 m_camera_id;
    bool m_flat_view;
};

/// A new game partition factory.
JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> Create_Game_Space_Partition_Factory(bool flat_view, JQZ_ORVO::u32 camera_id);

} // namespace JQZ_Ombrelite_Jul_2007
