// Blend objects and the mesh blender: the registry lookups and the (still empty) blender creation.
#include "Scenery/Blend_Object.h"
#include "Scenery/Mesh_Blender.h"

namespace JQZ_Ombrelite_Jul_2007 {

Blend_Object* Find_Blend_Object(JQZ_ORVO::u32 id)
{
    return Find_Component<Blend_Object>(id);
}

void Find_Blend_Object_Handle(JQZ_ORVO::u32 id, Weak_Handle<Blend_Object>& handle)
{
    Find_Component_Handle<Blend_Object>(id, handle);
}

void Create_Mesh_Blender(JQZ_ORVO::Owner_Ptr<Mesh_Blender>& out)
{
    out.Reset();
}

} // namespace JQZ_Ombrelite_Jul_2007
