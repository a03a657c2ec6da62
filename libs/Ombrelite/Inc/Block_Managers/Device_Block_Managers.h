// Managers of blocks that become render-device resources. Render targets still go through a
// stand-in that keeps the payload by key and records its calls.
#pragma once

#include "Block_Managers/Geometry_Block_Managers.h"
#include "Block_Managers/Render_Block_Managers.h"
#include "Streamer/Block_Manager.h"

#include <map>
#include <string>
#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {

/// Keeps each block's payload as staging bytes under its key; the object is the staging memory.
/// Every call is recorded ("allocate <key> <size>", "create <key>", "release <key>").
class Staging_Block_Manager : public JQZ_Streamer_Nov_2004::Block_Manager {
public:
    using Block_Manager::Release;
    /// Staging bytes of unpacked_size under the header's key (replacing older ones).
    JQZ_Streamer_Nov_2004::Block_Payload Allocate(const JQZ_Streamer_Nov_2004::Stream_File_Header& header,
                                                  JQZ_ORVO::u32 unpacked_size) override;
    /// The staging memory.
    void* Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin,
                        JQZ_ORVO::u8* end) override;
    /// Drops the key's staging bytes.
    void Release(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end,
                 void* object) override;

    /// The calls so far, oldest first.
    const std::vector<std::string>& Calls() const { return m_calls; }
    /// Blocks held now.
    JQZ_ORVO::u32 Held() const { return static_cast<JQZ_ORVO::u32>(m_staging.size()); }

private:
    std::map<JQZ_ORVO::u32, JQZ_ORVO::Stream_Bytes> m_staging;
    std::vector<std::string> m_calls;
};


} // namespace JQZ_Ombrelite_Jul_2007
