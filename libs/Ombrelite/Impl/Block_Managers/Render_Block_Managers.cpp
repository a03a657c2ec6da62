// Texture, shader and material block managers on the process-wide render device.
#include "Block_Managers/Render_Block_Managers.h"

#include "Core/Log.h"
#include "Mem/Stream_Items.h"
#include "Render/Device_Holder.h"
#include "Render/Parameter_Block.h"
#include "Render/Tweak_Material.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <string>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

namespace {

// Made by a texture manager's constructor when a device exists and no placeholder belongs to it
// yet. The reference is held here and dropped when the device changes or the last texture manager
// goes.
IDirect3DTexture9* g_placeholder = nullptr;
// Used only for comparison: no reference to the device is taken.
IDirect3DDevice9* g_placeholder_device = nullptr;
JQZ_ORVO::u32 g_texture_managers = 0; ///< the placeholder lives while a texture manager does
// The shader manager constructed last, or null once that one has been destroyed.
Shader_Block_Manager* g_shader_manager = nullptr;
/// Every live material object with its payload range, so that readers of a mesh can check the
/// material it links to.
std::map<const void*, std::pair<const u8*, const u8*>> g_materials;
/// Every live shader record of every shader manager.
std::set<const void*> g_shaders;
/// The texture pointer of every live texture block of every texture manager.
std::set<const void*> g_texture_slots;

// Where a material keeps the range of its texture bindings.
constexpr u32 Material_Textures_Offset = 60;
// Two 4-byte words start at 60, so the list is read only from payloads of at least 68 bytes.
constexpr u32 Material_Textures_End = 68;
// Where a material keeps the range of its values (effect constants).
constexpr u32 Material_Values_Offset = 48;
// Same rule as for the textures: the words at 48 and 52 exist only from 56 bytes on.
constexpr u32 Material_Values_End = 56;

// Copies the bytes because p need not be 4-byte aligned.
u32 Read_U32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

/// The list [first, end) of entry_size-byte entries whose relocated references lie at
/// payload + at: true with both null when the two words are 0; false when the list does not lie
/// whole and 4-byte aligned inside [begin, end).
bool Read_Payload_List(const u8* begin, const u8* end, u32 at, u32 entry_size, const u8*& first_out,
                       const u8*& end_out)
{
    Stream_Items items;
    const bool inside = Find_Stream_Items(Read_U32(begin + at), Read_U32(begin + at + 4), begin, end, entry_size, 4, items);
    first_out = items.begin;
    // The end is rebuilt from the item count, so it lies a whole number of entries past the first.
    // Loops that stop on equality with the end depend on this.
    end_out = items.begin ? items.begin + items.count * entry_size : nullptr;
    return inside;
}

/// True when every value of the list has 1 to Max_Parameter_Rows rows of bytes lying inside
/// [begin, end).
bool Values_Inside(const Material_Value* first, const Material_Value* last, const u8* begin, const u8* end)
{
    // An empty list has both pointers null, so the loop does not run and the list is accepted.
    for (const Material_Value* v = first; v != last; ++v) {
        const u8* value = v->value.Get();
        // The address is checked against both ends before the subtraction, so end - value cannot
        // be negative. A value starting 8 bytes before the end with 16 bytes is refused since 16 >
        // 8; one starting exactly at the end fails because its size is at least 1.
        if (!value || value < begin || value > end || v->bytes == 0 || v->bytes > Max_Parameter_Rows * 16 ||
            v->bytes > u32(end - value))
            return false;
    }
    return true;
}

/// A 16 x 16 R5G6B5 texture of 5 levels in a checker of two greys, so that a missing texture shows.
void Make_Placeholder(IDirect3DDevice9* device)
{
    IDirect3DTexture9* texture = nullptr;
    // On failure both globals stay null, so the next texture manager constructed tries again.
    if (FAILED(device->CreateTexture(16, 16, 5, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr)) || !texture)
        return;
    // The side halves with each level: 16, 8, 4, 2, 1.
    for (UINT level = 0, size = 16; level < 5; ++level, size /= 2) {
        D3DLOCKED_RECT locked{};
        // A level that cannot be locked is left unfilled; the others are still written.
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0)) || !locked.pBits)
            continue;
        for (UINT y = 0; y < size; ++y) {
            // Rows lie Pitch bytes apart, which may be more than size * 2, so the row address is
            // worked out in bytes before the cast.
            u16* row = reinterpret_cast<u16*>(static_cast<u8*>(locked.pBits) + y * locked.Pitch);
            // A texel is darker where x and y differ in parity. 0x8410 unpacks to red 16, green
            // 32, blue 16, and 0xC618 to 24, 48, 24, both grey in 5:6:5. The 1 x 1 level gets the
            // lighter one.
            for (UINT x = 0; x < size; ++x)
                row[x] = ((x ^ y) & 1) ? 0x8410 : 0xC618;
        }
        texture->UnlockRect(level);
    }
    // Both are set together, and only after success, so a recorded device means that its
    // placeholder exists.
    g_placeholder = texture;
    g_placeholder_device = device;
}

} // namespace

