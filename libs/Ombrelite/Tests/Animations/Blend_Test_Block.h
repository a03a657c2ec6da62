// A small blend animation held in memory, for tests that play one without a stream.
#pragma once

#include "Animations/Blend_Animation_Data.h"

/// Two channels (target ids 7 and 9) of five frames at 0.1 s, so 0.4 s long: 0..4 and 10..50.
struct alignas(16) Blend_Test_Block {
    JQZ_Core_Dec_2005::Blend_Animation_Block m_block;
    JQZ_Core_Dec_2005::Blend_Channel_Range m_channels[2];
    JQZ_ORVO::u32 m_ids[2] = {7, 9};
    float m_a[5] = {0, 1, 2, 3, 4};
    float m_b[5] = {10, 20, 30, 40, 50};

    Blend_Test_Block()
    {
        m_channels[0] = {m_a, m_a + 5};
        m_channels[1] = {m_b, m_b + 5};
        m_block = {0.1f, m_channels, 0, m_ids, m_ids + 2};
    }
};
