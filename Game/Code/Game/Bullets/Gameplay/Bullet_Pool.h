// Bullet_Pool: a fixed block of slots, aligned for the cache, handed out from a free list.
#pragma once

#include "Base/Types.h"
#include "Exceptions/Assert.h"
#include "Mem/Aligned_Alloc.h"

#include <cstdint>
#include <new>

/// count slots of T in one block aligned to 128 bytes; a slot is taken from the front of the free
/// list and returned to it. Nothing allocates after construction. Main thread only.
template <class T, JQZ_ORVO::u32 count>
class Bullet_Pool {
    static_assert(count % 32 == 0, "the used bits fill whole words");

public:
    static constexpr JQZ_ORVO::u32 slot_count = count;
    /// Words of used bits: slot i is bit i % 32 of word i / 32.
    static constexpr JQZ_ORVO::u32 used_word_count = count / 32;

    Bullet_Pool()
    {
        m_slots = static_cast<T*>(JQZ_ORVO::Aligned_Alloc(sizeof(T) * count, 128));
        JQZ_ASSERT_MSG(m_slots != nullptr, "JQM_ALIGNED_ALLOC: OUT OF MEMORY");
        if (m_slots == nullptr)
            throw std::bad_alloc();
        for (JQZ_ORVO::u32 i = 0; i < count; ++i)
            m_next[i] = i + 1;
    }
    ~Bullet_Pool()
    {
        for (JQZ_ORVO::u32 i = 0; i < count; ++i)
            if (Is_Used(i))
                m_slots[i].~T();
        JQZ_ORVO::Aligned_Free(m_slots);
    }
    Bullet_Pool(const Bullet_Pool&) = delete;
    Bullet_Pool& operator=(const Bullet_Pool&) = delete;

    /// A constructed slot, or null when every slot is used.
    T* Take()
    {
        if (m_free >= count)
            return nullptr;
        const JQZ_ORVO::u32 i = m_free;
        m_free = m_next[i];
        m_used_bits[i / 32] |= 1u << (i % 32);
        ++m_used;
        return new (&m_slots[i]) T();
    }
    /// Destructs a slot of this pool and puts it at the front of the free list.
    void Give_Back(T* slot)
    {
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(m_slots);
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(slot);
        if (at < first || (at - first) % sizeof(T) != 0 || (at - first) / sizeof(T) >= count)
            return;
        const JQZ_ORVO::u32 i = static_cast<JQZ_ORVO::u32>((at - first) / sizeof(T));
        if (!Is_Used(i))
            return;
        slot->~T();
        m_used_bits[i / 32] &= ~(1u << (i % 32));
        m_next[i] = m_free;
        m_free = i;
        --m_used;
    }
    bool Is_Used(JQZ_ORVO::u32 i) const { return (m_used_bits[i / 32] >> (i % 32)) & 1u; }
    /// The used bits of slots 32 * word to 32 * word + 31: a walk over the slots in use skips 32
    /// free ones at a time.
    JQZ_ORVO::u32 Get_Used_Word(JQZ_ORVO::u32 word) const { return m_used_bits[word]; }
    JQZ_ORVO::u32 Get_Used() const { return m_used; }
    bool Is_Full() const { return m_used >= count; }
    const T* Get_Slots() const { return m_slots; }

private:
    T* m_slots = nullptr;
    JQZ_ORVO::u32 m_next[count];
    JQZ_ORVO::u32 m_used_bits[used_word_count] = {};
    JQZ_ORVO::u32 m_free = 0;
    JQZ_ORVO::u32 m_used = 0;
};
