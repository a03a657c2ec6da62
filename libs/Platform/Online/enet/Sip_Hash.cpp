// SipHash-2-4: two compression rounds per 8-byte word, four finalisation rounds.
#include "Sip_Hash.h"

using namespace JQZ_ORVO;

namespace {

inline u64 Rotl(u64 x, int b) { return (x << b) | (x >> (64 - b)); }

inline u64 Read_Le64(const u8* p)
{
    u64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

struct Sip_State {
    u64 v0, v1, v2, v3;

    void Round()
    {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }

    void Absorb(u64 m)
    {
        v3 ^= m;
        Round();
        Round();
        v0 ^= m;
    }
};

} // namespace

u64 Sip_Hash_24(const Sip_Key& key, const void* data, size_t size)
{
    const u8* bytes = static_cast<const u8*>(data);
    Sip_State s{key.m_k0 ^ 0x736f6d6570736575ull, key.m_k1 ^ 0x646f72616e646f6dull, key.m_k0 ^ 0x6c7967656e657261ull,
                key.m_k1 ^ 0x7465646279746573ull};
    const size_t whole = size - size % 8;
    for (size_t i = 0; i < whole; i += 8)
        s.Absorb(Read_Le64(bytes + i));
    // The last word holds the leftover bytes and, in its top byte, the length.
    u64 last = (u64)(size & 0xFF) << 56;
    for (size_t i = whole; i < size; ++i)
        last |= (u64)bytes[i] << (8 * (i - whole));
    s.Absorb(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

Sip_Key Sip_Key_From_Bytes(const u8 bytes[16])
{
    return Sip_Key{Read_Le64(bytes), Read_Le64(bytes + 8)};
}

bool Tags_Equal(u64 a, u64 b)
{
    // Every bit is looked at whatever the first difference: a forger learns nothing from the time.
    volatile u64 difference = a ^ b;
    u64 folded = difference;
    folded |= folded >> 32;
    folded |= folded >> 16;
    folded |= folded >> 8;
    folded |= folded >> 4;
    folded |= folded >> 2;
    folded |= folded >> 1;
    return (folded & 1) == 0;
}
