// World_Topology: until the world script is read there is one unnamed level and no connections.
#include "Level/World_Topology.h"

void World_Topology::Init(Save_Game_Data*) {}

void World_Topology::Get_Destination(JQZ_ORVO::u32, JQZ_ORVO::u32, JQZ_ORVO::u32& out_level,
                                     JQZ_ORVO::u32& out_object) const
{
    out_level = 0;
    out_object = 0;
}

void Create_World_Topology(JQZ_ORVO::Ref_Ptr<World_Topology>& out) { out = JQZ_ORVO::Ref_Ptr<World_Topology>(new World_Topology); }
