// Gfx_Random: the effects' shared generator.
#include "Game/Gfx_Effects/Gfx_Random.h"

// One for the process: effects never change a game, so games side by side may share it.
Gfx_Random& Get_Gfx_Random()
{
    static Gfx_Random random;
    return random;
}
