// Level_Protoscene_Source: protoscenes found in the game's or the level's resources, placed in the gameplay level.
#pragma once

#include "Game/Entities/Proto/Protoscene_Helper.h"

class Level_Manager;

/// The game's protoscene source over a level manager (not owned).
class Level_Protoscene_Source final : public Protoscene_Source {
public:
    explicit Level_Protoscene_Source(Level_Manager& levels) : m_levels(levels) {}

    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override;
    JQZ_Ombrelite_Jul_2007::Level* Get_Gameplay_Level() override;
    /// global: the "GLOBAL" set, then the script-declared set; otherwise the level's set. Only scenes a
    /// set asked for are found.
    void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 name_id, bool global) override;

private:
    Level_Manager& m_levels;
};
