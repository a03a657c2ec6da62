// Online_Presence: what the online platform shows the player's friends about this player.
#pragma once

#include "Base/Types.h"

/// Presence kinds.
enum Online_Presence_Kind : JQZ_ORVO::u32 {
    Online_Presence_Idle = 0,
    Online_Presence_Title = 1,
    Online_Presence_Menu = 2,
    Online_Presence_Lobby = 3,
    Online_Presence_Playing = 4,
};

/// Size of a presence text, zero byte included.
constexpr JQZ_ORVO::u32 Online_Presence_Text_Size = 1024;

/// What the playing presence tells of the running game.
struct Online_Presence_Game {
    enum Mode : JQZ_ORVO::u32 { mode_other, mode_story, mode_arcade, mode_challenge };
    Mode m_mode = mode_other;
    bool m_coop = false;
    /// The text that names where the game is: its chapter, or its level in a challenge (-1: no place).
    JQZ_ORVO::s32 m_place_text_id = -1;
};

/// The presence text of kind in the current language; false (and out untouched) for a kind that
/// changes nothing. game describes the running game (null when none runs).
bool Format_Online_Presence(JQZ_ORVO::u32 kind, const Online_Presence_Game* game,
                            char (&out)[Online_Presence_Text_Size]);
/// Logs the kind and publishes its text under the presence key "status"; game describes the
/// running game for the playing text (null when none runs). Nothing is cached: every call
/// publishes again.
void Set_Online_Presence(JQZ_ORVO::u32 kind, const Online_Presence_Game* game = nullptr);
