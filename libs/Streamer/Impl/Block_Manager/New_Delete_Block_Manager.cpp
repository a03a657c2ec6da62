// The block manager base and the default manager that only gives memory.
#include "Streamer/Block_Manager.h"

#include "Mem/Stream_Arena.h"

namespace JQZ_Streamer_Nov_2004 {

using namespace JQZ_ORVO;

void* Block_Manager::Create_Object(const Stream_File_Header&, u8* begin, u8*)
{
    return begin;
}

Block_Payload New_Delete_Block_Manager::Allocate(const Stream_File_Header&, u32 unpacked_size)
{
    // An empty payload still gets a block, so that its object (the payload) is not null.
    u8* begin = static_cast<u8*>(Stream_Arena_Allocate(unpacked_size ? unpacked_size : 1));
    return {begin, begin ? begin + unpacked_size : nullptr};
}

void New_Delete_Block_Manager::Release(const Stream_File_Header&, u8* begin, u8*, void*)
{
    Stream_Arena_Free(begin);
}

Ref_Ptr<Block_Manager> Create_New_Delete_Block_Manager()
{
    return Ref_Ptr<Block_Manager>(new New_Delete_Block_Manager);
}

} // namespace JQZ_Streamer_Nov_2004
