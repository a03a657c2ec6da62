// What scene building needs of a stream: typed blocks by id, their payload ranges, the manifest.
#pragma once

#include "Base/Types.h"
#include "DS/Id_Binding_Map.h"
#include "Mem/Stream_Arena.h"

#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

/// A handle on a streamed block: its value is null until the block's object exists.
using Resource_Handle = JQZ_ORVO::Binding_Handle;

/// A four-character block tag as a number whose highest byte is the first character.
constexpr JQZ_ORVO::u32 Block_Tag(const char (&t)[5])
{
    return (JQZ_ORVO::u32(JQZ_ORVO::u8(t[0])) << 24) | (JQZ_ORVO::u32(JQZ_ORVO::u8(t[1])) << 16) |
           (JQZ_ORVO::u32(JQZ_ORVO::u8(t[2])) << 8) | JQZ_ORVO::u32(JQZ_ORVO::u8(t[3]));
}

/// The unpacked payload of one loaded block. Block data is untrusted: every reference read from
/// it is checked against a payload before it is followed.
struct Block_Payload {
    const JQZ_ORVO::u8* m_begin = nullptr; ///< first byte
    const JQZ_ORVO::u8* m_end = nullptr;   ///< one past the last byte
    JQZ_ORVO::u32 m_tag = 0;               ///< the block's tag

    /// Payload size in bytes.
    JQZ_ORVO::u32 Size() const { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
    /// True when the memory a stream reference names, [ref, ref + size), lies inside the payload.
    bool Contains(JQZ_ORVO::Stream_Ref ref, JQZ_ORVO::u32 size) const
    {
        const void* p = JQZ_ORVO::Stream_Pointer(ref);
        return p && Contains(p, size);
    }
    /// True when [p, p + size) lies inside the payload.
    bool Contains(const void* p, JQZ_ORVO::u32 size) const
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        const uintptr_t b = reinterpret_cast<uintptr_t>(m_begin), e = reinterpret_cast<uintptr_t>(m_end);
        return a >= b && a <= e && size <= e - a;
    }
    /// The payload bytes a stream reference names when [ref, ref + size) is inside, else null.
    const JQZ_ORVO::u8* At(JQZ_ORVO::Stream_Ref ref, JQZ_ORVO::u32 size) const
    {
        const JQZ_ORVO::u8* p = JQZ_ORVO::Stream_Pointer_As<const JQZ_ORVO::u8>(ref);
        return p && Contains(p, size) ? p : nullptr;
    }
    /// The u32 at byte offset of the payload (the caller has checked the range).
    JQZ_ORVO::u32 Word(JQZ_ORVO::u32 offset) const
    {
        JQZ_ORVO::u32 v;
        std::memcpy(&v, m_begin + offset, 4);
        return v;
    }
};

/// Reads the u32 at p (no alignment needed).
inline JQZ_ORVO::u32 Read_U32(const void* p)
{
    JQZ_ORVO::u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

/// Reads the f32 at p (no alignment needed).
inline float Read_F32(const void* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

/// A stream as the scene reads it (the stream's streamer and its database behind one face).
class Scene_Stream {
public:
    virtual ~Scene_Stream() = default;
    /// Links handle to the block with id, asking for it as tag; the value is null until loaded.
    virtual void Get_Typed_Block(Resource_Handle& handle, JQZ_ORVO::u32 block_id, JQZ_ORVO::u32 tag) = 0;
    /// When object is the object of a loaded block, its payload range and tag; else false.
    virtual bool Find_Payload(const void* object, Block_Payload& out) const = 0;
    /// The stream's master manifest, or null while the stream is not ready.
    virtual const void* Get_Master_Manifest() const = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
