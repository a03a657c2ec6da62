// Render objects: binding to a checked 'MESH' object and deriving the render fields from it.
#include "Scenery/Tridex_Object.h"

#include "Block_Managers/Geometry_Block_Managers.h"
#include "Block_Managers/Render_Block_Managers.h"
#include "Core/Log.h"

using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Binds a render object to a mesh block and derives its draw fields. Assign first wipes what the
// previous mesh left, then Read_Mesh_Fields checks the mesh and its material, and the object is
// filled as far as the data allows. Partition bits and render slot need only the mesh; the
// parameter block and render state need a material; static draw data also needs live geometry and
// a live shader. The object owns its parameter block and frees it on rebinding and destruction.
constexpr u32 Tridex_Tag_MESH = Block_Tag("MESH");
constexpr u32 Tag_MAT = Block_Tag("MAT ");
constexpr u32 Mesh_Read_Size = 24;     // partition bits .. tweak record
constexpr u32 Material_Read_Size = 60; // entries from byte 16, render slot at byte 56
constexpr u32 Tridex_Material_Slot_Offset = 56;
constexpr u32 Material_Shader_Offset = 36;
constexpr u32 Tridex_Mesh_Geometry_Offset = 16;
constexpr u32 Material_Entry_Offset = 16;
constexpr u32 Material_Entry_Size = 12;
constexpr u32 Tridex_Object_Parameter_Group = 2;
constexpr u32 Use_Material_Slot = 0xDEAF;

float g_sort_bias_counter = 0.0f;

} // namespace

Parameter_Block* Create_Material_Parameter_Block(const void* material, u32 group)
{
    // Null is a normal result, also before the parameter mappings are set up, so users of the
    // block test it before freeing.
    if (!material || !Are_Parameter_Mappings_Initialized())
        return nullptr;
    return Create_Material_Group_Block(static_cast<const u8*>(material), Material_Read_Size, group);
}

float Next_Sort_Bias()
{
    // Steps by 0.0001 and falls back to 0 after passing 0.1, so roughly a thousand successive
    // objects get distinct biases before values repeat.
    g_sort_bias_counter += 0.0001f;
    if (g_sort_bias_counter > 0.1f)
        g_sort_bias_counter = 0.0f;
    return g_sort_bias_counter;
}

void Reset_Sort_Bias(float value)
{
    g_sort_bias_counter = value;
}

// False means the mesh itself is unusable, and out is then untouched. A bad material still returns
// true, with m_material null.
bool Read_Mesh_Fields(const Scene_Stream& stream, const void* mesh, Mesh_Fields& out)
{
    Block_Payload payload;
    if (!mesh || !stream.Find_Payload(mesh, payload) || payload.m_tag != Tridex_Tag_MESH || payload.Size() < Mesh_Read_Size)
        return false;
    out.m_partition_bits = payload.Word(0);
    out.m_render_slot = payload.Word(8);
    out.m_tweak_record = payload.Word(20);
    out.m_geometry = JQZ_ORVO::Stream_Pointer(payload.Word(Tridex_Mesh_Geometry_Offset));
    const void* material = JQZ_ORVO::Stream_Pointer(payload.Word(12));
    out.m_material_data = Find_Live_Material(material);
    Block_Payload material_payload;
    // The tag alone is not enough: the 60 bytes read later must lie inside the payload, counted
    // from the material's own address.
    bool material_ok = material && stream.Find_Payload(material, material_payload) &&
                       material_payload.m_tag == Tag_MAT && material_payload.Contains(material, Material_Read_Size);
    // A material block's object is its record; what the scene reads is the record's payload.
    const u8* begin = nullptr;
    const u8* end = nullptr;
    if (!material_ok && Find_Material_Payload(material, begin, end) && u32(end - begin) >= Material_Read_Size) {
        material = begin;
        material_ok = true;
    }
    out.m_material = material_ok ? material : nullptr;
    return true;
}

Tridex_Object::Tridex_Object(const Scene_Stream& stream, const Resource_Handle& mesh)
{
    Assign(stream, mesh);
}

Tridex_Object::~Tridex_Object()
{
    if (m_parameter_block)
        m_parameter_block->Free();
    m_mesh.Reset();
}

void Tridex_Object::Assign(const Scene_Stream& stream, const Resource_Handle& mesh)
{
    m_mesh = mesh;
    if (m_parameter_block) {
        m_parameter_block->Free();
        m_parameter_block = nullptr;
    }
    // Everything is cleared before the mesh is read, so an early return cannot leave draw data of
    // the former mesh behind.
    m_render_states[0] = m_render_states[1] = m_render_states[2] = 0;
    m_render_slot = 0;
    m_partition_bits = 0;
    m_draw_data = nullptr;
    m_static_draw = Mesh_Draw_Data{};
    // Taken on each binding, even one that fails below, so rebinding changes the object's bias.
    m_sort_bias = Next_Sort_Bias();
    Mesh_Fields fields;
    if (!Read_Mesh_Fields(stream, m_mesh.Value(), fields)) {
        JQZ_LOG_WARNING("Render object bound to a mesh that is missing or malformed.");
        return;
    }
    m_partition_bits = fields.m_partition_bits;
    const u8* material = static_cast<const u8*>(fields.m_material);
    if (!material) {
        JQZ_LOG_WARNING("Render object's mesh has no valid material.");
        // With no material to ask, the marker value falls back to slot 0; other values keep their
        // low 8 bits.
        m_render_slot = fields.m_render_slot == Use_Material_Slot ? 0 : static_cast<u8>(fields.m_render_slot);
        return;
    }
    m_parameter_block = Create_Material_Parameter_Block(material, Tridex_Object_Parameter_Group);
    // The first byte of the entry for group 2, at 16 + 12 * 2 = 40, the same group the parameter
    // block is made from.
    m_render_states[2] = material[Material_Entry_Offset + Material_Entry_Size * Tridex_Object_Parameter_Group];
    m_render_slot = fields.m_render_slot == Use_Material_Slot ? material[Tridex_Material_Slot_Offset]
                                                               : static_cast<u8>(fields.m_render_slot);
    // A static mesh: drawn from the geometry it names with its material's shader, both checked live.
    const void* shader = JQZ_ORVO::Stream_Pointer(Read_U32(material + Material_Shader_Offset));
    // If either check fails, m_draw_data stays null while the slot, state and parameter block set
    // above remain.
    if (fields.m_geometry && Is_Mesh_Block_Geometry(fields.m_geometry) && Shader_Block_Manager::Is_Live_Shader(shader)) {
        m_static_draw.shader = const_cast<Shader_Record*>(static_cast<const Shader_Record*>(shader));
        m_static_draw.geometry = const_cast<Geometry_Data_DX9*>(static_cast<const Geometry_Data_DX9*>(fields.m_geometry));
        m_static_draw.material = fields.m_material_data;
        // Points into this very object, so a memberwise copy would refer to the source's draw
        // data.
        m_draw_data = &m_static_draw;
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
