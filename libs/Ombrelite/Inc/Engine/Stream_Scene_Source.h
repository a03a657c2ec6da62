// A stream seen as the scene reads it: blocks through its streamer, the manifest from its database.
#pragma once

#include "Engine/Scene_Stream.h"
#include "Streaming/Stream.h"

#include <map>
#include <set>

namespace JQZ_Ombrelite_Jul_2007 {

/// Wraps an opened stream (not owned; it must outlive this). Payload ranges and tags come from
/// the streamer, for the blocks requested through this source; the tag is the block's own, never
/// the one a request asked for.
class Stream_Scene_Source final : public Scene_Stream {
public:
    explicit Stream_Scene_Source(Stream& stream) : m_stream(&stream) {}

    void Get_Typed_Block(Resource_Handle& handle, JQZ_ORVO::u32 block_id, JQZ_ORVO::u32 tag) override;
    bool Find_Payload(const void* object, Block_Payload& out) const override;
    const void* Get_Master_Manifest() const override;

private:
    Stream* m_stream;
    std::set<JQZ_ORVO::u32> m_requested;                          // block ids asked for
    mutable std::map<const void*, JQZ_ORVO::u32> m_object_ids;    // object -> block id, rebuilt on a miss
};

} // namespace JQZ_Ombrelite_Jul_2007
