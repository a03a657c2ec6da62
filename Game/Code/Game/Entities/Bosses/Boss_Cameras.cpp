// Boss_Cameras: the in-game cameras the bosses steer.
#include "Game/Entities/Bosses/Boss_Cameras.h"

#include "Game/Camera/Ingame_Camera.h"
#include "Game/Game_Manager.h"

using namespace JQZ_ORVO;

namespace {
// Hands out a camera by index from one of two sources: the installed list while there is one,
// otherwise the game manager.
bool g_installed = false;
Ingame_Camera* g_cameras[Boss_Cameras::count] = {nullptr, nullptr};
} // namespace

Ingame_Camera* Boss_Cameras::Get(u32 index)
{
    if (index >= count)
        return nullptr;
    // An installed entry that is null comes back as null, without falling back to the game
    // manager.
    if (g_installed)
        return g_cameras[index];
    Game_Manager* game = Game_Manager::Get();
    return game != nullptr ? game->Get_Ingame_Camera(index) : nullptr;
}

void Boss_Cameras::Install(Ingame_Camera* const* cameras)
{
    g_installed = cameras != nullptr;
    for (u32 i = 0; i < count; ++i)
        g_cameras[i] = cameras != nullptr ? cameras[i] : nullptr;
}
