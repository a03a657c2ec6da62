// Geometry block managers: payloads checked against their blocks, then made into device buffers.
#include "Block_Managers/Geometry_Block_Managers.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Mem/Stream_Items.h"
#include "Render/Device_Holder.h"

#include <cstring>
#include <set>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

namespace {

/// Every live mesh block's geometry, so that blocks linking to one can be checked.
std::set<const void*> g_geometries;

// Overloaded with the index version on the buffer type, so that Buffer_Block_Manager can make
// either kind from one template. The managed pool lets Direct3D restore the contents after a
// device reset.
HRESULT Create_Buffer(IDirect3DDevice9* device, u32 bytes, IDirect3DVertexBuffer9** buffer)
{
    return device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, buffer, nullptr);
}

HRESULT Create_Buffer(IDirect3DDevice9* device, u32 bytes, IDirect3DIndexBuffer9** buffer)
{
    return device->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer, nullptr);
}

/// The bytes the buffer is made of: 16-bit indices use whole pairs only.
u32 Usable_Bytes(IDirect3DVertexBuffer9*, u32 n) { return n; }
// Clears the lowest bit, so 7 bytes become 6 and a single byte becomes 0, which Create_Object
// refuses as empty.
u32 Usable_Bytes(IDirect3DIndexBuffer9*, u32 n) { return n & ~1u; }

const char* Kind_Name(IDirect3DVertexBuffer9*) { return "vertex"; }
const char* Kind_Name(IDirect3DIndexBuffer9*) { return "index"; }

/// Bytes one element of a declaration type reads (types 0 to 16).
u32 Declaration_Type_Bytes(u32 type)
{
    static const u8 bytes[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < 17 ? bytes[type] : 0;
}

/// Indices (or vertices, when not indexed) that primitive_count primitives of type take.
u64 Elements_For(u32 type, u32 primitive_count)
{
    // Widened to 64 bits so that tripling a large count cannot wrap. Four triangles take 12
    // elements as a list but 6 as a strip or fan, and an empty strip takes none.
    const u64 n = primitive_count;
    switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n ? n + 1 : 0;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n ? n + 2 : 0;
    default: return 0;
    }
}

/// [first, last) of a relocated reference pair inside the payload, in whole items of item_bytes.
bool Item_Range(const u8* begin, const u8* end, Stream_Ref first_ref, Stream_Ref last_ref, u32 item_bytes,
                const u8*& items, u32& count)
{
    Stream_Items found;
    const bool inside = Find_Stream_Items(first_ref, last_ref, begin, end, item_bytes, 1, found);
    items = found.begin;
    count = found.count;
    return inside;
}

} // namespace

// Releases the buffers of blocks that are still recorded when the manager goes away.
template <class Buffer>
Buffer_Block_Manager<Buffer>::~Buffer_Block_Manager()
{
    for (auto& entry : m_records)
        if (entry.second.buffer)
            entry.second.buffer->Release();
}

template <class Buffer>
Block_Payload Buffer_Block_Manager<Buffer>::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    if (m_records.count(header.m_key)) {
        // Two live blocks under one key would release each other's buffer.
        JQZ_LOG_ERROR("Block key %u is already in use; block refused", header.m_key);
        return {nullptr, nullptr};
    }
    // Creates the record for this key. Create_Object and Release find it again by the same key, so
    // Allocate has to come first.
    Record& record = m_records[header.m_key];
    // An empty block still gets one byte, so that its begin pointer is not null, which would read
    // as a refusal. Its end equals begin, so the size stays 0.
    record.staging.assign(unpacked_size ? unpacked_size : 1, 0);
    return {record.staging.data(), record.staging.data() + unpacked_size};
}

