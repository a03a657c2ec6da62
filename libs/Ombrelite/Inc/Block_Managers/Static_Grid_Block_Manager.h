// The block manager of static grids: payload memory plus the fix-up of its cell table.
#pragma once

#include "Streamer/Block_Manager.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Tags 'SPT0', 'SPT1' and 'SPT2' (one instance per tag).
class Static_Grid_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    /// 16-byte aligned stream arena memory for the payload.
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    /// Adds the payload's stream reference to words 3 and 4 of every 16-byte cell of the table
    /// whose begin and end references sit at payload bytes 24 and 28; returns the payload, or null
    /// (block refused) when the table or a cell's offsets lie outside the payload.
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    /// Frees the payload.
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;
};

} // namespace JQZ_Ombrelite_Jul_2007