// Gives out the pointer without adding a reference, so it must not be used after the last texture
// manager is gone unless the caller takes its own. Null when no placeholder was made for the
// current device.
IDirect3DTexture9* Get_Placeholder_Texture()
{
    // A placeholder of an earlier device is never handed out for another.
    return g_placeholder_device == Get_Global_D3D9_Device() ? g_placeholder : nullptr;
}

// Compares addresses without reading through slot, so a stale pointer may be asked about. The
// address is that of the manager's map entry, not of the texture itself.
bool Is_Live_Texture_Slot(const void* slot)
{
    return slot && g_texture_slots.count(slot) != 0;
}

// ---- textures ----

Texture_Block_Manager::Texture_Block_Manager()
{
    // Counted even when there is no device, because the destructor counts down in every case.
    ++g_texture_managers;
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    // Without a device an existing placeholder is left alone; Get_Placeholder_Texture then
    // withholds it by comparing devices.
    if (device && g_placeholder_device != device) {
        if (g_placeholder)
            g_placeholder->Release();
        // Cleared before the new one is made, since Make_Placeholder leaves the globals as they
        // are when it fails and the old pointer has just been released.
        g_placeholder = nullptr;
        g_placeholder_device = nullptr;
        Make_Placeholder(device);
    }
}

Texture_Block_Manager::~Texture_Block_Manager()
{
    for (auto& entry : m_textures) {
        // The slot address leaves the live set before the map is destroyed, so no reader can be
        // told that a dead entry is live.
        g_texture_slots.erase(&entry.second);
        if (entry.second)
            entry.second->Release();
    }
    // The count drops first; reaching 0 means this was the last texture manager, which releases
    // the shared placeholder.
    if (--g_texture_managers == 0 && g_placeholder) {
        g_placeholder->Release();
        g_placeholder = nullptr;
        g_placeholder_device = nullptr;
    }
}

Block_Payload Texture_Block_Manager::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    if (unpacked_size == 0) {
        JQZ_LOG_ERROR("total_data_size. Zero sized texture data block???");
        return {nullptr, nullptr};
    }
    // A key is taken while its bytes are staged and also once its texture exists, so both maps are
    // checked.
    if (m_staging.count(header.m_key) || m_textures.count(header.m_key)) {
        JQZ_LOG_ERROR("Block key %u is already in use; block refused", header.m_key);
        return {nullptr, nullptr};
    }
    // These bytes stay here until Create_Object has made a texture from them or Release drops
    // them.
    Stream_Bytes& bytes = m_staging[header.m_key];
    bytes.assign(unpacked_size, 0);
    ++m_allocations;
    return {bytes.data(), bytes.data() + unpacked_size};
}

