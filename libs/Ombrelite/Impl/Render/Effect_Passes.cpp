// Effect passes and geometry draws: the process-wide draw state and the draw of one mesh.
#include "Render/Effect_Passes.h"

#include "Block_Managers/Render_Block_Managers.h"
#include "Render/Geometry_Data_DX9.h"
#include "Render/Parameter_Block.h"
#include "Render/Tweak_Material.h"
#include "Scenery/Scene_Geometry.h"
#include "Scenery/Tridex_Object.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Main thread only.
Shader_Record* g_current_effect = nullptr;
JQZ_ORVO::u32 g_declaration_id = 0; // of the last declaration set on the device
bool g_effect_began = false;        // the next draw sets its declaration and the view values
bool g_parameters_set = false;      // raised by the parameter step, cleared by the draw

ID3DXEffect* Current() { return g_current_effect ? g_current_effect->effect : nullptr; }

// Hands one group's enabled values to the effect; a value past its block stays behind.
void Set_Group_Values(ID3DXEffect* effect, const Parameter_Group& group, const Parameter_Block* block)
{
    if (!block || !block->m_data)
        return;
    const unsigned char* base = static_cast<const unsigned char*>(block->m_data);
    for (const Shader_Parameter* p = group.first; p != group.end; ++p)
        if (p->enabled && p->offset <= block->m_size && p->bytes <= block->m_size - p->offset)
            effect->SetValue(p->handle, base + p->offset, p->bytes);
}

} // namespace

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
    if (!device)
        return;
    for (DWORD stage = 0; stage < 16; ++stage)
        device->SetTexture(stage, nullptr);
    for (UINT stream = 0; stream < 4; ++stream)
        device->SetStreamSource(stream, nullptr, 0, 4);
}

void Apply_Material_Parameters(const Material_Data* material)
{
    ID3DXEffect* effect = Current();
    // A drawable may outlive its material's block: only a live material is read.
    if (!effect || !Find_Live_Material(material))
        return;
    for (const Texture_Binding* b = material->first_texture; b != material->end_texture; ++b) {
        if (b->parameter_class != D3DXPC_OBJECT || b->parameter_type < D3DXPT_TEXTURE ||
            b->parameter_type > D3DXPT_TEXTURECUBE)
            continue;
        for (const Parameter_Group& group : g_current_effect->groups) {
            const Shader_Parameter* p = Find_Shader_Parameter(group, b->semantic_id);
            if (p == group.end || p->id != b->semantic_id)
                continue;
            if (p->type < D3DXPT_TEXTURE || p->type > D3DXPT_TEXTURECUBE)
                break;
            IDirect3DBaseTexture9* const* slot = b->value.Get();
            IDirect3DBaseTexture9* texture = Is_Live_Texture_Slot(slot) ? *slot : nullptr;
            if (!texture)
                texture = Get_Placeholder_Texture();
            effect->SetValue(p->handle, &texture, sizeof texture);
            break;
        }
    }
}

void Commit_Parameter_Bindings(const Tridex_Object& object)
{
    ID3DXEffect* effect = Current();
    if (!effect)
        return;
    if (g_effect_began)
        Set_Group_Values(effect, g_current_effect->groups[Parameter_Kind_View], g_current_effect->view_block);
    Set_Group_Values(effect, g_current_effect->groups[Parameter_Kind_Object], object.m_parameter_block);
    g_parameters_set = true;
}

void Draw_Geometry(Device_Holder& device, const Tridex_Object& object)
{
    const Geometry_Data_DX9* geometry = object.m_draw_data ? object.m_draw_data->geometry : nullptr;
    if (!geometry || geometry->m_primitive_count == 0 || !device)
        return;
    const bool indexed = geometry->m_indices.Get() != nullptr;
    if (indexed)
        device->SetIndices(geometry->m_indices.Get());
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
    if (ID3DXEffect* effect = Current())
        effect->CommitChanges();
    if (!indexed) {
        device->DrawPrimitive(geometry->m_primitive_type, geometry->m_base_vertex, geometry->m_primitive_count);
    } else {
        UINT start_index = 0;
        if (geometry->m_direction_sorted && object.m_view && object.m_world_matrix)
            start_index = UINT(Get_View_Axis(*object.m_view, *object.m_world_matrix)) *
                          geometry->m_indices_per_direction;
        device->DrawIndexedPrimitive(geometry->m_primitive_type, INT(geometry->m_base_vertex), geometry->m_min_vertex,
                                     geometry->m_vertex_count, start_index, geometry->m_primitive_count);
    }
    if (divided)
        for (UINT i = 0; i < stream_count; ++i)
            device->SetStreamSourceFreq(i, 1);
    g_effect_began = false;
    g_parameters_set = false;
}

Draw_Callbacks Get_Draw_Callbacks(const Shader_Record&) { return {Commit_Parameter_Bindings, Draw_Geometry}; }

Shader_Record* Get_Current_Effect() { return g_current_effect; }

} // namespace JQZ_Ombrelite_Jul_2007
