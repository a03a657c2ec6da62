// Effect passes and geometry draws: the process-wide draw state and the draw of one mesh.
#include "Render/Effect_Passes.h"

#include "Block_Managers/Render_Block_Managers.h"
#include "Core/MiniMD5.h"
#include "Render/Geometry_Data_DX9.h"
#include "Render/Parameter_Block.h"
#include "Render/Tweak_Material.h"
#include "Scenery/Scene_Geometry.h"
#include "Scenery/Tridex_Object.h"

#include <cmath>
#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Main thread only.
Shader_Record* g_current_effect = nullptr;
// Compared with a geometry's own id, so that consecutive meshes with the same declaration skip the
// device call.
JQZ_ORVO::u32 g_declaration_id = 0; // of the last declaration set on the device
bool g_effect_began = false;        // the next draw sets its declaration and the view values
bool g_parameters_set = false;      // raised by the parameter step, cleared by the draw
Parameter_Block* g_material_block = nullptr; // the data block of the last material applied
bool g_material_pending = false;             // its group goes to the effect with the next draw

ID3DXEffect* Current() { return g_current_effect ? g_current_effect->effect : nullptr; }

// Hands one group's enabled values to the effect; a value past its block stays behind.
void Set_Group_Values(ID3DXEffect* effect, const Parameter_Group& group, const Parameter_Block* block)
{
    // A shader or material without a data block leaves the group's parameters at whatever the
    // effect already holds.
    if (!block || !block->m_data)
        return;
    const unsigned char* base = static_cast<const unsigned char*>(block->m_data);
    // The offset is tested before the subtraction, which therefore can't wrap below zero. In a
    // block of 64 bytes, a parameter at offset 60 with 8 bytes is skipped, since only 4 bytes
    // remain.
    for (const Shader_Parameter* p = group.first; p != group.end; ++p)
        if (p->enabled && p->offset <= block->m_size && p->bytes <= block->m_size - p->offset)
            effect->SetValue(p->handle, base + p->offset, p->bytes);
}

} // namespace

// Keeps the record by address for the pass, material and draw functions below. End_Effect leaves
// it in place, so the record has to outlive any later call that goes through Current(). The result
// is the number of passes, 0 when there is no effect or Begin fails.
JQZ_ORVO::u32 Begin_Effect(Shader_Record& shader)
{
    g_current_effect = &shader;
    UINT passes = 0;
    if (!shader.effect || FAILED(shader.effect->Begin(&passes, 0)))
        passes = 0;
    g_effect_began = true;
    return passes;
}

void Begin_Pass(JQZ_ORVO::u32 pass)
{
    if (ID3DXEffect* effect = Current()) {
        effect->BeginPass(pass);
        // Values set after this point need another CommitChanges to reach the device while the
        // pass is open; Draw_Geometry issues it before its draw call.
        effect->CommitChanges();
    }
}

void End_Pass()
{
    if (ID3DXEffect* effect = Current())
        effect->EndPass();
}

void End_Effect(Device_Holder& device)
{
    if (ID3DXEffect* effect = Current())
        effect->End();
    // A material's block is named only while its effect runs.
    g_material_block = nullptr;
    g_material_pending = false;
    if (!device)
        return;
    // The device holds a reference on whatever is bound. Unbinding lets owners free their textures
    // and buffers, and keeps a texture from staying bound for sampling when it next becomes a
    // render target.
    for (DWORD stage = 0; stage < 16; ++stage)
        device->SetTexture(stage, nullptr);
    for (UINT stream = 0; stream < 4; ++stream)
        device->SetStreamSource(stream, nullptr, 0, 4);
}

