// Test data for the inflater: words, runs, noise and repeats, so that every block type and long matches appear.
#pragma once

#include "Base/Types.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace Stream_Test {

/// size bytes drawn from seed; repeats copy from at most reach bytes back.
inline std::vector<JQZ_ORVO::u8> Mixed_Data(std::size_t size, JQZ_ORVO::u32 seed, std::size_t reach = 300)
{
    using JQZ_ORVO::u32;
    using JQZ_ORVO::u8;
    std::vector<u8> data;
    data.reserve(size);
    u32 state = seed;
    auto next = [&] { state = state * 214013u + 2531011u; return (state >> 16) & 0x7FFF; };
    static const char* words[] = {"stream ", "block ", "unit ", "manifest ", "relocation ", "the ", "of "};
    while (data.size() < size) {
        const u32 kind = next() % 4;
        if (kind == 0) {
            const char* word = words[next() % 7];
            data.insert(data.end(), word, word + std::strlen(word));
        } else if (kind == 1) {
            data.insert(data.end(), next() % 40, static_cast<u8>(next()));
        } else if (kind == 2) {
            for (u32 n = next() % 64; n > 0; --n)
                data.push_back(static_cast<u8>(next()));
        } else if (data.size() > reach) {
            const std::size_t from = data.size() - 1 - next() % reach;
            for (u32 n = 3 + next() % 200; n > 0; --n)
                data.push_back(data[from + n % (data.size() - from)]);
        }
    }
    data.resize(size);
    return data;
}

} // namespace Stream_Test
