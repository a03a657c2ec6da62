// Resource_Set_Language_Source: the block's payload found through the master stream's manifest.
#include "System/Localization/Resource_Set_Language_Source.h"

#include "Streaming/Stream.h"
#include "Streaming/Streaming_Database.h"
#include "System/Master_Stream_Container.h"

#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// Finds a language text block in the master stream on behalf of a resource set and returns a copy
// of its bytes. Get_Language_Block first checks that the set holds a filled handle for the key,
// then maps the key to the number the manifest uses and reads that block's payload. Each step that
// fails returns the same empty reference.
Resource_Set_Language_Source::Resource_Set_Language_Source(Ref_Ptr<Resource_Set> set) : m_set(std::move(set)) {}

Ref_Ptr<L10n::Language_Text_Block> Resource_Set_Language_Source::Get_Language_Block(s32 key)
{
    Ref_Ptr<L10n::Language_Text_Block> block;
    Master_Stream_Container* container = Master_Stream_Container::Instance();
    if (!m_set || key < 0 || !container)
        return block;
    // Only a block this set asked for, and only once it is there.
    JQZ_Streamer_Nov_2004::Resource_Handle handle;
    m_set->Find_Raw_Data_By_Index(handle, static_cast<u32>(key));
    if (!handle.Value())
        return block;
    Ref_Ptr<Stream> stream;
    container->Get_Stream(stream, 0);
    Streaming_Database* database = stream ? stream->Get_When_Ready() : nullptr;
    const s32 block_id = database ? database->Find(Resource_Raw_Data, m_set->Map_Index(static_cast<u32>(key))) : -1;
    // Refuses block 0 as well as -1; passing also proves that stream is not null below.
    if (block_id < 1)
        return block;
    const JQZ_Streamer_Nov_2004::Block_Payload payload = stream->Get_Streamer()->Get_Block_Payload(static_cast<u32>(block_id));
    if (!payload.m_begin || payload.m_end < payload.m_begin)
        return block;
    block.Reset(new L10n::Language_Text_Block(std::vector<u8>(payload.m_begin, payload.m_end)));
    return block;
}