// Reads the image header to learn the resource type, creates the matching kind of texture and
// stores it under the block key. Success frees the staged bytes, so begin and end from Allocate
// must not be used afterwards. A refusal keeps them until Release.
void* Texture_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    const UINT n = static_cast<UINT>(end - begin);
    D3DXIMAGE_INFO info{};
    if (!device) {
        JQZ_LOG_ERROR("Texture block %u refused: no render device", header.m_key);
        return nullptr;
    }
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(begin, n, &info);
    IDirect3DBaseTexture9* texture = nullptr;
    if (SUCCEEDED(hr)) {
        switch (info.ResourceType) {
        case D3DRTYPE_SURFACE:
        case D3DRTYPE_TEXTURE: {
            IDirect3DTexture9* t = nullptr;
            // The size, level count and format found in the file are passed on explicitly. A plain
            // surface image also takes this path and becomes a 2D texture.
            hr = D3DXCreateTextureFromFileInMemoryEx(device, begin, n, info.Width, info.Height, info.MipLevels, 0,
                                                     info.Format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                     &info, nullptr, &t);
            texture = t;
            break;
        }
        case D3DRTYPE_VOLUMETEXTURE: {
            IDirect3DVolumeTexture9* t = nullptr;
            hr = D3DXCreateVolumeTextureFromFileInMemory(device, begin, n, &t);
            texture = t;
            break;
        }
        case D3DRTYPE_CUBETEXTURE: {
            IDirect3DCubeTexture9* t = nullptr;
            hr = D3DXCreateCubeTextureFromFileInMemory(device, begin, n, &t);
            texture = t;
            break;
        }
        // Another resource type leaves hr successful but texture null; the null test below turns
        // that into a refusal.
        default: break;
        }
    }
    if (FAILED(hr) || !texture) {
        JQZ_LOG_ERROR("Texture block %u refused: (((HRESULT)(hx)) >= 0) && \"hr\". %s", header.m_key,
                      DXGetErrorString(hr));
        if (texture)
            texture->Release();
        return nullptr;
    }
    // A failure here is logged but does not refuse the block. On success the texture stays bound
    // to stage 0.
    if (FAILED(device->SetTexture(0, texture)))
        JQZ_LOG_ERROR("(((HRESULT)(Get_Device()->SetTexture(0, base_tex_handle.Get()))) >= 0). ");
    m_staging.erase(header.m_key);
    // The index creates a null entry for a new key. A texture already stored there is released
    // before it is overwritten.
    IDirect3DBaseTexture9*& slot = m_textures[header.m_key];
    if (slot)
        slot->Release();
    slot = texture;
    // The entry's address serves as the object and as the key in the live set, so m_textures must
    // keep its entries in place while they live.
    g_texture_slots.insert(&slot);
    ++m_creations;
    return &slot;
}

void Texture_Block_Manager::Release(const Stream_File_Header& header, u8*, u8*, void*)
{
    // Works whether or not a texture was made: a block refused by Create_Object has only staged
    // bytes, and erasing a key that is absent does nothing.
    auto found = m_textures.find(header.m_key);
    if (found != m_textures.end()) {
        g_texture_slots.erase(&found->second);
        if (found->second)
            found->second->Release();
        m_textures.erase(found);
    }
    m_staging.erase(header.m_key);
    ++m_releases;
}

// ---- shaders ----

Shader_Block_Manager::Shader_Block_Manager() { g_shader_manager = this; }

Shader_Block_Manager::~Shader_Block_Manager()
{
    // The cast matters because the set stores untyped addresses: the Shader_Record pointer was
    // inserted, and a Shader_Data pointer may have a different address.
    for (const auto& entry : m_shaders)
        g_shaders.erase(static_cast<const Shader_Record*>(entry.second.get()));
    // A newer manager may have taken the global over, and it must not be cleared then.
    if (g_shader_manager == this)
        g_shader_manager = nullptr;
}

Shader_Block_Manager* Shader_Block_Manager::Get() { return g_shader_manager; }

Block_Payload Shader_Block_Manager::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    if (m_shaders.count(header.m_key)) {
        JQZ_LOG_ERROR("Block key %u is already in use; block refused", header.m_key);
        return {nullptr, nullptr};
    }
    Stream_Bytes& bytes = m_staging[header.m_key];
    // An empty block still gets one byte so that begin is not null. The range handed out stays
    // empty, and Create_Object refuses it as too short.
    bytes.assign(unpacked_size ? unpacked_size : 1, 0);
    return {bytes.data(), bytes.data() + unpacked_size};
}

