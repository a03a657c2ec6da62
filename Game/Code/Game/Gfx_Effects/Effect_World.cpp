// Effect_World: the level's render world for the effects' generated meshes.
#include "Game/Gfx_Effects/Effect_World.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "System/Master_Stream.h"

#include "Engine/Level.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

Minidex* Get_Effect_World(Protoscene_Source* source, Generated_Mesh_Desc& base)
{
    Level* level = source != nullptr ? source->Get_Gameplay_Level() : nullptr;
    if (level == nullptr || !level->m_minidex)
        return nullptr;
    // Meshes whose table entry is missing still draw with their own material and slot.
    const Ref_Ptr<Stream> stream = Get_Master_Stream();
    if (Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr) {
        base.streamer = stream->Get_Streamer();
        base.table_block_id = static_cast<u32>(database->Get_Genmesh_Index());
    }
    return level->m_minidex.Get();
}
