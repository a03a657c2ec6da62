// Defaults of the saved records.
#include "System/Save_Game_Records.h"

using namespace JQZ_ORVO;

namespace {

// Builds the default player progress by zeroing the record and writing four values at fixed byte
// offsets.
void Put_F32(u8* at, float value) { std::memcpy(at, &value, 4); }

} // namespace

Player_Progress Player_Progress::Make_Default()
{
    Player_Progress p;
    // Must come first, or it would wipe the values below.
    std::memset(&p, 0, sizeof(p));
    Put_F32(p.m_bytes + 4, 3.0f);
    Put_F32(p.m_bytes + 8, 1.0f);
    const u32 mask = 0x0000FFFF;
    std::memcpy(p.m_bytes + 112, &mask, 4);
    Put_F32(p.m_bytes + 116, 3.0f);
    return p;
}
