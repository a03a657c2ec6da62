// Managers of blocks that become render-device resources: stand-ins that keep the payload by key
// and record their calls until the render device layer exists.
#pragma once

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
    std::map<JQZ_ORVO::u32, std::vector<JQZ_ORVO::u8>> m_staging;
    std::vector<std::string> m_calls;
};

/// 'MGEO': geometry records.
class Mesh_Block_Manager : public Staging_Block_Manager {};
/// 'SHDR': effects.
class Shader_Block_Manager : public Staging_Block_Manager {};
/// 'VDAT': vertex buffers.
class Vertex_Data_Block_Manager : public Staging_Block_Manager {};
/// 'IDAT': index buffers.
class Index_Data_Block_Manager : public Staging_Block_Manager {};
/// 'MAT ': materials.
class Material_Block_Manager : public Staging_Block_Manager {};
/// 'TEX ': textures.
class Texture_Block_Manager : public Staging_Block_Manager {};

} // namespace JQZ_Ombrelite_Jul_2007
