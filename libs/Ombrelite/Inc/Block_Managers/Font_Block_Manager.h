// The block manager of fonts: the payload is the font record, checked before anyone reads it.
#pragma once

#include "Streamer/Block_Manager.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// 'FONT': the object is the payload's font record. A record whose pages, glyphs or kerning
/// pairs lie outside the payload, or whose shader or material link names no such block, refuses
/// the block (logged).
class Font_Block_Manager : public JQZ_Streamer_Nov_2004::New_Delete_Block_Manager {
public:
    using Block_Manager::Release;
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
};

} // namespace JQZ_Ombrelite_Jul_2007
