// Block managers: the memory of a block's unpacked payload and the object made from it.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Streamer/Stream_File_Header.h"

namespace JQZ_Streamer_Nov_2004 {

/// The memory a manager gives for a payload: stream arena memory (Mem/Stream_Arena.h), since the
/// payload's words hold stream references.
struct Block_Payload {
    JQZ_ORVO::u8* m_begin; ///< first byte (null when none)
    JQZ_ORVO::u8* m_end;   ///< one past the last byte
};

/// Every block goes to the manager installed for its tag. A manager that keeps per-block records
/// finds them by the header's key, never by the header's address. All calls come from the main
/// thread: one Allocate, then at most one Create_Object, then one Release per block.
class Block_Manager : public JQZ_ORVO::Ref_Counted {
public:
    /// Drops a counted reference (the name is shared with the block release below).
    using JQZ_ORVO::Ref_Counted::Release;

    /// Memory for unpacked_size payload bytes; header lies in a stream buffer (valid during the call).
    virtual Block_Payload Allocate(const Stream_File_Header& header, JQZ_ORVO::u32 unpacked_size) = 0;
    /// The block's object once every fix-up is applied; the base returns the payload's begin. A
    /// link can name it, so it must be null or stream arena memory (Stream_Arena_Object).
    virtual void* Create_Object(const Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end);
    /// The block is gone: frees what Allocate and Create_Object made; object is null when the
    /// block never finished.
    virtual void Release(const Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end, void* object) = 0;
    /// A query every manager answers with 0.
    virtual JQZ_ORVO::u32 Query() const { return 0; }
};

/// The default manager: 16-byte aligned arena memory; the object is the payload.
class New_Delete_Block_Manager : public Block_Manager {
public:
    Block_Payload Allocate(const Stream_File_Header& header, JQZ_ORVO::u32 unpacked_size) override;
    using Block_Manager::Release;
    void Release(const Stream_File_Header& header, JQZ_ORVO::u8* begin, JQZ_ORVO::u8* end, void* object) override;
};

/// A new default manager.
JQZ_ORVO::Ref_Ptr<Block_Manager> Create_New_Delete_Block_Manager();

} // namespace JQZ_Streamer_Nov_2004