// Packs red, green, blue, alpha floats into a D3DCOLOR with alpha in the top byte: {1, 0.5, 0, 1}
// gives 0xFFFF7F00, as 0.5 becomes 127.5 and is cut to 127. Out-of-range values wrap instead of
// clamping: 1.5 gives 382, then 126, and -0.5 gives -127, then 129.
JQZ_ORVO::u32 Blend_Factor(const float rgba[4])
{
    // Each channel is trunc(c x 255) keeping its low 8 bits, whatever the float holds.
    JQZ_ORVO::u32 channel[4];
    for (int i = 0; i < 4; ++i) {
        double t = std::trunc(double(rgba[i] * 255.0f));
        // Converting a double that doesn't fit to an unsigned integer is undefined, so the value
        // is brought within -256..256 first; NaN and infinities become 0.
        t = std::isfinite(t) ? std::fmod(t, 256.0) : 0.0;
        channel[i] = JQZ_ORVO::u32(t < 0 ? t + 256.0 : t) & 0xFF;
    }
    return (channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
}

// Sends the material's values and textures to the running effect at once, but only notes its
// parameter block, which Commit_Parameter_Bindings sends with the next draw. It must run after
// Begin_Effect, and End_Effect drops the noted block.
void Apply_Material_Parameters(const Material_Data* material, const Tweak_Material_DX9* instance)
{
    ID3DXEffect* effect = Current();
    // A drawable may outlive its material's block: only a live material is read.
    if (!effect || !Find_Live_Material(material))
        return;
    static const JQZ_ORVO::u32 blend_color_id = JQZ_Core_Dec_2005::Generate_MiniMD5("BLEND_COLOR");
    for (const Material_Value* v = material->first_value; v != material->end_value; ++v) {
        const JQZ_ORVO::u8* value = v->value.Get();
        // The blend colour is device state, not just an effect constant. It needs four floats,
        // hence the 16 bytes, and the value still goes through the parameter lookup below.
        if (v->semantic_id == blend_color_id && v->bytes >= 16) {
            float rgba[4];
            std::memcpy(rgba, value, sizeof rgba);
            if (Device_Holder& device = Get_Device_Holder())
                device->SetRenderState(D3DRS_BLENDFACTOR, Blend_Factor(rgba));
        }
        // The effect's own constants first, then its material bindings.
        const Shader_Parameter* p = nullptr;
        for (JQZ_ORVO::u32 kind : {JQZ_ORVO::u32(Parameter_Kind_Material), JQZ_ORVO::u32(Parameter_Kind_Unused)}) {
            const Parameter_Group& group = g_current_effect->groups[kind];
            const Shader_Parameter* found = Find_Shader_Parameter(group, v->semantic_id);
            // A search result counts only when it lies before the group's end and carries the
            // wanted id.
            if (found != group.end && found->id == v->semantic_id) {
                p = found;
                break;
            }
        }
        if (!p)
            continue;
        if (p->type >= D3DXPT_TEXTURE && p->type <= D3DXPT_TEXTURECUBE) {
            // A value names no texture (the texture list does): the placeholder shows the gap.
            IDirect3DBaseTexture9* texture = Get_Placeholder_Texture();
            effect->SetValue(p->handle, &texture, sizeof texture);
        } else {
            effect->SetValue(p->handle, value, v->bytes);
        }
    }
    const Texture_Binding* first = material->first_texture;
    const Texture_Binding* last = material->end_texture;
    // An instance's bindings replace the material's list as a whole; the two are not merged.
    if (instance) {
        first = instance->Bindings_Begin();
        last = instance->Bindings_End();
    }
    for (const Texture_Binding* b = first; b != last; ++b) {
        if (b->parameter_class != D3DXPC_OBJECT || b->parameter_type < D3DXPT_TEXTURE ||
            b->parameter_type > D3DXPT_TEXTURECUBE)
            continue;
        // The first group that knows the id settles the binding. If its parameter there isn't a
        // texture, the binding is dropped without trying later groups.
        for (const Parameter_Group& group : g_current_effect->groups) {
            const Shader_Parameter* p = Find_Shader_Parameter(group, b->semantic_id);
            if (p == group.end || p->id != b->semantic_id)
                continue;
            if (p->type < D3DXPT_TEXTURE || p->type > D3DXPT_TEXTURECUBE)
                break;
            IDirect3DBaseTexture9* const* slot = b->value.Get();
            // A material's own binding names a texture block's slot; an instance's names its own.
            const bool live = Is_Live_Texture_Slot(slot) || (instance && instance->Owns_Slot(slot));
            // The slot is read through only after one of the two ownership tests has passed. A
            // slot that is live but still empty also ends up with the placeholder.
            IDirect3DBaseTexture9* texture = live ? *slot : nullptr;
            if (!texture)
                texture = Get_Placeholder_Texture();
            effect->SetValue(p->handle, &texture, sizeof texture);
            break;
        }
    }
    g_material_block = instance ? const_cast<Tweak_Material_DX9*>(instance)->Get_Parameter_Block() : material->parameters;
    g_material_pending = true;
}

// Sends values at three rates: the view block for the first draw after Begin_Effect, the material
// block for the first draw after a material is applied, and the object's block at each call. It
// has to run before Draw_Geometry, which clears the flags tested here.
void Commit_Parameter_Bindings(const Tridex_Object& object)
{
    ID3DXEffect* effect = Current();
    if (!effect)
        return;
    if (g_effect_began)
        Set_Group_Values(effect, g_current_effect->groups[Parameter_Kind_View], g_current_effect->view_block);
    if (g_material_pending)
        Set_Group_Values(effect, g_current_effect->groups[Parameter_Kind_Unused], g_material_block);
    Set_Group_Values(effect, g_current_effect->groups[Parameter_Kind_Object], object.m_parameter_block);
    g_parameters_set = true;
}

void Draw_Geometry(Device_Holder& device, const Tridex_Object& object)
{
    const Geometry_Data_DX9* geometry = object.m_draw_data ? object.m_draw_data->geometry : nullptr;
    // Leaving here keeps the flags raised, so the view and material values are sent again for the
    // next drawable instead of being lost with this one.
    if (!geometry || geometry->m_primitive_count == 0 || !device)
        return;
    const bool indexed = geometry->m_indices.Get() != nullptr;
    if (indexed)
        device->SetIndices(geometry->m_indices.Get());
    // The remembered id covers just the declarations set here, so the first draw of an effect sets
    // its declaration even when the ids match.
    if (geometry->m_declaration_id != g_declaration_id || g_effect_began) {
        device->SetVertexDeclaration(geometry->m_declaration);
        g_declaration_id = geometry->m_declaration_id;
    }
    bool divided = false;
    const UINT stream_count = geometry->m_streams.Size();
    for (UINT i = 0; i < stream_count; ++i) {
        const Vertex_Stream& stream = geometry->m_streams[i];
        device->SetStreamSource(i, stream.buffer.Get(), stream.offset, stream.stride);
        if (stream.frequency != 0) {
            device->SetStreamSourceFreq(i, stream.frequency);
            divided = true;
        }
    }
    // The parameter step ran inside an open pass, so its values reach the device only through this
    // call, which must come before the draw.
    if (ID3DXEffect* effect = Current())
        effect->CommitChanges();
    if (!indexed) {
        device->DrawPrimitive(geometry->m_primitive_type, geometry->m_base_vertex, geometry->m_primitive_count);
    } else {
        UINT start_index = 0;
        // A direction-sorted index buffer holds one run of indices per view direction, one after
        // another. With 300 indices per direction, axis 2 starts at index 600. Unsorted geometry,
        // or an object lacking a view or world matrix, starts at 0.
        if (geometry->m_direction_sorted && object.m_view && object.m_world_matrix)
            start_index = UINT(Get_View_Axis(*object.m_view, *object.m_world_matrix)) *
                          geometry->m_indices_per_direction;
        device->DrawIndexedPrimitive(geometry->m_primitive_type, INT(geometry->m_base_vertex), geometry->m_min_vertex,
                                     geometry->m_vertex_count, start_index, geometry->m_primitive_count);
    }
    // A stream's frequency stays on the device after the draw, so it goes back to 1, the default,
    // before a mesh that sets none is drawn.
    if (divided)
        for (UINT i = 0; i < stream_count; ++i)
            device->SetStreamSourceFreq(i, 1);
    g_effect_began = false;
    g_parameters_set = false;
    g_material_pending = false;
}

// The same pair serves whatever shader is passed; the first callback prepares the values that the
// second one draws with.
Draw_Callbacks Get_Draw_Callbacks(const Shader_Record&) { return {Commit_Parameter_Bindings, Draw_Geometry}; }

Shader_Record* Get_Current_Effect() { return g_current_effect; }

} // namespace JQZ_Ombrelite_Jul_2007