// Copies the staged bytes into a new device buffer, remembers its size for Get_Buffer_Bytes and
// frees the staging memory. On a refusal the record stays, so the key remains in use until
// Release.
template <class Buffer>
void* Buffer_Block_Manager<Buffer>::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    auto found = m_records.find(header.m_key);
    if (found == m_records.end())
        return nullptr;
    Record& record = found->second;
    // The null pointer is never followed; its type only selects the overload.
    const u32 n = Usable_Bytes(static_cast<Buffer*>(nullptr), static_cast<u32>(end - begin));
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    if (n == 0 || !device) {
        JQZ_LOG_ERROR("Block %u: %s", header.m_key, n == 0 ? "empty buffer data; block refused"
                                                            : "no render device for its buffer; block refused");
        return nullptr;
    }
    Buffer* buffer = nullptr;
    if (FAILED(Create_Buffer(device, n, &buffer)) || !buffer) {
        JQZ_LOG_ERROR("Block %u: the device made no %s buffer of %u bytes", header.m_key,
                      Kind_Name(static_cast<Buffer*>(nullptr)), n);
        return nullptr;
    }
    void* locked = nullptr;
    if (SUCCEEDED(buffer->Lock(0, 0, &locked, D3DLOCK_NOSYSLOCK)) && locked) {
        std::memcpy(locked, begin, n);
        buffer->Unlock();
    }
    // Replaces an earlier buffer under this key only now that the new one exists, so a failed
    // attempt keeps the old buffer.
    if (record.buffer)
        record.buffer->Release();
    record.buffer = buffer;
    record.bytes = n;
    // Swapping with an empty temporary gives the memory back at once, where clearing would keep
    // the capacity. begin and end must not be used past this point if they point into the staging
    // bytes.
    Stream_Bytes().swap(record.staging);
    return buffer;
}

// Gives up the manager's own reference and frees the key for a later Allocate. A key without a
// record is ignored.
template <class Buffer>
void Buffer_Block_Manager<Buffer>::Release(const Stream_File_Header& header, u8*, u8*, void*)
{
    auto found = m_records.find(header.m_key);
    if (found == m_records.end())
        return;
    if (found->second.buffer)
        found->second.buffer->Release();
    m_records.erase(found);
}

// Doubles as a membership test: Create_Object refuses empty data, so 0 means that the buffer is
// not one of this manager's. The pointer is only compared, never followed, so a bad link does no
// harm here.
template <class Buffer>
u32 Buffer_Block_Manager<Buffer>::Get_Buffer_Bytes(const void* buffer) const
{
    if (!buffer)
        return 0;
    for (const auto& entry : m_records)
        if (entry.second.buffer == buffer)
            return entry.second.bytes;
    return 0;
}

// The template's members are defined in this source file, so the two kinds in use have to be
// instantiated here for other files to link to them.
template class Buffer_Block_Manager<IDirect3DVertexBuffer9>;
template class Buffer_Block_Manager<IDirect3DIndexBuffer9>;

// Packs six 32-bit values into Direct3D's smaller fields. Stream 255 or a type above 17 gives the
// end marker. The casts drop high bits, so a stored method of 256 would turn into 0; callers have
// to check the stored values themselves.
D3DVERTEXELEMENT9 Convert_Vertex_Element(const u32 stored[6])
{
    if (stored[0] == 255 || stored[2] > 17)
        return D3DDECL_END();
    return {static_cast<WORD>(stored[0]), static_cast<WORD>(stored[1]), static_cast<BYTE>(stored[2]),
            static_cast<BYTE>(stored[3]), static_cast<BYTE>(stored[4]), static_cast<BYTE>(stored[5])};
}

Mesh_Block_Manager::Mesh_Block_Manager(Ref_Ptr<Vertex_Data_Block_Manager> vertices,
                                       Ref_Ptr<Index_Data_Block_Manager> indices)
    : m_vertices(std::move(vertices)), m_indices(std::move(indices))
{
}

Block_Payload Mesh_Block_Manager::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    // One key stands for one live mesh; a second block under it would overwrite the first one's
    // staging bytes.
    if (m_records.count(header.m_key)) {
        JQZ_LOG_ERROR("Block key %u is already in use; block refused", header.m_key);
        return {nullptr, nullptr};
    }
    Record& record = m_records[header.m_key];
    record.staging.assign(unpacked_size ? unpacked_size : 1, 0);
    return {record.staging.data(), record.staging.data() + unpacked_size};
}

