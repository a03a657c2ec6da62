// Entity_Variables: one 32-bit value per placed object and level, kept across visits and saved.
#pragma once

#include "Base/Types.h"

/// A fixed table of (level id, item id) -> value, sorted by key. Its bytes are the saved image
/// (49,160 bytes, little-endian): 4096 keys, 4096 values, the key count and the pass state.
class Entity_Variables {
public:
    /// Most keys the table holds.
    static constexpr JQZ_ORVO::u32 max_entries = 4096;

    /// The pass running on the table.
    enum State : JQZ_ORVO::u32 { state_none = 0, state_save = 1, state_load = 2 };

    /// A key: the level's id and the object's item id.
    struct Key {
        JQZ_ORVO::u32 m_level_id;
        JQZ_ORVO::u32 m_item_id;
    };

    /// Empty: no keys, state_none, every entry zero.
    Entity_Variables();

    /// No keys; every entry zero (the state stays).
    void Clear();

    /// Starts a save pass (expects state_none).
    void Begin_Save();
    /// Starts a load pass (expects state_none).
    void Begin_Load();
    /// Ends the pass.
    void End();
    /// The current pass.
    State Get_State() const { return static_cast<State>(m_state); }

    /// Whether the table holds a value for the key.
    bool Has(JQZ_ORVO::u32 level_id, JQZ_ORVO::u32 item_id) const;
    /// The key's value, 0 when absent.
    JQZ_ORVO::s32 Get(JQZ_ORVO::u32 level_id, JQZ_ORVO::u32 item_id) const;
    /// Overwrites the key's value or inserts the key at its sorted place. A full table refuses
    /// a new key (assertion, then nothing stored).
    void Set(JQZ_ORVO::u32 level_id, JQZ_ORVO::u32 item_id, JQZ_ORVO::s32 value);

    /// Keys in use.
    JQZ_ORVO::u32 Get_Count() const { return m_item_cnt; }
    /// Key i (below Get_Count).
    const Key& Get_Key(JQZ_ORVO::u32 i) const { return m_item_ids[i]; }
    /// Value of key i (below Get_Count).
    JQZ_ORVO::s32 Get_Value(JQZ_ORVO::u32 i) const { return m_values[i]; }

    /// Whether an image read from a save or a peer can be used: at most 4096 keys, a known
    /// state and keys in strictly ascending order. A table that fails is damaged.
    bool Is_Valid_Image() const;

    /// The key order of the image: item id as a signed number, then level id unsigned.
    static bool Key_Less(const Key& a, const Key& b);

private:
    // Index of the first key not below (level, item) among the keys in use.
    JQZ_ORVO::u32 Lower_Bound(const Key& key) const;
    // Keys in use, never more than the arrays hold (a damaged count reads as the capacity).
    JQZ_ORVO::u32 Used() const { return m_item_cnt <= max_entries ? m_item_cnt : max_entries; }

    Key m_item_ids[max_entries];
    JQZ_ORVO::s32 m_values[max_entries];
    JQZ_ORVO::u32 m_item_cnt;
    JQZ_ORVO::u32 m_state;
};

static_assert(sizeof(Entity_Variables) == 49160, "the entity variables image is 49,160 bytes");
