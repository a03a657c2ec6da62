// Tweak materials: the copied bindings and the texture slots that assignments point them at.
#include "Render/Tweak_Material.h"

#include "Core/Log.h"
#include "Render/Shader_Record.h"

#include <new>

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Gives each tweak material its own copy of a source material's bindings, plus one texture slot
// per binding. Assign_Texture fills the slot with the same index as the matching binding and
// points the binding at it, so the source material's bindings stay as they were.
constexpr u32 Material_Group = 1;
constexpr u32 Class_Object = D3DXPC_OBJECT;
constexpr u32 First_Texture_Type = D3DXPT_TEXTURE;
constexpr u32 Last_Texture_Type = D3DXPT_TEXTURECUBE;

} // namespace

Tweak_Material_DX9::Tweak_Material_DX9(const Tweak_Material_Source& material, const Shader_Record& shader)
    : m_parameters(Create_Parameter_Block(shader, Material_Group)), m_shader_reference(material.shader_reference)
{
    // A null or empty range leaves the count at zero, and then neither array is created.
    if (material.first_binding && material.end_binding > material.first_binding)
        m_binding_count = u32(material.end_binding - material.first_binding);
    if (m_binding_count) {
        m_bindings = new Texture_Binding[m_binding_count];
        // The bindings name these slots with stream references: they live in the arena.
        void* slots = JQZ_ORVO::Stream_Arena_Allocate(m_binding_count * sizeof(IDirect3DBaseTexture9*));
        if (!slots)
            throw std::bad_alloc();
        // The trailing parentheses zero the slots, so each one is null until a texture is
        // assigned.
        m_assigned = new (slots) IDirect3DBaseTexture9*[m_binding_count]();
        for (u32 i = 0; i < m_binding_count; ++i)
            m_bindings[i] = material.first_binding[i];
    }
}

Tweak_Material_DX9::~Tweak_Material_DX9()
{
    JQZ_ORVO::Stream_Arena_Free(m_assigned);
    delete[] m_bindings;
    if (m_parameters)
        m_parameters->Free();
}

void Tweak_Material_DX9::Assign_Texture(u32 semantic_id, IDirect3DBaseTexture9* const* texture)
{
    for (u32 i = 0; i < m_binding_count; ++i) {
        Texture_Binding& binding = m_bindings[i];
        // The semantic alone is not enough: the parameter must also be an object whose type lies
        // in the texture range.
        if (binding.semantic_id != semantic_id || binding.parameter_class != Class_Object ||
            binding.parameter_type < First_Texture_Type || binding.parameter_type > Last_Texture_Type)
            continue;
        // Only the pointer is stored, with no reference taken, so the caller must keep the texture
        // alive while it is assigned.
        m_assigned[i] = texture ? *texture : nullptr;
        binding.value.Set(&m_assigned[i]);
        // The first match ends the search; later bindings with the same semantic are left alone.
        return;
    }
    JQZ_LOG("Assign_Texture: texture semantic 0x%08X not found in material.", semantic_id);
}

void Create_Tweak_Material(JQZ_ORVO::Owner_Ptr<Tweak_Material>& out, const Tweak_Material_Source& material,
                           const Shader_Record& shader)
{
    out.Reset(new Tweak_Material_DX9(material, shader));
}

} // namespace JQZ_Ombrelite_Jul_2007
