// Audio_Slot_Pool: a fixed array of slots with a free list, a count and a mask of the slots in use.
#pragma once

#include "Base/Types.h"

/// N slots (at most 32) of T; taking and returning a slot allocates nothing. A slot taken is reset
/// to T{}. The slot most recently returned is taken first; at the start slot 0 is.
template <class T, JQZ_ORVO::u32 N>
class Audio_Slot_Pool {
    static_assert(N >= 1 && N <= 32, "the mask has one bit per slot");

public:
    Audio_Slot_Pool() noexcept
    {
        for (JQZ_ORVO::u32 i = 0; i < N; ++i)
            m_free[i] = static_cast<JQZ_ORVO::s32>(N - 1 - i);
    }

    /// A free slot, reset; -1 when all are in use.
    JQZ_ORVO::s32 Take() noexcept
    {
        if (m_used_count == N)
            return -1;
        const JQZ_ORVO::s32 slot = m_free[N - 1 - m_used_count];
        ++m_used_count;
        m_used_mask |= 1u << slot;
        m_slots[slot] = T{};
        return slot;
    }

    /// Returns a slot in use to the free list; any other index is ignored.
    void Release(JQZ_ORVO::s32 slot) noexcept
    {
        if (!Is_Used(slot))
            return;
        m_used_mask &= ~(1u << slot);
        --m_used_count;
        m_free[N - 1 - m_used_count] = slot;
    }

    /// True for an index 0 to N-1 whose slot is in use.
    bool Is_Used(JQZ_ORVO::s32 slot) const noexcept
    {
        return slot >= 0 && slot < static_cast<JQZ_ORVO::s32>(N) && (m_used_mask & (1u << slot)) != 0;
    }

    /// The slot at index 0 to N-1 (not checked).
    T& operator[](JQZ_ORVO::s32 slot) noexcept { return m_slots[slot]; }
    const T& operator[](JQZ_ORVO::s32 slot) const noexcept { return m_slots[slot]; }

    /// Slots in use.
    JQZ_ORVO::u32 Used_Count() const noexcept { return m_used_count; }
    /// Bit i set while slot i is in use.
    JQZ_ORVO::u32 Used_Mask() const noexcept { return m_used_mask; }
    /// Number of slots.
    static constexpr JQZ_ORVO::u32 Capacity = N;

private:
    T m_slots[N]{};
    JQZ_ORVO::s32 m_free[N]; // m_free[0 .. N - 1 - m_used_count] are free, the last one taken next
    JQZ_ORVO::u32 m_used_count = 0;
    JQZ_ORVO::u32 m_used_mask = 0;
};
