// Game_Presence: the online presence that names the running game's mode and place.
#pragma once

class Game_Manager;

/// Publishes the playing presence of manager's game (with no place while the game is being built
/// or torn down and has no level).
void Publish_Playing_Presence(const Game_Manager& manager);
