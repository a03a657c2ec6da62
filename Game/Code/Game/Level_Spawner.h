// Level spawner functions: what a level's placed-content script may call, and its mode filters.
#pragma once

#include "Scripting/Script_Instance.h"

/// The kind of game a mode filter is tested against.
struct Spawner_Game_Kind {
    bool m_arcade;    ///< an arcade game
    bool m_coop;      ///< a two-player game
    bool m_challenge; ///< a co-op challenge
};

/// True when modes (nil: null) admits the kind of game: "any", or a list of words among arcade,
/// singleplayer, co-op, challenge and story in any case, with any separator.
bool Spawner_Game_Mode_Ok(const char* modes, const Spawner_Game_Kind& kind);

/// True when platforms (nil: null) admits this build: null, "any", or a text that contains "pc".
bool Spawner_Game_Platform_Ok(const char* platforms);

/// Registers the spawner functions and constants; those that place things find the Level_Manager (and its
/// held cameras) through the instance they are registered in.
void Register_Level_Spawner_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
