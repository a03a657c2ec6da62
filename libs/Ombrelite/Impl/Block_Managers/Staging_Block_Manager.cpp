// The staging stand-in of the device block managers: payload bytes kept by block key.
#include "Block_Managers/Device_Block_Managers.h"

#include "Core/Log.h"

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

Block_Payload Staging_Block_Manager::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    m_calls.push_back("allocate " + std::to_string(header.m_key) + " " + std::to_string(unpacked_size));
    if (m_staging.count(header.m_key)) {
        // Two live blocks under one key would share memory: the newcomer is refused.
        JQZ_LOG_ERROR("Block key %u is already in use; block refused", header.m_key);
        return {nullptr, nullptr};
    }
    Stream_Bytes& bytes = m_staging[header.m_key];
    // At least one byte, so that the object (the staging memory) is never null.
    bytes.assign(unpacked_size ? unpacked_size : 1, 0);
    return {bytes.data(), bytes.data() + unpacked_size};
}

void* Staging_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8*)
{
    m_calls.push_back("create " + std::to_string(header.m_key));
    return begin;
}

void Staging_Block_Manager::Release(const Stream_File_Header& header, u8*, u8*, void*)
{
    m_calls.push_back("release " + std::to_string(header.m_key));
    m_staging.erase(header.m_key);
}

} // namespace JQZ_Ombrelite_Jul_2007
