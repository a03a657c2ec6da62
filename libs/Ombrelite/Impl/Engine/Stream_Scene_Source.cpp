// A stream seen as the scene reads it: typed block requests and payload ranges by object.
#include "Engine/Stream_Scene_Source.h"

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

void Stream_Scene_Source::Get_Typed_Block(Resource_Handle& handle, u32 block_id, u32 tag)
{
    JQZ_Streamer_Nov_2004::Streamer* streamer = m_stream->Get_Streamer();
    if (!streamer) {
        handle.Reset();
        return;
    }
    JQZ_Streamer_Nov_2004::Get_Typed_Block(*streamer, handle, block_id, tag);
    m_requested.insert(block_id);
}

bool Stream_Scene_Source::Find_Payload(const void* object, Block_Payload& out) const
{
    JQZ_Streamer_Nov_2004::Streamer* streamer = m_stream->Get_Streamer();
    if (!object || !streamer)
        return false;
    auto fill = [&](u32 id) {
        const JQZ_Streamer_Nov_2004::Block_Payload p = streamer->Get_Block_Payload(id);
        if (p.m_begin != object)
            return false;
        out.m_begin = p.m_begin;
        out.m_end = p.m_end;
        out.m_tag = streamer->Get_Block_Tag(id);
        return true;
    };
    auto cached = m_object_ids.find(object);
    if (cached != m_object_ids.end() && fill(cached->second))
        return true;
    // Objects are payload begins of the default manager's blocks; a block released and loaded
    // again moves, so the whole table is rebuilt on a miss.
    m_object_ids.clear();
    for (const u32 id : m_requested) {
        const JQZ_Streamer_Nov_2004::Block_Payload p = streamer->Get_Block_Payload(id);
        if (p.m_begin)
            m_object_ids[p.m_begin] = id;
    }
    cached = m_object_ids.find(object);
    return cached != m_object_ids.end() && fill(cached->second);
}

const void* Stream_Scene_Source::Get_Master_Manifest() const
{
    Streaming_Database* database = m_stream->Get_When_Ready();
    return database ? database->Get_Master_Manifest() : nullptr;
}

} // namespace JQZ_Ombrelite_Jul_2007