// Checks the record and its text range, compiles the effect and binds it to a new Shader_Data.
// What it returns is the Shader_Record address registered in g_shaders, the one that materials
// link to.
void* Shader_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    const u32 key = header.m_key;
    // Logs the reason with the block key and gives the null that every refusal returns.
    auto refuse = [key](const char* why, const char* detail = "") -> void* {
        JQZ_LOG_ERROR("Shader block %u refused: %s%s", key, why, detail);
        return nullptr;
    };
    // Must come before the reads below, which take words at offsets 0, 4 and 16.
    if (end - begin < 24)
        return refuse("its payload is shorter than a shader record");
    IDirect3DDevice9* device = Get_Global_D3D9_Device();
    if (!device)
        return refuse("no render device");
    if (!Are_Parameter_Mappings_Initialized())
        return refuse("the parameter mapping is not initialised");
    const u32 length = Read_U32(begin + 4);
    const uintptr_t text = reinterpret_cast<uintptr_t>(Stream_Pointer(Read_U32(begin + 16)));
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin), e = reinterpret_cast<uintptr_t>(end);
    // text is known to be at most e before e - text is formed, so the unsigned subtraction cannot
    // wrap. In a 100-byte payload with text at offset 40, a length of 60 passes and 61 is refused.
    if (!text || text < b || text > e || length > e - text)
        return refuse("its effect text lies outside the payload");

    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, reinterpret_cast<const void*>(text), length, nullptr, nullptr, 0,
                                        nullptr, &effect, &errors);
    if (FAILED(hr) || !effect) {
        // The message is copied before its buffer is released, and its length is capped by the
        // buffer size in case no terminator is found.
        std::string detail = errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                                  strnlen(static_cast<const char*>(errors->GetBufferPointer()),
                                                          errors->GetBufferSize()))
                                    : std::string();
        if (errors)
            errors->Release();
        if (effect)
            effect->Release();
        return refuse("(((HRESULT)(d3dxcreateeffect_result)) >= 0). ", detail.c_str());
    }
    // A successful compile can still return a buffer of warnings, which has to be released too.
    if (errors)
        errors->Release();
    auto shader = std::make_unique<Shader_Data>();
    shader->shader_id = Read_U32(begin);
    Bind_Shader_Effect(*shader, effect);
    effect->Release(); // the record holds its own reference
    std::unique_ptr<Shader_Data>& slot = m_shaders[key];
    // An older record under this key leaves the live set before the assignment below destroys it.
    if (slot)
        g_shaders.erase(static_cast<const Shader_Record*>(slot.get()));
    slot = std::move(shader);
    g_shaders.insert(static_cast<const Shader_Record*>(slot.get()));
    return static_cast<Shader_Record*>(slot.get());
}

void Shader_Block_Manager::Release(const Stream_File_Header& header, u8*, u8*, void* object)
{
    if (object) {
        auto found = m_shaders.find(header.m_key);
        if (found != m_shaders.end()) {
            g_shaders.erase(static_cast<const Shader_Record*>(found->second.get()));
            m_shaders.erase(found);
        }
    }
    else
        m_staging.erase(header.m_key); // never made: its key may be loaded again
}

// Looks the address up without reading through it. Code that holds a material's shader link calls
// this before casting the link to Shader_Record.
bool Shader_Block_Manager::Is_Live_Shader(const void* shader)
{
    return shader && g_shaders.count(shader) != 0;
}

// ---- materials ----

bool Find_Material_Payload(const void* object, const u8*& begin, const u8*& end)
{
    // begin and end are written only when the object is found, so callers must test the result
    // first.
    auto found = g_materials.find(object);
    if (found == g_materials.end())
        return false;
    begin = found->second.first;
    end = found->second.second;
    return true;
}

// The cast is made only after the address is found among the live materials; any other pointer
// gives null.
const Material_Data* Find_Live_Material(const void* object)
{
    return object && g_materials.count(object) ? static_cast<const Material_Data*>(object) : nullptr;
}

Parameter_Block* Create_Material_Group_Block(const u8* payload, u32 size, u32 group)
{
    // The shader link is the word at offset 36, which needs 40 bytes.
    if (!payload || size < 40)
        return nullptr;
    const void* shader = Stream_Pointer(Read_U32(payload + 36));
    // The link is checked at each call because the shader block may have been released since the
    // material was made.
    if (!Shader_Block_Manager::Is_Live_Shader(shader))
        return nullptr;
    return Create_Parameter_Block(*static_cast<const Shader_Record*>(shader), group);
}

// Runs however the record goes away. Erasing does nothing for a material that was refused and not
// registered. The map key is the address of data, so a registered record must stay where it was
// allocated.
Material_Block_Manager::Record::~Record()
{
    g_materials.erase(&data);
    if (data.parameters)
        data.parameters->Free();
}

