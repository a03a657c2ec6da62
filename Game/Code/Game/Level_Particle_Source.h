// Level_Particle_Source: the level manager's layers as the particle manager sees them.
#pragma once

#include "Game/World/Particle_Manager.h"

class Level_Manager;

/// The particle manager's view of a level manager (not owned).
class Level_Particle_Source final : public Particle_Level_Source {
public:
    explicit Level_Particle_Source(Level_Manager& levels) : m_levels(levels) {}

    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Particle_Stream() override;
    JQZ_Ombrelite_Jul_2007::Particle_System* Get_Layer_Particle_System(JQZ_ORVO::s32 layer) override;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Resource_Set> Get_Level_Resource_Set() override;
    JQZ_ORVO::s32 Get_Gameplay_Layer() override;
    void Set_Layer_Particles_Paused(bool paused) override;

private:
    Level_Manager& m_levels;
};
