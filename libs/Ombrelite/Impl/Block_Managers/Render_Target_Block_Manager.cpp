// Render targets declared by stream blocks: found or made by name, shared, deleted by the block that made them.
#include "Block_Managers/Render_Target_Block_Manager.h"

#include "Core/Log.h"
#include "Display/Display_Control.h"
#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assertion.h"
#include "Render/Render_Targets_DX9.h"

#include <cstdint>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace JQZ_ORVO;
using JQZ_Streamer_Nov_2004::Block_Payload;
using JQZ_Streamer_Nov_2004::Stream_File_Header;

namespace {

// Bytes of a block: the side length, a word the engine does not read, the name pointer.
constexpr u32 Block_Size = 12;
// No device takes textures larger than this.
constexpr u32 Largest_Side = 16384;

// The name the block points at, when it lies inside the block and ends there; empty when the
// block names nothing; null when the pointer is bad.
const char* Block_Name(const u8* begin, const u8* end, bool& bad)
{
    Stream_Ref ref;
    std::memcpy(&ref, begin + 8, sizeof ref);
    bad = false;
    if (ref == 0)
        return "";
    const char* name = Stream_Pointer_As<const char>(ref);
    const uintptr_t address = reinterpret_cast<uintptr_t>(name);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(end);
    if (!name || address < lo + Block_Size || address >= hi) {
        bad = true;
        return nullptr;
    }
    if (!std::memchr(name, 0, hi - address)) {
        bad = true;
        return nullptr;
    }
    return name;
}

D3DFORMAT System_Format()
{
    Display_Control* display = Display_Control::Instance();
    Render_Target* system = display ? display->Get_System_Render_Target() : nullptr;
    return system ? system->Get_Format() : D3DFMT_A8R8G8B8;
}

} // namespace

Render_Target_Block_Manager::~Render_Target_Block_Manager()
{
    // Targets made here and never released stay alive: others may still draw into them.
    m_entries.clear();
}

Block_Payload Render_Target_Block_Manager::Allocate(const Stream_File_Header& header, u32 unpacked_size)
{
    Entry& entry = m_entries[header.m_key];
    entry.bytes.assign(unpacked_size ? unpacked_size : 1, 0);
    return {entry.bytes.data(), entry.bytes.data() + unpacked_size};
}

void* Render_Target_Block_Manager::Create_Object(const Stream_File_Header& header, u8* begin, u8* end)
{
    auto found = m_entries.find(header.m_key);
    if (found == m_entries.end() || !begin || end < begin || u32(end - begin) < Block_Size) {
        JQZ_LOG_ERROR("Render_Target_Block_Manager: block %u is too short for a render target", header.m_key);
        return nullptr;
    }
    u32 side;
    std::memcpy(&side, begin, 4);
    bool bad = false;
    const char* name = Block_Name(begin, end, bad);
    if (bad || side == 0 || side > Largest_Side) {
        JQZ_LOG_ERROR("Render_Target_Block_Manager: block %u has a bad name or size %u; refused", header.m_key, side);
        return nullptr;
    }
    if (std::strcmp(name, "alpha_depth") == 0)
        name = "ssao_depth";
    Component_Id_Registry& ids = Get_Component_Id_Registry();
    const u32 id = *name ? ids.Get_Id(name) : ids.New_Id();

    Entry& entry = found->second;
    entry.target = std::make_unique<Weak_Handle<Render_Target>>();
    Find_Render_Target_Handle(id, *entry.target);
    if (*entry.target) {
        JQZ_LOG("Render_Target_Block_Manager: Referring existing render target with name %s", name);
        entry.owns = false;
    } else {
        JQZ_LOG("Render_Target_Block_Manager: Creating render target with name %s", name);
        Owner_Ptr<Render_Target> made;
        try {
            Create_Render_Target(made, id, {s32(side), s32(side)}, System_Format(), false);
        } catch (const Assertion&) {
            return nullptr; // reported; the block stays without a target
        }
        Find_Render_Target_Handle(id, *entry.target);
        made.Release();
        entry.owns = true;
    }
    return (*entry.target)->Get_Texture_Cell();
}

void Render_Target_Block_Manager::Release(const Stream_File_Header& header, u8*, u8*, void* object)
{
    auto found = m_entries.find(header.m_key);
    if (found == m_entries.end())
        return;
    if (object && found->second.owns && found->second.target)
        delete found->second.target->Get();
    m_entries.erase(found);
}

} // namespace JQZ_Ombrelite_Jul_2007
