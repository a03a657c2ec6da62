// Level_Decoration_Resources: scenes through the protoscene source, so every block is fetched with its bounds.
#include "Game/Level_Decoration_Resources.h"

#include "Game/Level_Manager.h"
#include "Game/Level_Protoscene_Source.h"
#include "Game/Level_Resource_Set.h"
#include "Resources/Resource_Set.h"
#include "System/Blend_Mesh_Util.h"
#include "System/Game_Resources.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

Scene_Stream* Level_Decoration_Resources::Get_Scene_Stream() { return m_scenes.Get_Scene_Stream(); }

Level* Level_Decoration_Resources::Get_Layer_Level(s32 layer) { return m_levels.Get_Layer_Level(layer); }

s32 Level_Decoration_Resources::Get_Gameplay_Layer() { return m_levels.Get_Gameplay_Layer(); }

void Level_Decoration_Resources::Find_Scene(Resource_Handle& out, u32 id)
{
    m_scenes.Find_Scene(out, id, false);
    if (!out.Value())
        m_scenes.Find_Scene(out, id, true);
}

void Level_Decoration_Resources::Find_Global_Scene_By_Index(Resource_Handle& out, s32 index)
{
    out.Reset();
    Ref_Ptr<Resource_Set> global = Get_Global_Resource_Set();
    if (global && index >= 0)
        m_scenes.Find_Scene(out, global->Map_Index(static_cast<u32>(index)), true);
}

// g++ 12 takes the set's release through its second base for a free of a non-heap pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Level_Decoration_Resources::Find_Blend_Animation(u32 id)
{
    Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data = Find_Blend_Animation_Data(id, true);
    if (data)
        return data;
    // The level's set is the one of the level manager these resources belong to.
    Ref_Ptr<Resource_Set> level_set;
    if (const Level_Resources* level = m_levels.Get_Level_Resources())
        level_set = level->Get_Resource_Set();
    return Find_Blend_Animation_Data(id, false, level_set.Get());
}
#pragma GCC diagnostic pop
