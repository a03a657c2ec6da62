// Level_Particle_Source: each question passed on to the level manager.
#include "Game/Level_Particle_Source.h"

#include "Engine/Stream_Scene_Source.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Resources/Resource_Set.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// Adapts the level manager to the questions the particle manager asks, keeping no state and
// forwarding each call at once.
Scene_Stream* Level_Particle_Source::Get_Particle_Stream() { return m_levels.Get_Scene_Source(); }

Particle_System* Level_Particle_Source::Get_Layer_Particle_System(s32 layer)
{
    return m_levels.Get_Layer_Particle_System(layer);
}

Ref_Ptr<Resource_Set> Level_Particle_Source::Get_Level_Resource_Set()
{
    const Level_Resources* resources = m_levels.Get_Level_Resources();
    // An empty reference stands for no level resources; the set itself can also be null, for
    // instance while a resource script is still loading.
    return resources != nullptr ? resources->Get_Resource_Set() : Ref_Ptr<Resource_Set>();
}

s32 Level_Particle_Source::Get_Gameplay_Layer() { return m_levels.Get_Gameplay_Layer(); }

void Level_Particle_Source::Set_Layer_Particles_Paused(bool paused) { m_levels.Set_Layer_Particles_Paused(paused); }
