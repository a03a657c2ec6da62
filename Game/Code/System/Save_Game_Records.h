// The fixed-size records that a saved world state stores as raw bytes, with their defaults.
#pragma once

#include "Base/Types.h"
#include "System/Entity_Variables.h"
#include "System/World_Status.h"

#include <cstring>

/// The play session's parameters (52 bytes). Bytes the session never sets stay zero.
struct Game_Session_Parameters {
    /// Game modes at byte 36.
    enum Game_Mode : JQZ_ORVO::s32 { Mode_Story = 0, Mode_Arcade = 1, Mode_Challenge = 2 };

    JQZ_ORVO::u8 m_bytes[52];

    /// All zero.
    static Game_Session_Parameters Make_Default()
    {
        Game_Session_Parameters p;
        std::memset(&p, 0, sizeof(p));
        return p;
    }
    /// Byte 0: non-zero in a co-op game.
    bool Is_Coop() const { return m_bytes[0] != 0; }
    /// Byte 1: a flag of the session.
    JQZ_ORVO::u8 Get_Flag() const { return m_bytes[1]; }
    /// Where the save slot the session saves to is kept: a 32-bit value.
    static constexpr JQZ_ORVO::u32 Save_Slot_At = 4;
    /// The 32-bit value at byte 4: the save slot.
    JQZ_ORVO::s32 Get_Value() const { return Read_S32(Save_Slot_At); }
    /// The save slot, as an index (a negative value is no slot: it reads past the last).
    JQZ_ORVO::u32 Get_Save_Slot() const { return static_cast<JQZ_ORVO::u32>(Read_S32(Save_Slot_At)); }
    /// The 32-bit game mode at byte 36.
    JQZ_ORVO::s32 Get_Game_Mode() const { return Read_S32(36); }
    /// Sets the game mode.
    void Set_Game_Mode(JQZ_ORVO::s32 mode) { std::memcpy(m_bytes + 36, &mode, 4); }

private:
    JQZ_ORVO::s32 Read_S32(JQZ_ORVO::u32 at) const
    {
        JQZ_ORVO::s32 value;
        std::memcpy(&value, m_bytes + at, 4);
        return value;
    }
};

/// One player's progress (208 bytes).
struct Player_Progress {
    JQZ_ORVO::u8 m_bytes[208];

    /// Zero except the float 3.0 at byte 4, 1.0 at byte 8, 0x0000FFFF at byte 112, 3.0 at byte 116.
    static Player_Progress Make_Default();
};


/// A place in the world saved as two words (the last checkpoint, the last challenge teleporter).
struct Saved_Location {
    JQZ_ORVO::u32 m_words[2];
};

static_assert(sizeof(Game_Session_Parameters) == 52, "the session record is 52 bytes");
static_assert(sizeof(Player_Progress) == 208, "a player progress record is 208 bytes");
static_assert(sizeof(Entity_Variables) == 49160, "the entity variable table is 49,160 bytes");
static_assert(sizeof(Saved_Location) == 8, "a saved location is two words");
