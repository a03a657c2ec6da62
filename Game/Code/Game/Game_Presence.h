// Game_Presence: the online presence that names the running game's mode and place.
#pragma once

#include "Base/Types.h"

class Game_Manager;
class World_Topology;

/// The text that names where a game of the presence mode (Online_Presence_Game::Mode) is at level:
/// the level itself in a challenge, else its chapter; in the boss rooms' group, the chapter of the
/// room's place in it. -1 without a world.
JQZ_ORVO::s32 Presence_Place_Text_Id(JQZ_ORVO::u32 mode, const World_Topology* topology, JQZ_ORVO::u32 level);

/// Publishes the playing presence of manager's game (with no place while the game is being built
/// or torn down and has no level).
void Publish_Playing_Presence(const Game_Manager& manager);
