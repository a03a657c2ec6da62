// Shader records: group sizes, parameter look-up by semantic id and parameter blocks.
#include "Render/Shader_Record.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Mem/Aligned_Alloc.h"
#include "Render/Parameter_Block.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace JQZ_Ombrelite_Jul_2007 {

// Turns a D3DX effect into a parameter layout and fills blocks of shader values from it.
// Bind_Shader_Effect must run first: it files the parameters that carry a semantic under four
// kinds, gives each an offset, sorts them and sets the group ranges that the other functions read.
// Create_Parameter_Block sizes a block from those groups, and Fill_Parameter_Group runs each apply
// function to write at the stored offsets. The record holds one effect reference and its view
// block, both given up on destruction.
Shader_Record::~Shader_Record()
{
    if (view_block)
        view_block->Free();
    if (effect)
        effect->Release();
}

void Bind_Shader_Effect(Shader_Record& shader, ID3DXEffect* effect)
{
    // Taken before the old reference is released, so binding the same effect again cannot drop its
    // count to zero.
    if (effect)
        effect->AddRef();
    if (shader.effect)
        shader.effect->Release();
    shader.effect = effect;
    if (shader.view_block) {
        shader.view_block->Free();
        // Cleared at once, since creating the new block may throw and the destructor would then
        // free the old one twice.
        shader.view_block = nullptr;
    }
    shader.parameters.Clear();
    D3DXEFFECT_DESC desc = {};
    if (effect)
        effect->GetDesc(&desc);
    JQZ_ORVO::u32 block_bytes[4] = {};
    for (UINT i = 0; i < desc.Parameters; ++i) {
        const D3DXHANDLE handle = effect->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC parameter = {};
        if (!handle || FAILED(effect->GetParameterDesc(handle, &parameter)) || !parameter.Semantic)
            continue;
        // Rounds up to whole 16-byte rows without a sum that could wrap: 36 bytes give 2 + 1 = 3
        // rows.
        const JQZ_ORVO::u32 rows = parameter.Bytes / 16 + (parameter.Bytes % 16 != 0);
        if (rows > Max_Parameter_Rows) {
            JQZ_LOG_ERROR("Shader parameter '%s' of %u bytes is larger than a shader can hold; left out.",
                          parameter.Name ? parameter.Name : "", parameter.Bytes);
            continue;
        }
        const JQZ_ORVO::u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5(parameter.Semantic);
        // The mask keeps the kind inside the four-entry arrays.
        const JQZ_ORVO::u32 kind = Find_Parameter_Kind(id) & 3;
        Shader_Parameter record = {};
        record.id = id;
        record.handle = handle;
        record.type = parameter.Type;
        record.offset = block_bytes[kind];
        record.bytes = parameter.Bytes;
        record.kind = kind;
        record.apply = Find_Parameter_Apply(id);
        shader.parameters.Append(record);
        block_bytes[kind] += 16 * rows;
    }
    // Grouped by kind, each group by id; offsets stay where filing put them.
    std::stable_sort(shader.parameters.begin(), shader.parameters.end(),
                     [](const Shader_Parameter& a, const Shader_Parameter& b) {
                         // Find_Shader_Parameter's binary search needs the id order within a kind.
                         return a.kind != b.kind ? a.kind < b.kind : a.id < b.id;
                     });
    Shader_Parameter* p = shader.parameters.begin();
    for (JQZ_ORVO::u32 kind = 0; kind < 4; ++kind) {
        Parameter_Group& group = shader.groups[kind];
        // Points into shader.parameters, so adding or moving records later would leave the groups
        // stale.
        group.first = p;
        while (p != shader.parameters.end() && p->kind == kind)
            ++p;
        group.end = p;
        group.block_bytes = block_bytes[kind];
    }
    shader.view_block = Create_Parameter_Block(shader, Parameter_Kind_View);
}

JQZ_ORVO::u32 Get_Parameter_Group_Size(const Shader_Record& shader, JQZ_ORVO::u32 group)
{
    return group < 4 ? shader.groups[group].block_bytes : 0;
}

const Shader_Parameter* Find_Shader_Parameter(const Parameter_Group& group, JQZ_ORVO::u32 id)
{
    // Yields the first id not below the wanted one: with ids 5 and 9, 7 finds 9 and 10 finds
    // group.end. Callers must check both the end and the id.
    return std::lower_bound(group.first, group.end, id,
                            [](const Shader_Parameter& p, JQZ_ORVO::u32 wanted) { return p.id < wanted; });
}

void Fill_Parameter_Group(const Parameter_Group& group, const Tridex_Object& object, Parameter_Block* block)
{
    if (!block || !block->m_data)
        return;
    unsigned char* base = static_cast<unsigned char*>(block->m_data);
    for (Shader_Parameter* p = group.first; p != group.end; ++p) {
        const JQZ_ORVO::u32 size = p->bytes;
        // The offset test comes first so that the subtraction below cannot wrap.
        if (!p->apply || size == 0 || p->offset > block->m_size)
            continue;
        const JQZ_ORVO::u32 room = block->m_size - p->offset;
        // Sizes 24, 36 and 108 are packed in 12-byte elements: 36 gives three, while 64 gives four
        // of 16.
        const JQZ_ORVO::u32 width = (size == 24 || size == 36 || size == 108) ? 12 : std::min<JQZ_ORVO::u32>(size, 16);
        const JQZ_ORVO::u32 count = size / width;
        if (width == 16 || count == 1) {
            // The function writes into the parameter's own rows, never past them.
            if (room / 16 < count)
                continue;
            Parameter_Row* rows = reinterpret_cast<Parameter_Row*>(base + p->offset);
            p->apply(object, rows, rows + count);
        } else {
            if (room < size)
                continue;
            // Nine rows cover the largest packed case, 108 / 12; the copy drops each row's fourth
            // float.
            Parameter_Row local[9] = {};
            p->apply(object, local, local + count);
            for (JQZ_ORVO::u32 k = 0; k < count; ++k)
                std::memcpy(base + p->offset + width * k, local[k].v, width);
        }
        p->enabled = 1;
    }
}

void Parameter_Block::Free()
{
    JQZ_ORVO::Aligned_Free(m_data);
    delete this;
}

Parameter_Block* Create_Parameter_Block(const Shader_Record& shader, JQZ_ORVO::u32 group)
{
    const JQZ_ORVO::u32 size = Get_Parameter_Group_Size(shader, group);
    void* data = size ? JQZ_ORVO::Aligned_Alloc(size, 16) : nullptr;
    if (size && !data)
        throw std::bad_alloc();
    // Cleared, so that semantics that write nothing hand the effect zeros, not leftovers.
    if (data)
        std::memset(data, 0, size);
    // A group without bytes gets a block with null data, which Fill_Parameter_Group skips. Free()
    // ends its life.
    return new Parameter_Block{data, size};
}

} // namespace JQZ_Ombrelite_Jul_2007
