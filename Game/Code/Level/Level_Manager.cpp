// Level_Manager: a level's data comes with the master stream; layers join when levels have them.
#include "Level/Level_Manager.h"

#include "System/Master_Stream_Container.h"

void Level_Manager::Load_Level(World_Topology*, JQZ_ORVO::u32 level_id)
{
    m_level_id = level_id;
}

bool Level_Manager::Is_Level_Loaded() const
{
    const Master_Stream_Container* streams = Master_Stream_Container::Instance();
    return streams != nullptr && streams->Get_Stream_State(0) == Master_Stream_Container::Stream_Ready;
}

void Level_Manager::Build_Level(bool) { m_built = true; }
void Level_Manager::Unload_Layers() { m_built = false; }
void Level_Manager::Update_Resources(float) {}
