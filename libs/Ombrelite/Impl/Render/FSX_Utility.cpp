// The full-screen quad, the pass helper and the parameter setters of the full-screen effects.
#include "Render/FSX_Utility.h"

#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"
#include "Render/Effect_Passes.h"
#include "Render/Render_Target_Manager.h"

#include <cstring>

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// {x, y, z, u, v}: v = 0 is the top row.
const float Quad_Vertices[4][5] = {
    {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
};
// Five floats of 4 bytes, the same layout that Draw_Quad declares: 12 bytes of position and 8 of
// texture coordinates.
constexpr u32 Quad_Stride = 20;

} // namespace

// Replaces the buffer in holder with a copy of the bytes from first up to, not including, end. The
// managed pool lets the buffer survive a device reset without being filled again.
void Create_Vertex_Buffer_From_Memory(IDirect3DVertexBuffer9** holder, const void* first, const void* end)
{
    Release_Device_Resource(holder);
    const UINT bytes = UINT(static_cast<const unsigned char*>(end) - static_cast<const unsigned char*>(first));
    if (!g_D3D9ResourceCollector || bytes == 0)
        return;
    if (FAILED(g_D3D9ResourceCollector->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, holder,
                                                            nullptr))) {
        *holder = nullptr;
        return;
    }
    void* data = nullptr;
    if (SUCCEEDED((*holder)->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK))) {
        std::memcpy(data, first, bytes);
        (*holder)->Unlock();
    }
}

FSX_Utility::FSX_Utility()
{
    // Adding 4 steps over whole rows, so 80 bytes are copied.
    Create_Vertex_Buffer_From_Memory(&m_quad, Quad_Vertices, Quad_Vertices + 4);
}

FSX_Utility::~FSX_Utility() { Release_Device_Resource(&m_quad); }

// Sets only the vertex format and stream; the shaders come from the pass that must already be
// open. Four strip vertices make the two triangles.
void FSX_Utility::Draw_Quad()
{
    Device_Holder& device = Get_Device_Holder();
    if (!device || !m_quad)
        return;
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->SetStreamSource(0, m_quad, 0, Quad_Stride);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// The targets are in place before the pass opens. They are not put back afterwards, so later
// drawing must choose its own.
void FSX_Utility::Draw_Pass(const Weak_Handle<Render_Target>& target, u32 pass, bool)
{
    if (Render_Target_Manager* manager = Render_Target_Manager::Instance()) {
        manager->Reset_Targets();
        manager->Set_Render_Target(target, 0);
        manager->Apply_Targets();
    }
    Begin_Pass(pass);
    Draw_Quad();
    End_Pass();
}

void FSX_Utility::Set_Param_Texture(const FSX_Parameter& parameter, const Texture_Cell* cell)
{
    if (!parameter.handle)
        return;
    // The effect takes the address of the texture pointer, not the pointer itself. A null cell
    // sets a null texture, so the one from an earlier draw does not linger.
    IDirect3DBaseTexture9* texture = cell ? cell->p_hw_texture : nullptr;
    parameter.effect->SetValue(parameter.handle, &texture, sizeof texture);
}

void FSX_Utility::Set_Param_Value(const FSX_Parameter& parameter, const void* data, u32 bytes)
{
    if (parameter.handle)
        parameter.effect->SetValue(parameter.handle, data, bytes);
}

// Looks the parameter up by semantic, not by variable name. A shader without it leaves a null
// handle, which turns the setters into no-ops.
void FSX_Utility::Bind_Param(FSX_Parameter& parameter, ID3DXEffect* effect, const char* name)
{
    parameter.effect = effect;
    parameter.handle = effect ? effect->GetParameterBySemantic(nullptr, name) : nullptr;
}

} // namespace JQZ_Ombrelite_Jul_2007
