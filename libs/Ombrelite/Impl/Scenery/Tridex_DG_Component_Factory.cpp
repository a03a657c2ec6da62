// The scene component factory: forwards mesh kinds to the level's minidex.
#include "Scenery/Tridex_DG_Component_Factory.h"

#include "Engine/Level.h"

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Clears the output, then lets kind choose the minidex call that fills it: 200 for a scene mesh,
// 205 for a blend mesh. Another kind, a null level or a level without a minidex leaves the output
// empty. The last parameter is ignored.
void Tridex_DG_Component_Factory::Create(JQZ_ORVO::Owner_Ptr<DG_Node>& out, Scene_Stream& stream, Level* level,
                                         u32 kind, u32 value, u32 collection_id, u32)
{
    out.Reset();
    if (!level || !level->m_minidex)
        return;
    if (kind == 200)
        level->m_minidex->Create_Scene_Mesh(out, stream, value, collection_id);
    else if (kind == 205)
        level->m_minidex->Create_Blend_Mesh(out, stream, value, collection_id);
}

JQZ_ORVO::Ref_Ptr<DG_Component_Factory> Create_Tridex_DG_Component_Factory()
{
    return JQZ_ORVO::Ref_Ptr<DG_Component_Factory>(new Tridex_DG_Component_Factory);
}

} // namespace JQZ_Ombrelite_Jul_2007
