// 'RDTG' and 'DPTG' blocks: render targets declared by name in a stream.
#pragma once

#include "Render/Render_Target.h"
#include "Mem/Stream_Arena.h"
#include "Streamer/Block_Manager.h"

#include <map>
#include <memory>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// A block holds a square target's side length (u32 at offset 0) and its name (a string pointer at
/// offset 8 that the streamer fixes up). Blocks of one name share one target; the first block to
/// name it makes it and deletes it on release. The block's object is the target's texture cell.
class Render_Target_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    ~Render_Target_Block_Manager() override;
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

private:
    struct Entry {
        JQZ_ORVO::Stream_Bytes bytes;
        std::unique_ptr<Weak_Handle<Render_Target>> target; // the ring links to it: it must not move
        bool owns = false;
    };
    std::map<JQZ_ORVO::u32, Entry> m_entries;
};

} // namespace JQZ_Ombrelite_Jul_2007