Block_Payload Material_Block_Manager::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    // The entry exists from here until Release, so a block that Create_Object refuses still
    // occupies its key.
    if (m_materials.count(header.m_key)) {
        JQZ_LOG_ERROR("Block key %u is already in use; block refused", header.m_key);
        return {nullptr, nullptr};
    }
    std::unique_ptr<Record>& record = m_materials[header.m_key];
    record = std::make_unique<Record>();
    record->staging.assign(unpacked_size ? unpacked_size : 1, 0);
    return {record->staging.data(), record->staging.data() + unpacked_size};
}

// Checks the value and texture lists, then the shader link, and registers the material last. The
// lists point into the payload rather than being copied, so the payload must live as long as the
// material.
void* Material_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    auto found = m_materials.find(header.m_key);
    if (found == m_materials.end())
        return nullptr;
    // The last fixed word is read at offset 44 and ends at 48.
    if (end - begin < 48) {
        JQZ_LOG_ERROR("Material block %u refused: its payload is shorter than a material", header.m_key);
        return nullptr;
    }
    Record& record = *found->second;
    record.data.payload = record.staging.data();
    // Reset first so that a payload too short for a list leaves that list empty. One of 60 bytes,
    // for example, has values but no textures.
    record.data.first_texture = record.data.end_texture = nullptr;
    record.data.first_value = record.data.end_value = nullptr;
    const u8 *list = nullptr, *list_end = nullptr;
    if (u32(end - begin) >= Material_Values_End) {
        // Relocated references: the list and every value must lie whole inside this payload.
        if (!Read_Payload_List(begin, end, Material_Values_Offset, sizeof(Material_Value), list, list_end) ||
            !Values_Inside(reinterpret_cast<const Material_Value*>(list),
                           reinterpret_cast<const Material_Value*>(list_end), begin, end)) {
            JQZ_LOG_ERROR("Material block %u refused: its value list lies outside the payload", header.m_key);
            return nullptr;
        }
        record.data.first_value = reinterpret_cast<const Material_Value*>(list);
        record.data.end_value = reinterpret_cast<const Material_Value*>(list_end);
    }
    if (u32(end - begin) >= Material_Textures_End) {
        if (!Read_Payload_List(begin, end, Material_Textures_Offset, sizeof(Texture_Binding), list, list_end)) {
            JQZ_LOG_ERROR("Material block %u refused: its texture list lies outside the payload", header.m_key);
            return nullptr;
        }
        record.data.first_texture = reinterpret_cast<const Texture_Binding*>(list);
        record.data.end_texture = reinterpret_cast<const Texture_Binding*>(list_end);
    }
    const std::pair<const u8*, const u8*> range(begin, end);
    const Stream_Ref shader_ref = Read_U32(begin + 36);
    const void* shader = Stream_Pointer(shader_ref);
    // A zero reference is not refused: the material is registered, but this path makes no
    // parameter block and sets neither value_a nor value_b.
    if (!shader_ref) {
        JQZ_LOG("WTF! Null shader found in material! Material invalid, cannot use!");
        g_materials[&record.data] = range;
        return &record.data;
    }
    // A nonzero link must name a live shader, because the cast below trusts the address.
    if (!Shader_Block_Manager::Is_Live_Shader(shader)) {
        JQZ_LOG_ERROR("Material block %u refused: its shader link names no shader block", header.m_key);
        return nullptr;
    }
    Parameter_Block* block = Create_Parameter_Block(*static_cast<const Shader_Record*>(shader), 1);
    // Frees the block left by an earlier Create_Object on the same record before the pointer is
    // replaced.
    if (record.data.parameters)
        record.data.parameters->Free();
    record.data.parameters = block;
    record.data.value_a = Read_U32(begin + 40);
    record.data.value_b = Read_U32(begin + 44);
    // Reached only after every check, so this call does not register a refused block.
    g_materials[&record.data] = range;
    return &record.data;
}

void Material_Block_Manager::Release(const Stream_File_Header& header, u8*, u8*, void*)
{
    // Destroying the record unregisters the material and frees its parameter block and payload,
    // whether or not an object was made.
    m_materials.erase(header.m_key);
}

} // namespace JQZ_Ombrelite_Jul_2007
