// Network_Properties: the typed key-value store in which online sessions carry their parameters.
#pragma once

#include "Base/Types.h"
#include "String/String.h"

#include <map>

/// Keys of the session properties (valid when below npk_count).
enum Network_Property_Key : JQZ_ORVO::s32 {
    npk_user_index = 0,      ///< int: the local user whose name becomes the gamer's
    npk_user_name = 1,       ///< text
    npk_invited = 2,         ///< bool: a session made from an invitation
    npk_search_start = 3,    ///< int
    npk_search_count = 4,    ///< int
    npk_public_slots = 5,    ///< unsigned, lobby data "public_slots"
    npk_private_slots = 6,   ///< unsigned, lobby data "private_slots" (0: a public lobby)
    npk_game_mode = 7,       ///< unsigned, lobby data "game_mode"
    npk_game_level = 8,      ///< unsigned, lobby data "game_level"
    npk_is_new_game = 9,     ///< bool, lobby data "is_new_game"
    npk_arcade_chapter = 10, ///< unsigned, lobby data "arcade_chapter"
    npk_count = 11,
};

/// At most one value per key, kept as text: numbers in decimal, booleans as "1" or "0". The same
/// map feeds lobby data (text) and game code (numbers).
class Network_Properties {
public:
    /// The key's name ("game_level"...), null for a key that is not valid.
    static const char* Get_Key_Name(JQZ_ORVO::s32 key);
    /// True for the keys that travel as lobby data (5 to 10).
    static bool Is_Lobby_Key(JQZ_ORVO::s32 key);

    // Each replaces any earlier value of the key.
    void Set_Int(JQZ_ORVO::s32 key, JQZ_ORVO::s32 value);
    void Set_Unsigned(JQZ_ORVO::s32 key, JQZ_ORVO::u32 value);
    void Set_Bool(JQZ_ORVO::s32 key, bool value);
    void Set_Text(JQZ_ORVO::s32 key, const JQZ_ORVO::String& value);
    /// Erases the key when present.
    void Remove(JQZ_ORVO::s32 key);

    /// True with the value when the key is present and its text converts; otherwise false and
    /// the out value is not to be used.
    bool Try_Get_Int(JQZ_ORVO::s32 key, JQZ_ORVO::s32& out) const;
    bool Try_Get_Unsigned(JQZ_ORVO::s32 key, JQZ_ORVO::u32& out) const;
    bool Try_Get_Bool(JQZ_ORVO::s32 key, bool& out) const;
    bool Try_Get_Text(JQZ_ORVO::s32 key, JQZ_ORVO::String& out) const;

    /// As Try_Get_; a missing or unconvertible value is a programming error: an assertion
    /// report, then 0 (false) when it is dismissed.
    JQZ_ORVO::s32 Get_Int(JQZ_ORVO::s32 key) const;
    JQZ_ORVO::u32 Get_Unsigned(JQZ_ORVO::s32 key) const;
    bool Get_Bool(JQZ_ORVO::s32 key) const;

private:
    std::map<JQZ_ORVO::s32, JQZ_ORVO::String> m_map;
};
