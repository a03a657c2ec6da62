// Id_Binding_Map and Binding_Handle: ids bound to shared records whose values reach every handle.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Containers/Ref_Counted.h"
#include "DS/Id_Hash_Map.h"

namespace JQZ_ORVO {

class Binding_Handle;

/// The value an id is bound to (in practice the address of a loaded object).
using Binding_Value = void*;

/// Written into a record's ring pointer just before the record is freed.
constexpr u32 Binding_Record_Freed_Marker = 0xDECEA5EDu;

/// The shared record of one id: {count, first handle of its ring (null when none), value}. The
/// map holds one reference, each linked handle one more.
struct Binding_Record {
    u32 m_count;
    Binding_Handle* m_ring;
    Binding_Value m_value;

    /// At count 0: clears every handle still on the ring, marks the record and frees it.
    static void Last_Release(Binding_Record* record) noexcept;
};

static_assert(sizeof(Binding_Record) == By_Pointer_Size(12, 24), "a binding record is {count, ring, value}");

/// A map from ids to binding records. Used by one thread at a time, like its handles.
class Id_Binding_Map : Non_Copyable {
public:
    /// A map of Smear_Bits(size_hint) buckets (at least one) and the value Reset stores.
    Id_Binding_Map(u32 size_hint, Binding_Value default_value);
    ~Id_Binding_Map();

    /// Stores value in the id's record and every handle on its ring; creates the record when
    /// the id is unknown.
    void Set(u32 id, Binding_Value value);
    /// Stores the default value in the id's record and its handles; unknown ids are ignored.
    void Reset(u32 id) noexcept;
    /// A new reference to the id's record, creating it with value 0 when the id is unknown.
    Ref_Block_Ptr<Binding_Record> Get_Binding(u32 id);
    /// True when the id has a record that somebody besides the map holds.
    bool Is_Watched(u32 id) const noexcept;
    /// Stores 0 in every record and handle, then drops the map's references and empties the
    /// buckets; records still held by handles live on until those let go. The map stays usable.
    void Destroy() noexcept;

    /// The value Reset stores.
    Binding_Value Default_Value() const noexcept { return m_default_value; }
    /// The number of buckets.
    u32 Bucket_Count() const noexcept { return m_bindings.Bucket_Count(); }

private:
    static void Store(Binding_Record* record, Binding_Value value) noexcept;

    Binding_Value m_default_value;
    Id_Hash_Map<Ref_Block_Ptr<Binding_Record>> m_bindings;
};

static_assert(sizeof(Id_Binding_Map) == By_Pointer_Size(12, 24), "{default value, id hash map}");

/// Follows one id of a binding map: {previous, next, record, cached value}. The handles of one
/// record form a ring; an unbound handle has null links, no record and value 0. A copy follows
/// the same record (linked into its ring); a move takes the source's place in the ring.
class Binding_Handle {
public:
    Binding_Handle() noexcept = default;
    Binding_Handle(const Binding_Handle& other);
    Binding_Handle(Binding_Handle&& other) noexcept;
    Binding_Handle& operator=(const Binding_Handle& other);
    Binding_Handle& operator=(Binding_Handle&& other) noexcept;
    ~Binding_Handle() { Reset(); }

    /// Follows id in map (unbinding first): takes a reference to its record, copies its value
    /// and joins the end of its ring.
    void Link(Id_Binding_Map& map, u32 id);
    /// Leaves the ring, drops the record; the value becomes 0.
    void Reset() noexcept;

    /// The cached value (no lookup).
    Binding_Value Value() const noexcept { return m_value; }
    /// The cached value as a T*.
    template <class T>
    T* Get() const noexcept { return static_cast<T*>(m_value); }
    /// True while the handle follows a record.
    bool Is_Bound() const noexcept { return static_cast<bool>(m_record); }
    /// The record followed (null when unbound).
    const Binding_Record* Record() const noexcept { return m_record.Get(); }
    /// The next handle on the ring (null when unbound).
    const Binding_Handle* Next() const noexcept { return m_next; }
    /// The previous handle on the ring (null when unbound).
    const Binding_Handle* Prev() const noexcept { return m_prev; }

private:
    friend struct Binding_Record;
    friend class Id_Binding_Map;

    void Join(Ref_Block_Ptr<Binding_Record>&& record) noexcept;
    void Take_Place_Of(Binding_Handle& other) noexcept;

    Binding_Handle* m_prev = nullptr;
    Binding_Handle* m_next = nullptr;
    Ref_Block_Ptr<Binding_Record> m_record;
    Binding_Value m_value = nullptr;
};

static_assert(sizeof(Binding_Handle) == 4 * sizeof(void*), "a handle is {previous, next, record, value}");

} // namespace JQZ_ORVO
