// Gfx_Random: the effects' shared generator.
#include "Game/Gfx_Effects/Gfx_Random.h"

Gfx_Random& Get_Gfx_Random()
{
    static Gfx_Random random;
    return random;
}
