// Game_Movies: the native movies the game loads by name, registered with the movie loader.
#pragma once

class Movie_Loader;

/// Registers "menu", "hud", "transitions" and the cinematics "opening" and "ending".
void Register_Game_Movies(Movie_Loader& loader);
