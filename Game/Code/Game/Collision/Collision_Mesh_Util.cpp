// Placeholder until the mesh walk lands: no collision meshes.
#include "Game/Collision/Collision_Mesh_Util.h"

void Collision_Mesh_Util::Build_Polygons(JQZ_Ombrelite_Jul_2007::Scene_Stream&, const JQZ_Ombrelite_Jul_2007::Scene_Desc&,
                                         const JQZ_ORVO::Mtx44&, Collision_Polygon_Callback, void*)
{
}

void Collision_Mesh_Util::Walk_Triangles(JQZ_Ombrelite_Jul_2007::Scene_Stream&, const JQZ_Ombrelite_Jul_2007::Scene_Desc&,
                                         const JQZ_ORVO::Mtx44&, Collision_Triangle_Callback, void*)
{
}
