// Binding records, the id binding map and the rings of handles that follow its ids.
#include "DS/Id_Binding_Map.h"

#include "DS/Smear_Bits.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <cstdint>
#include <new>
#include <utility>

namespace JQZ_ORVO {

namespace {

u32 Bucket_Count_For(u32 size_hint) noexcept
{
    // A map of 0 buckets cannot hash; one bucket is always enough to be correct.
    const u32 n = Smear_Bits(size_hint);
    return n ? n : 1;
}

// Makes a record with no handles on its ring. The memory comes from Aligned_Alloc, which is why
// Last_Release returns it with Aligned_Free and not with delete.
Ref_Block_Ptr<Binding_Record> New_Record(Binding_Value value)
{
    void* block = Aligned_Alloc(sizeof(Binding_Record));
    if (!block) {
        JQZ_ASSERT_MSG(block, "Binding_Record: OUT OF MEMORY");
        // The assertion may return when it is ignored, so the exception still stops a null block
        // from being used.
        throw std::bad_alloc();
    }
    Binding_Record* record = new (block) Binding_Record{0, nullptr, value};
    return Ref_Block_Ptr<Binding_Record>(record);
}

} // namespace

// Nulls the cached value of any handle still on the ring before the memory goes. The next link is
// read from the handles, not from the record, so the walk ends before the ring pointer is
// overwritten with the marker.
void Binding_Record::Last_Release(Binding_Record* record) noexcept
{
    if (Binding_Handle* first = record->m_ring) {
        Binding_Handle* h = first;
        do {
            h->m_value = nullptr;
            h = h->m_next;
        } while (h != first);
    }
    record->m_ring = reinterpret_cast<Binding_Handle*>(static_cast<uintptr_t>(Binding_Record_Freed_Marker));
    Aligned_Free(record);
}

Id_Binding_Map::Id_Binding_Map(u32 size_hint, Binding_Value default_value)
    : m_default_value(default_value), m_bindings(Bucket_Count_For(size_hint))
{
}

Id_Binding_Map::~Id_Binding_Map()
{
    Destroy();
}

// Each handle caches the value, so a change is pushed to the whole ring here and readers needn't
// visit the record. The ring is circular, so the walk stops when it meets its first handle again.
void Id_Binding_Map::Store(Binding_Record* record, Binding_Value value) noexcept
{
    record->m_value = value;
    if (Binding_Handle* first = record->m_ring) {
        Binding_Handle* h = first;
        do {
            h->m_value = value;
            h = h->m_next;
        } while (h != first);
    }
}

// An existing record is updated in place, never replaced, because handles are tied to the record
// and would miss the values of a new one.
void Id_Binding_Map::Set(u32 id, Binding_Value value)
{
    if (Ref_Block_Ptr<Binding_Record>* found = m_bindings.Find(id)) {
        Store(found->Get(), value);
        return;
    }
    m_bindings.Insert(id, New_Record(value));
}

// Resets the value, not the entry: the record and its handles stay, and an unknown id is left
// unknown.
void Id_Binding_Map::Reset(u32 id) noexcept
{
    if (Ref_Block_Ptr<Binding_Record>* found = m_bindings.Find(id))
        Store(found->Get(), m_default_value);
}

// Asking for an unknown id adds it, with null and not the default value, so a handle can link to
// an id before its first Set.
Ref_Block_Ptr<Binding_Record> Id_Binding_Map::Get_Binding(u32 id)
{
    if (Ref_Block_Ptr<Binding_Record>* found = m_bindings.Find(id))
        return *found;
    return m_bindings.Insert(id, New_Record(nullptr));
}

bool Id_Binding_Map::Is_Watched(u32 id) const noexcept
{
    const Ref_Block_Ptr<Binding_Record>* found = m_bindings.Find(id);
    // The map holds one reference itself, so a second one means that somebody outside does too.
    return found && found->Ref_Count() >= 2;
}

// Handles may keep records alive after the map lets go, so the values are nulled first; such
// handles then read null rather than a stale pointer.
void Id_Binding_Map::Destroy() noexcept
{
    m_bindings.For_Each([](Id_Hash_Map<Ref_Block_Ptr<Binding_Record>>::Entry& e) { Store(e.m_value.Get(), nullptr); });
    m_bindings.Clear();
}

Binding_Handle::Binding_Handle(const Binding_Handle& other)
{
    if (other.m_record)
        Join(Ref_Block_Ptr<Binding_Record>(other.m_record));
}

Binding_Handle::Binding_Handle(Binding_Handle&& other) noexcept
{
    Take_Place_Of(other);
}

Binding_Handle& Binding_Handle::operator=(const Binding_Handle& other)
{
    if (this != &other) {
        // Holding the record here keeps it alive through Reset, which may drop the last other
        // reference to it.
        Ref_Block_Ptr<Binding_Record> record(other.m_record); // other may be on our ring
        Reset();
        if (record)
            Join(std::move(record));
    }
    return *this;
}

Binding_Handle& Binding_Handle::operator=(Binding_Handle&& other) noexcept
{
    if (this != &other) {
        Reset();
        Take_Place_Of(other);
    }
    return *this;
}

// The record is fetched before the old link is cut. If fetching throws, the handle keeps its old
// binding, and linking again to the same id can't free the record in between.
void Binding_Handle::Link(Id_Binding_Map& map, u32 id)
{
    Ref_Block_Ptr<Binding_Record> record = map.Get_Binding(id);
    Reset();
    Join(std::move(record));
}

// The handle must be off any ring, as its links are overwritten without being unhooked.
void Binding_Handle::Join(Ref_Block_Ptr<Binding_Record>&& record) noexcept
{
    m_record = std::move(record);
    Binding_Record* r = m_record.Get();
    m_value = r->m_value;
    if (Binding_Handle* first = r->m_ring) {
        // The end of the ring is just before its first handle.
        m_next = first;
        m_prev = first->m_prev;
        m_prev->m_next = this;
        first->m_prev = this;
    } else {
        m_prev = m_next = this;
        r->m_ring = this;
    }
}

// The handle slips into the other's position on the ring, so the order is kept and the record
// isn't asked for a further reference. This handle must be unlinked beforehand.
void Binding_Handle::Take_Place_Of(Binding_Handle& other) noexcept
{
    if (!other.m_record)
        return;
    m_record = std::move(other.m_record);
    m_value = other.m_value;
    // A handle alone on its ring links to itself; copying those links would leave this one
    // pointing at the emptied handle.
    if (other.m_next == &other) {
        m_prev = m_next = this;
    } else {
        m_prev = other.m_prev;
        m_next = other.m_next;
        m_prev->m_next = this;
        m_next->m_prev = this;
    }
    // The record may start its ring at the old handle, so that entry has to follow the move.
    if (m_record->m_ring == &other)
        m_record->m_ring = this;
    other.m_prev = other.m_next = nullptr;
    other.m_value = nullptr;
}

void Binding_Handle::Reset() noexcept
{
    if (Binding_Record* r = m_record.Get()) {
        // The last handle leaves an empty ring, marked by null; otherwise the neighbours close the
        // gap and the record's entry moves on if it pointed here.
        if (m_next == this) {
            r->m_ring = nullptr;
        } else {
            m_prev->m_next = m_next;
            m_next->m_prev = m_prev;
            if (r->m_ring == this)
                r->m_ring = m_next;
        }
    }
    m_prev = m_next = nullptr;
    m_value = nullptr;
    // The reference goes last, since dropping it may free the record whose ring was just edited.
    m_record.Reset();
}

} // namespace JQZ_ORVO
