// Blend_Mesh_Util: the set chosen by scope, the block's bounds from the stream, then data and animator.
#include "System/Blend_Mesh_Util.h"

#include "Animations/Blend_Animation_Data.h"
#include "Animations/Blend_Animator.h"
#include "Resources/Resource_Set.h"
#include "Streaming/Streaming_Database.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Streamer_Nov_2004::Resource_Handle;

namespace {

// The payload size of the block whose object handle holds; 0 when the stream does not place that
// object at the block's payload (then nothing may be read through it).
u32 Block_Bytes(u32 blend_anim_id, const Resource_Handle& handle)
{
    // Without a stream both pointers stay null and the size is 0, as for a handle that holds no
    // object.
    Ref_Ptr<Stream> stream = Get_Master_Stream();
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    JQZ_Streamer_Nov_2004::Streamer* streamer = stream ? stream->Get_Streamer() : nullptr;
    if (database == nullptr || streamer == nullptr || handle.Value() == nullptr)
        return 0;
    // Anything below 1 counts as not found, which also keeps the cast below from turning a
    // negative number into a huge block number.
    const s32 block = database->Find(Resource_Blend_Anim, blend_anim_id);
    if (block < 1)
        return 0;
    const JQZ_Streamer_Nov_2004::Block_Payload payload = streamer->Get_Block_Payload(static_cast<u32>(block));
    // The handle must point exactly at the payload's first byte, or the size would belong to
    // another object. An end before the begin would wrap to a huge u32.
    if (payload.m_begin == nullptr || payload.m_begin != handle.Value() || payload.m_end < payload.m_begin)
        return 0;
    return static_cast<u32>(payload.m_end - payload.m_begin);
}

Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Load_Data(Resource_Set* set, u32 blend_anim_id)
{
    Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data;
    if (set == nullptr)
        return data;
    Resource_Handle handle;
    set->Find_Blend_Anim(handle, blend_anim_id);
    // A size of 0 stops here, so data is only created from a block whose extent is known.
    const u32 bytes = Block_Bytes(blend_anim_id, handle);
    if (bytes != 0)
        JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, handle, bytes);
    return data;
}

} // namespace

Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Find_Blend_Animation_Data(u32 blend_anim_id, bool global,
                                                                        Resource_Set* level)
{
    // A level lookup never falls back to the two global sets.
    if (!global)
        return Load_Data(level, blend_anim_id);
    Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data = Load_Data(Get_Global_Resource_Set().Get(), blend_anim_id);
    // The second set is tried whenever the first gave no data, so also when the first has the
    // animation but its block was refused.
    if (!data)
        data = Load_Data(Get_Scripted_Resource_Set().Get(), blend_anim_id);
    return data;
}

void Find_Blend_Animation(Owner_Ptr<Blend_Animator>& out, const Weak_Handle<Blend_Object>& node, u32 blend_anim_id,
                          bool global, Resource_Set* level)
{
    // Emptied first, so a failed lookup leaves no earlier animator in out.
    out.Reset();
    Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data = Find_Blend_Animation_Data(blend_anim_id, global, level);
    if (data)
        Create_Blend_Animator(out, node, data);
}
