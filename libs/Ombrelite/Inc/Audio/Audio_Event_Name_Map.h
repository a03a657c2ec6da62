// Audio_Event_Name_Map: event names of the loaded event projects and their system event ids.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"
#include "String/String.h"

namespace JQZ_PLAT_Audio_Oct_2004 {

/// A hash map from event name (case-sensitive, byte for byte) to system event id, in 50 buckets.
/// Walking it bucket by bucket gives a fixed order for the same names inserted in the same order.
class Audio_Event_Name_Map {
public:
    /// Number of buckets.
    static constexpr JQZ_ORVO::u32 Bucket_Count = 50;

    /// One name and its id.
    struct Entry {
        JQZ_ORVO::String m_name; ///< the event's name
        JQZ_ORVO::s32 m_id;      ///< its system event id
    };

    /// The bucket of a name: h = h * 31 + c over its characters (c signed, h wrapping), modulo 50.
    static JQZ_ORVO::u32 Bucket_Of(const char* name) noexcept;

    /// The id stored under name, or null.
    const JQZ_ORVO::s32* Find(const char* name) const noexcept;
    /// The id stored under name, inserting it with id -1 when missing.
    JQZ_ORVO::s32& Find_Or_Insert(const char* name);
    /// The entries of bucket i (0 to 49), in insertion order.
    const JQZ_ORVO::Vector<Entry>& Get_Bucket(JQZ_ORVO::u32 i) const noexcept { return m_buckets[i]; }
    /// Number of names held.
    JQZ_ORVO::u32 Size() const noexcept;

private:
    JQZ_ORVO::Vector<Entry> m_buckets[Bucket_Count];
};

} // namespace JQZ_PLAT_Audio_Oct_2004
