// Level_Protoscene_Source: the set chosen by scope, the block fetched again through the level's scene stream.
#include "Game/Level_Protoscene_Source.h"

#include "Engine/Stream_Scene_Source.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Resources/Resource_Set.h"
#include "Streaming/Streaming_Database.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Finds a scene by name in two steps: membership in a resource set decides whether it may be used,
// then the streaming database gives the block number by which the level's scene stream hands it
// out. Find_In is only the membership test, and its handle is dropped before the real fetch. The
// other questions go straight to the level manager.
bool Find_In(const Ref_Ptr<Resource_Set>& set, u32 name_id, Resource_Handle& out)
{
    out.Reset();
    if (set)
        set->Find_Scene(out, name_id);
    return out.Value() != nullptr;
}

} // namespace

Scene_Stream* Level_Protoscene_Source::Get_Scene_Stream() { return m_levels.Get_Scene_Source(); }

Level* Level_Protoscene_Source::Get_Gameplay_Level() { return m_levels.Get_Gameplay_Level(); }

void Level_Protoscene_Source::Find_Scene(Resource_Handle& out, u32 name_id, bool global)
{
    bool found = false;
    if (global) {
        // The second set is asked only when the first lacks the scene.
        found = Find_In(Get_Global_Resource_Set(), name_id, out) || Find_In(Get_Scripted_Resource_Set(), name_id, out);
    } else if (const Level_Resources* resources = m_levels.Get_Level_Resources()) {
        found = Find_In(resources->Get_Resource_Set(), name_id, out);
    }
    Stream_Scene_Source* source = m_levels.Get_Scene_Source();
    Ref_Ptr<Stream> stream = Get_Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    const s32 block = found && database != nullptr ? database->Find(Resource_Both_Scene_Manifests, name_id) : -1;
    out.Reset();
    // -1 stands for not found, and block 0 is refused as well. out is already empty here, so
    // failure shows as a null handle.
    if (block < 1 || source == nullptr)
        return;
    // The scene is built through the stream that knows its block's bounds.
    source->Get_Typed_Block(out, static_cast<u32>(block), JQZ_Streamer_Nov_2004::Make_Tag('S', 'C', 'N', 'E'));
}
