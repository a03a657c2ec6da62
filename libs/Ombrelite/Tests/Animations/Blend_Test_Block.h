// A small blend animation block held in memory, for tests that play one without a stream.
#pragma once

#include "Animations/Blend_Animation_Data.h"
#include "Mem/Stream_Arena.h"

#include <cstring>

/// Two channels (target ids 7 and 9) of five frames at 0.1 s, so 0.4 s long: 0..4 and 10..50. The
/// block is stream arena memory laid out as a loaded payload (header, channel records, ids, then
/// the values; the second channel ends at the block's end), its words stream references.
class Blend_Test_Block {
public:
    static constexpr JQZ_ORVO::u32 Channels_At = 32, Ids_At = 48, Values_At = 56, Bytes = 96;

    Blend_Test_Block() : m_bytes(Bytes)
    {
        const JQZ_ORVO::u32 ids[2] = {7, 9};
        const float values[10] = {0, 1, 2, 3, 4, 10, 20, 30, 40, 50};
        std::memcpy(m_bytes.data() + Ids_At, ids, sizeof ids);
        std::memcpy(m_bytes.data() + Values_At, values, sizeof values);
        for (JQZ_ORVO::u32 i = 0; i < 2; ++i)
            Channels()[i] = {{Ref_At(Values_At + 20 * i)}, {Ref_At(Values_At + 20 * i + 20)}};
        Block() = {0.1f, {Ref_At(Channels_At)}, 0, {Ref_At(Ids_At)}, {Ref_At(Ids_At + 8)}};
    }
    // A copy's words would name the original's memory.
    Blend_Test_Block(const Blend_Test_Block&) = delete;
    Blend_Test_Block& operator=(const Blend_Test_Block&) = delete;

    /// The block's header.
    JQZ_Core_Dec_2005::Blend_Animation_Block& Block()
    {
        return *reinterpret_cast<JQZ_Core_Dec_2005::Blend_Animation_Block*>(m_bytes.data());
    }
    /// The two channel records.
    JQZ_Core_Dec_2005::Blend_Channel_Record* Channels()
    {
        return reinterpret_cast<JQZ_Core_Dec_2005::Blend_Channel_Record*>(m_bytes.data() + Channels_At);
    }
    /// The stream reference of the block's byte at offset (offset may be Bytes).
    JQZ_ORVO::Stream_Ref Ref_At(JQZ_ORVO::u32 offset) const { return JQZ_ORVO::Stream_Ref_Of(m_bytes.data()) + offset; }

private:
    JQZ_ORVO::Stream_Bytes m_bytes;
};
