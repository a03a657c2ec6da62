// Game_Movies: the native movies the game loads by name, registered with the movie loader.
#pragma once

class Movie_Loader;

/// Registers "menu", "hud" and "transitions".
void Register_Game_Movies(Movie_Loader& loader);
