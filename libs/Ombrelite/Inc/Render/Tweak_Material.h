// Tweak materials: one object's own copy of a material's parameter block and texture bindings.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "D3D9/D3DX9.h"
#include "Mem/Stream_Arena.h"
#include "Render/Parameter_Block.h"

#include <cstdint>

namespace JQZ_Ombrelite_Jul_2007 {

struct Shader_Record;

/// One texture parameter of a material: which semantic, the effect's class and type of the
/// parameter, and the texture currently bound (a pointer to a texture reference, or null).
struct Texture_Binding {
    JQZ_ORVO::u32 semantic_id;     ///< minimd5 of the semantic
    JQZ_ORVO::u32 parameter_class; ///< D3DXPARAMETER_CLASS
    JQZ_ORVO::u32 parameter_type;  ///< D3DXPARAMETER_TYPE
    JQZ_ORVO::Stream_Ptr<IDirect3DBaseTexture9* const> value;
};

static_assert(sizeof(Texture_Binding) == 16, "a texture binding is 16 bytes");

/// What a tweak material copies from the material it tweaks.
struct Tweak_Material_Source {
    const void* shader_reference = nullptr;        ///< the material's shader reference
    const Texture_Binding* first_binding = nullptr; ///< the material's texture bindings [first, end)
    const Texture_Binding* end_binding = nullptr;
};

/// A per-object material: its own parameter block and texture bindings, so one generated mesh can
/// show other textures or values than every other user of the same material.
class Tweak_Material {
public:
    /// The material parameter block (the shader's group 1), filled by the draw path.
    virtual Parameter_Block* Get_Parameter_Block() = 0;
    /// Binds *texture to the first texture parameter whose semantic is semantic_id; logs and
    /// changes nothing when no such texture parameter exists.
    virtual void Assign_Texture(JQZ_ORVO::u32 semantic_id, IDirect3DBaseTexture9* const* texture) = 0;
    virtual ~Tweak_Material() = default;
};

/// The implementation on the render device.
class Tweak_Material_DX9 final : public Tweak_Material {
public:
    Tweak_Material_DX9(const Tweak_Material_Source& material, const Shader_Record& shader);
    ~Tweak_Material_DX9() override;
    Tweak_Material_DX9(const Tweak_Material_DX9&) = delete;
    Tweak_Material_DX9& operator=(const Tweak_Material_DX9&) = delete;

    Parameter_Block* Get_Parameter_Block() override { return m_parameters; }
    void Assign_Texture(JQZ_ORVO::u32 semantic_id, IDirect3DBaseTexture9* const* texture) override;

    /// The material's shader reference.
    const void* Get_Shader_Reference() const { return m_shader_reference; }
    /// The bindings [first, end).
    const Texture_Binding* Bindings_Begin() const { return m_bindings; }
    const Texture_Binding* Bindings_End() const { return m_bindings + m_binding_count; }
    /// True when slot is one of the texture slots its assignments fill.
    bool Owns_Slot(const void* slot) const
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(slot), b = reinterpret_cast<uintptr_t>(m_assigned);
        return m_assigned && p >= b && p < b + m_binding_count * sizeof(*m_assigned);
    }

private:
    Parameter_Block* m_parameters = nullptr;
    const void* m_shader_reference = nullptr;
    Texture_Binding* m_bindings = nullptr;
    JQZ_ORVO::u32 m_binding_count = 0;
    IDirect3DBaseTexture9** m_assigned = nullptr; ///< one slot per binding, null at creation
};

/// A tweak material of material for shader.
void Create_Tweak_Material(JQZ_ORVO::Owner_Ptr<Tweak_Material>& out, const Tweak_Material_Source& material,
                           const Shader_Record& shader);

} // namespace JQZ_Ombrelite_Jul_2007
