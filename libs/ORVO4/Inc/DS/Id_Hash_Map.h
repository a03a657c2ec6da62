// Id_Hash_Map: a hash map from 32-bit ids to values with a fixed bucket count.
#pragma once

#include "Base/Types.h"
#include "Containers/Nested_Array.h"
#include "Exceptions/Assert.h"

namespace JQZ_ORVO {

/// Buckets are vectors of {id, value}; the bucket of an id is id modulo the bucket count; entries
/// keep their insertion order and an id occurs at most once. The bucket count never changes.
template <class V = u32>
class Id_Hash_Map {
public:
    struct Entry {
        u32 m_id;
        V m_value;
    };

    /// A map of bucket_count empty buckets (never 0).
    explicit Id_Hash_Map(u32 bucket_count) : m_buckets(bucket_count)
    {
        JQZ_ASSERT(bucket_count != 0);
    }

    /// The number of buckets.
    u32 Bucket_Count() const noexcept { return m_buckets.Size(); }

    /// The value of id, or null when absent.
    V* Find(u32 id) noexcept
    {
        for (Entry& e : Bucket_Of(id))
            if (e.m_id == id)
                return &e.m_value;
        return nullptr;
    }
    const V* Find(u32 id) const noexcept { return const_cast<Id_Hash_Map*>(this)->Find(id); }

    /// Inserts id with value when absent; returns the value stored for id either way.
    V& Insert(u32 id, const V& value)
    {
        if (V* found = Find(id))
            return *found;
        return Bucket_Of(id).Append(Entry{id, value}).m_value;
    }

    /// Removes id when present (the bucket keeps its order); returns whether it was.
    bool Remove(u32 id)
    {
        Vector<Entry>& bucket = Bucket_Of(id);
        for (u32 i = 0; i < bucket.Size(); ++i)
            if (bucket[i].m_id == id) {
                bucket.Remove_At(i);
                return true;
            }
        return false;
    }

    /// Removes every entry and frees every bucket's storage; the bucket count is kept.
    void Clear() noexcept
    {
        for (Vector<Entry>& bucket : m_buckets)
            bucket.Free();
    }

    /// The bucket that holds (or would hold) id.
    Vector<Entry>& Bucket_Of(u32 id) noexcept { return m_buckets[id % m_buckets.Size()]; }
    const Vector<Entry>& Bucket_Of(u32 id) const noexcept { return m_buckets[id % m_buckets.Size()]; }

    /// Calls fn(entry) for every entry: bucket 0 to n - 1, each front to back.
    template <class Fn>
    void For_Each(Fn&& fn)
    {
        for (Vector<Entry>& bucket : m_buckets)
            for (Entry& e : bucket)
                fn(e);
    }
    template <class Fn>
    void For_Each(Fn&& fn) const
    {
        for (const Vector<Entry>& bucket : m_buckets)
            for (const Entry& e : bucket)
                fn(e);
    }

private:
    Nested_Array<Entry> m_buckets;
};

static_assert(sizeof(Id_Hash_Map<u32>::Entry) == 8, "an entry is {id, value}");

} // namespace JQZ_ORVO
