// Test support: blocks laid out in memory as the streamer leaves them, behind a Scene_Stream.
#pragma once

#include "Engine/Scene_Stream.h"
#include "K_Olva/Mtx44.h"
#include "Mem/Stream_Arena.h"

#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace Scene_Test {

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

/// A payload under construction: words, with some of them marked as payload offsets to relocate.
class Payload_Builder {
public:
    /// Offset of the next byte.
    u32 Size() const { return static_cast<u32>(m_bytes.size()); }
    /// Appends a u32; returns its offset.
    u32 U32(u32 v)
    {
        const u32 at = Size();
        m_bytes.resize(at + 4);
        std::memcpy(&m_bytes[at], &v, 4);
        return at;
    }
    /// Appends a u16.
    u32 U16(JQZ_ORVO::u16 v)
    {
        const u32 at = Size();
        m_bytes.resize(at + 2);
        std::memcpy(&m_bytes[at], &v, 2);
        return at;
    }
    /// Appends a float.
    u32 F32(float v)
    {
        u32 w;
        std::memcpy(&w, &v, 4);
        return U32(w);
    }
    /// Appends a matrix (16 floats).
    u32 Matrix(const JQZ_ORVO::Mtx44& m)
    {
        const u32 at = Size();
        for (float f : m.m)
            F32(f);
        return at;
    }
    /// Appends a stream reference to payload offset target (relocated when the block is made).
    u32 Ptr(u32 target)
    {
        const u32 at = U32(target);
        m_relocations.push_back(at);
        return at;
    }
    /// Rewrites the u32 at at.
    void Set_U32(u32 at, u32 v) { std::memcpy(&m_bytes[at], &v, 4); }
    /// Rewrites the u32 at at as a stream reference to payload offset target.
    void Set_Ptr(u32 at, u32 target)
    {
        Set_U32(at, target);
        m_relocations.push_back(at);
    }
    /// Pads with zeros to a multiple of n.
    void Align(u32 n)
    {
        while (Size() % n)
            m_bytes.push_back(0);
    }

    std::vector<u8> m_bytes;
    std::vector<u32> m_relocations;
};

/// A stream of in-memory blocks: each block's payload is copied into 16-byte aligned stream arena
/// memory and its marked words relocated to stream references, like the streamer's fix-ups.
class Test_Stream : public JQZ_Ombrelite_Jul_2007::Scene_Stream {
public:
    Test_Stream() : m_bindings(1000, nullptr) {}
    ~Test_Stream() override
    {
        m_bindings.Destroy();
        for (auto& b : m_blocks)
            JQZ_ORVO::Stream_Arena_Free(b.second.m_memory);
    }

    /// Publishes block id with tag; returns its object (the payload begin).
    const u8* Add_Block(u32 id, u32 tag, const Payload_Builder& payload)
    {
        const u32 size = payload.Size();
        u8* memory = static_cast<u8*>(JQZ_ORVO::Stream_Arena_Allocate(size ? size : 1));
        if (!memory)
            throw std::bad_alloc();
        if (size)
            std::memcpy(memory, payload.m_bytes.data(), size);
        const JQZ_ORVO::Stream_Ref base = JQZ_ORVO::Stream_Ref_Of(memory);
        for (u32 at : payload.m_relocations) {
            u32 v;
            std::memcpy(&v, memory + at, 4);
            v += base;
            std::memcpy(memory + at, &v, 4);
        }
        auto old = m_blocks.find(id);
        if (old != m_blocks.end()) { // a block published again replaces the old payload
            m_by_object.erase(old->second.m_memory);
            JQZ_ORVO::Stream_Arena_Free(old->second.m_memory);
        }
        m_blocks[id] = Block{memory, size, tag};
        m_by_object[memory] = id;
        m_bindings.Set(id, memory);
        return memory;
    }

    void Get_Typed_Block(JQZ_Ombrelite_Jul_2007::Resource_Handle& handle, u32 block_id, u32 tag) override
    {
        ++m_requests;
        m_requested_tags[block_id] = tag;
        handle.Link(m_bindings, block_id);
    }
    bool Find_Payload(const void* object, JQZ_Ombrelite_Jul_2007::Block_Payload& out) const override
    {
        auto found = m_by_object.find(object);
        if (found == m_by_object.end())
            return false;
        const Block& b = m_blocks.at(found->second);
        out.m_begin = b.m_memory;
        out.m_end = b.m_memory + b.m_size;
        out.m_tag = b.m_tag;
        return true;
    }
    const void* Get_Master_Manifest() const override { return m_ready ? &m_manifest : nullptr; }

    /// True when somebody besides the map holds the block's binding.
    bool Is_Watched(u32 id) const { return m_bindings.Is_Watched(id); }

    bool m_ready = true;
    u32 m_requests = 0;
    std::map<u32, u32> m_requested_tags;

private:
    struct Block {
        u8* m_memory;
        u32 m_size;
        u32 m_tag;
    };
    JQZ_ORVO::Id_Binding_Map m_bindings;
    std::map<u32, Block> m_blocks;
    std::map<const void*, u32> m_by_object;
    int m_manifest = 0;
};

} // namespace Scene_Test