// Checks the whole record before it builds anything, so a refusal leaves no half-made geometry
// behind. The finished geometry holds copies of the items and words, which is why the staging
// bytes can go at the end.
void* Mesh_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    auto found = m_records.find(header.m_key);
    if (found == m_records.end())
        return nullptr;
    const u32 key = header.m_key;
    auto refuse = [key](const char* why) -> void* {
        JQZ_LOG_ERROR("Mesh block %u refused: %s", key, why);
        return nullptr;
    };
    // The record is 22 words of 4 bytes, 88 in all, and the copy into w below reads every one of
    // them.
    if (end - begin < 88)
        return refuse("its payload is shorter than a mesh record");
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    if (!device)
        return refuse("no render device");
    u32 w[22];
    std::memcpy(w, begin, sizeof(w));
    // 7 is let through here and treated as 0 further down.
    if (w[0] > 7)
        return refuse("unknown primitive type");

    const u8 *elements, *items, *words;
    u32 element_count, item_count, word_count;
    // One stored vertex element is six 32-bit words, hence 24 bytes.
    if (!Item_Range(begin, end, w[4], w[5], 24, elements, element_count))
        return refuse("its vertex elements lie outside the payload");
    if (!Item_Range(begin, end, w[6], w[7], 64, items, item_count) ||
        !Item_Range(begin, end, w[8], w[9], 4, words, word_count))
        return refuse("its items lie outside the payload");

    // The links must be buffers of this stream's vertex and index managers.
    IDirect3DVertexBuffer9* vertex_buffer = Stream_Pointer_As<IDirect3DVertexBuffer9>(w[10]);
    IDirect3DIndexBuffer9* index_buffer = Stream_Pointer_As<IDirect3DIndexBuffer9>(w[11]);
    const u32 vertex_bytes = m_vertices ? m_vertices->Get_Buffer_Bytes(vertex_buffer) : 0;
    const u32 index_bytes = m_indices ? m_indices->Get_Buffer_Bytes(index_buffer) : 0;
    // A link may be zero, but a set one must be known to its manager. Without that manager the
    // size is 0, so any set link is refused.
    if ((w[10] && !vertex_bytes) || (w[11] && !index_bytes))
        return refuse("a buffer link names no vertex or index data block");

    std::vector<D3DVERTEXELEMENT9> declaration;
    const u32 stride = w[2];
    for (u32 i = 0; i < element_count; ++i) {
        u32 stored[6];
        std::memcpy(stored, elements + i * 24, sizeof(stored));
        const D3DVERTEXELEMENT9 element = Convert_Vertex_Element(stored);
        if (element.Stream == 0xFF)
            break;
        // Tests the stored words and not the converted element, whose narrower fields would hide a
        // value that is too large.
        if (stored[0] > 15 || stored[1] > 0xFFFF || stored[2] == D3DDECLTYPE_UNUSED || stored[3] > 6 ||
            stored[4] > 13 || stored[5] > 15)
            return refuse("a vertex element is out of range");
        // Stream 0 is the mesh's own buffer: its elements must lie inside one vertex.
        if (stored[0] == 0 && stored[1] + Declaration_Type_Bytes(stored[2]) > stride)
            return refuse("a vertex element lies outside the vertex");
        declaration.push_back(element);
    }
    // Direct3D needs the end marker. The loop stops before copying a stored one, and the stored
    // list may lack it, so it is added here in either case.
    declaration.push_back(D3DDECL_END());

    const u32 primitive = w[0] == 7 ? 0 : w[0];
    const u32 vertex_count = w[3], primitive_count = w[1], per_direction = w[12];
    const bool direction_sorted = w[13] != 0;
    const u64 elements_drawn = Elements_For(primitive, primitive_count);
    // 100 vertices at a stride of 32 need 3200 bytes. The product is taken in 64 bits, so a huge
    // count cannot wrap to a small one and pass.
    if (vertex_buffer && stride && u64(vertex_count) * stride > vertex_bytes)
        return refuse("its vertex count exceeds its vertex data");
    if (index_buffer) {
        const u64 indices = index_bytes / 2;
        // A direction-sorted mesh stores six equal runs of indices, and one draw must fit in a
        // single run. With 300 per direction the buffer must hold 1800 indices, and a triangle
        // list may have at most 100 triangles.
        const u64 needed = direction_sorted ? u64(per_direction) * 6 : elements_drawn;
        if (needed > indices || (direction_sorted && elements_drawn > per_direction))
            return refuse("its primitives exceed its index data");
    } else if (vertex_buffer && stride && elements_drawn > vertex_bytes / stride) {
        return refuse("its primitives exceed its vertex data");
    }

    auto geometry = std::make_unique<Geometry_Data_DX9>();
    geometry->m_streams.Resize(1);
    geometry->m_streams[0].stride = stride;
    geometry->m_streams[0].buffer.Reset(vertex_buffer);
    geometry->m_direction_sorted = direction_sorted;
    // Only the four words from w[18] to w[21] are left, so m_values must not grow beyond 16 bytes.
    std::memcpy(geometry->m_values, &w[18], sizeof(geometry->m_values));
    geometry->m_indices.Reset(index_buffer);
    geometry->m_indices_per_direction = per_direction;
    // Hashes the element bytes as stored, including any after the end marker, so meshes with
    // identical stored layouts get the same id.
    const u32 layout_id = JQZ_Core_Dec_2005::Generate_MiniMD5_Buffer(elements, element_count * 24);
    IDirect3DVertexDeclaration9* vertex_declaration = nullptr;
    device->CreateVertexDeclaration(declaration.data(), &vertex_declaration);
    geometry->Set_Declaration(vertex_declaration, layout_id);
    if (vertex_declaration)
        vertex_declaration->Release(); // the geometry holds its own reference
    geometry->m_items.resize(item_count);
    if (item_count)
        std::memcpy(geometry->m_items.data(), items, item_count * 64);
    geometry->m_item_words.resize(word_count);
    if (word_count)
        std::memcpy(geometry->m_item_words.data(), words, word_count * 4);
    geometry->m_primitive_type = static_cast<D3DPRIMITIVETYPE>(primitive);
    geometry->m_base_vertex = 0;
    geometry->m_min_vertex = 0;
    geometry->m_vertex_count = vertex_count;
    geometry->m_primitive_count = primitive_count;

    Record& record = found->second;
    // The old address must leave the set before the assignment below destroys that geometry;
    // otherwise Is_Mesh_Block_Geometry would go on accepting it.
    if (record.geometry)
        g_geometries.erase(record.geometry.get());
    record.geometry = std::move(geometry);
    g_geometries.insert(record.geometry.get());
    Stream_Bytes().swap(record.staging);
    return record.geometry.get();
}

// Takes the address out of the set before erasing the record, which destroys the geometry. After a
// refused creation the geometry is null, and erasing null from the set changes nothing.
void Mesh_Block_Manager::Release(const Stream_File_Header& header, u8*, u8*, void*)
{
    auto found = m_records.find(header.m_key);
    if (found == m_records.end())
        return;
    g_geometries.erase(found->second.geometry.get());
    m_records.erase(found);
}

// The set outlives this manager, so the addresses are removed before the records, and the
// geometries with them, are destroyed.
Mesh_Block_Manager::~Mesh_Block_Manager()
{
    for (const auto& entry : m_records)
        g_geometries.erase(entry.second.geometry.get());
}

// Only looks the address up and does not follow it, so any pointer value may be asked about. Null
// gives false.
bool Is_Mesh_Block_Geometry(const void* geometry)
{
    return geometry && g_geometries.count(geometry) != 0;
}

} // namespace JQZ_Ombrelite_Jul_2007
