// Flow_Align: the colour of a polarity.
#include "Game/Entities/Core/Flow_Align.h"

// Copies one of three fixed opaque colours into out_rgba, which must have room for four floats.
void Flow_Align::Get_Color(JQZ_ORVO::s32 value, float out_rgba[4])
{
    static const float light[4] = {0.0f, 0.6f, 1.0f, 1.0f};
    static const float neutral[4] = {1.0f, 0.8f, 0.0f, 1.0f};
    static const float other[4] = {1.0f, 0.1f, 0.0f, 1.0f};
    // SWAP and UNDEFINED share DARK's colour.
    const float* colour = value == LIGHT ? light : value == NEUTRAL ? neutral : other;
    for (int i = 0; i < 4; ++i)
        out_rgba[i] = colour[i];
}
