// Blend_Mesh_Util: the set chosen by scope, the block's bounds from the stream, then data and animator.
#include "Util/Blend_Mesh_Util.h"

#include "Animations/Blend_Animation_Data.h"
#include "Animations/Blend_Animator.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Resource_Set.h"
#include "Resources/Resource_Set.h"
#include "Streaming/Streaming_Database.h"
#include "System/Game_Resources.h"
#include "Util/Master_Stream.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Streamer_Nov_2004::Resource_Handle;

namespace {

// The payload size of the block whose object handle holds; 0 when the stream does not place that
// object at the block's payload (then nothing may be read through it).
u32 Block_Bytes(u32 blend_anim_id, const Resource_Handle& handle)
{
    Ref_Ptr<Stream> stream = Get_Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    JQZ_Streamer_Nov_2004::Streamer* streamer = stream ? stream->Get_Streamer() : nullptr;
    // The checks below need all three: the database to find the block, the streamer to place it,
    // and an object to compare with its payload.
    if (database == nullptr || streamer == nullptr || handle.Value() == nullptr)
        return 0;
    const s32 block = database->Find(Resource_Blend_Anim, blend_anim_id);
    // Tested while still signed: the cast below would turn a negative number into a huge block
    // index.
    if (block < 1)
        return 0;
    const JQZ_Streamer_Nov_2004::Block_Payload payload = streamer->Get_Block_Payload(static_cast<u32>(block));
    // The object must sit exactly at the payload's start, or the size would belong to other data.
    // An end before the begin would become a huge size in the cast below.
    if (payload.m_begin == nullptr || payload.m_begin != handle.Value() || payload.m_end < payload.m_begin)
        return 0;
    return static_cast<u32>(payload.m_end - payload.m_begin);
}

void Find_In(const Ref_Ptr<Resource_Set>& set, u32 blend_anim_id, Resource_Handle& out)
{
    // Emptied first, so a null set leaves no earlier result in out.
    out.Reset();
    if (set)
        set->Find_Blend_Anim(out, blend_anim_id);
}

} // namespace

void Find_Blend_Animation(Owner_Ptr<Blend_Animator>& out, const Weak_Handle<Blend_Object>& node, u32 blend_anim_id,
                          bool global)
{
    // Each early return below thus leaves the caller with no animator instead of the previous one.
    out.Reset();
    Resource_Handle handle;
    if (global) {
        Find_In(Get_Global_Resource_Set(), blend_anim_id, handle);
        // The scripted set is asked only when the global one gave nothing, so the global set wins
        // when both hold the id.
        if (handle.Value() == nullptr)
            Find_In(Get_Scripted_Resource_Set(), blend_anim_id, handle);
    } else {
        // A null at any link of this chain leaves handle empty, which Block_Bytes answers with 0.
        const Game_Manager* game = Game_Manager::Get();
        const Level_Manager* levels = game ? game->Get_Level_Manager() : nullptr;
        Level_Resources* resources = levels ? levels->Get_Level_Resources() : nullptr;
        if (resources != nullptr)
            Find_In(resources->Get_Resource_Set(), blend_anim_id, handle);
    }
    const u32 bytes = Block_Bytes(blend_anim_id, handle);
    if (bytes == 0)
        return;
    Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data;
    JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, handle, bytes);
    if (!data)
        return;
    Create_Blend_Animator(out, node, data);
}
