// Entity_Kinds: the kinds the game's entities come in, handed to the entity definitions.
#pragma once

struct Entity_Kinds;

/// Every built-in class and boss class of the game's entities, with the gameplay script helpers the
/// definition script shares with the level scripts.
const Entity_Kinds& Game_Entity_Kinds();
