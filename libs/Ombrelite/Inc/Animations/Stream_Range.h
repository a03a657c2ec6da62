// Arrays that animation records name with a pair of reference words, and the check that such a word
// names memory inside one loaded block.
#pragma once

#include "Base/Types.h"
#include "Mem/Stream_Arena.h"

namespace JQZ_Core_Dec_2005 {

/// {begin, end} of an array a record names, as pointers.
template <class T>
struct Stream_Range {
    const T* m_begin = nullptr; ///< first element
    const T* m_end = nullptr;   ///< one past the last
    /// Number of elements.
    JQZ_ORVO::u32 Size() const noexcept { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// The array [begin, end) of a checked record. The end is begin's memory plus the words' distance,
/// so the range stays whole even where the end word would name no memory of its own. A pair that
/// is reversed or whose begin names nothing gives an empty range.
template <class T>
Stream_Range<T> Stream_Range_Of(JQZ_ORVO::Stream_Ptr<const T> begin, JQZ_ORVO::Stream_Ptr<const T> end) noexcept
{
    const T* first = begin.Get();
    if (!first || end.Ref() < begin.Ref())
        return {};
    return {first, first + (end.Ref() - begin.Ref()) / sizeof(T)};
}

/// A loaded block seen through its reference: a word names memory inside the block when its
/// distance from the block's reference lies inside, so a range may end at the block's very end.
class Stream_Block_Extent {
public:
    /// Over [begin, begin + bytes); names nothing when that memory is not inside the stream arena.
    Stream_Block_Extent(const void* begin, JQZ_ORVO::u32 bytes) noexcept
    {
        if (begin && JQZ_ORVO::Stream_Arena_Contains(begin, bytes) && JQZ_ORVO::Try_Stream_Ref(begin, m_ref)) {
            m_begin = static_cast<const JQZ_ORVO::u8*>(begin);
            m_size = bytes;
        }
    }

    /// True when the block lies inside the arena.
    bool Is_Valid() const noexcept { return m_begin != nullptr; }
    /// The block's first byte (null when not valid).
    const JQZ_ORVO::u8* Begin() const noexcept { return m_begin; }
    /// Bytes of the block.
    JQZ_ORVO::u32 Size() const noexcept { return m_size; }

    /// The memory ref names when [ref, ref + bytes) lies inside the block and its address is a
    /// multiple of align (a power of two); null otherwise, and for ref 0.
    const JQZ_ORVO::u8* At(JQZ_ORVO::Stream_Ref ref, JQZ_ORVO::u64 bytes, JQZ_ORVO::u32 align) const noexcept
    {
        if (!m_begin || ref == 0)
            return nullptr;
        // Below the block's reference the distance wraps past the block (the block ends below 4 GiB).
        const JQZ_ORVO::u32 offset = ref - m_ref;
        if (offset > m_size || bytes > m_size - offset)
            return nullptr;
        const JQZ_ORVO::u8* p = m_begin + offset;
        return (reinterpret_cast<std::uintptr_t>(p) & (align - 1)) == 0 ? p : nullptr;
    }

private:
    const JQZ_ORVO::u8* m_begin = nullptr;
    JQZ_ORVO::Stream_Ref m_ref = 0;
    JQZ_ORVO::u32 m_size = 0;
};

} // namespace JQZ_Core_Dec_2005
