// Level_Decoration_Resources: decorations' scenes, layers and blend animations from the level manager.
#pragma once

#include "Game/Entities/Decor/Scene_Decoration.h"

class Level_Manager;
class Level_Protoscene_Source;

/// The game's decoration resources over a level manager and its protoscene source (neither owned).
class Level_Decoration_Resources final : public Decoration_Resources {
public:
    Level_Decoration_Resources(Level_Manager& levels, Level_Protoscene_Source& scenes)
        : m_levels(levels), m_scenes(scenes)
    {
    }

    JQZ_Ombrelite_Jul_2007::Scene_Stream* Get_Scene_Stream() override;
    JQZ_Ombrelite_Jul_2007::Level* Get_Layer_Level(JQZ_ORVO::s32 layer) override;
    JQZ_ORVO::s32 Get_Gameplay_Layer() override;
    /// The level's set first, then the game-wide sets.
    void Find_Scene(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::u32 id) override;
    void Find_Global_Scene_By_Index(JQZ_Ombrelite_Jul_2007::Resource_Handle& out, JQZ_ORVO::s32 index) override;
    /// The game-wide sets first, then the level's.
    JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Find_Blend_Animation(JQZ_ORVO::u32 id) override;

private:
    Level_Manager& m_levels;
    Level_Protoscene_Source& m_scenes;
};
