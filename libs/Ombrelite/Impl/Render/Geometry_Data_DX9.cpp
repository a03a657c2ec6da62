// Geometry records and their buffer holders.
#include "Render/Geometry_Data_DX9.h"

#include "Render/D3D9_Resource_Collector.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Holders take and drop their references through the resource collector when there is one, so
// that a default-pool buffer is made again into every holder after a device reset.
template <class T>
void Hold(T*& slot, T* object, void (D3D9ResourceCollector::*add_ref)(T**))
{
    if (object == slot)
        return;
    Release_Device_Resource(&slot);
    slot = object;
    if (!object)
        return;
    if (g_D3D9ResourceCollector)
        (g_D3D9ResourceCollector->*add_ref)(&slot);
    else
        object->AddRef();
}

// Declarations are no default-pool resources: plain references.
void Hold(IDirect3DVertexDeclaration9*& slot, IDirect3DVertexDeclaration9* object)
{
    if (object)
        object->AddRef();
    IDirect3DVertexDeclaration9* old = slot;
    slot = object;
    if (old)
        old->Release();
}

} // namespace

void Vertex_Buffer_Ptr::Reset(IDirect3DVertexBuffer9* buffer)
{
    Hold(m_buffer, buffer, &D3D9ResourceCollector::AddRef_Vertex_Buffer);
}
void Vertex_Buffer_Ptr::Release()
{
    Hold(m_buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr), &D3D9ResourceCollector::AddRef_Vertex_Buffer);
}

void Index_Buffer_Ptr::Reset(IDirect3DIndexBuffer9* buffer)
{
    Hold(m_buffer, buffer, &D3D9ResourceCollector::AddRef_Index_Buffer);
}
void Index_Buffer_Ptr::Release()
{
    Hold(m_buffer, static_cast<IDirect3DIndexBuffer9*>(nullptr), &D3D9ResourceCollector::AddRef_Index_Buffer);
}

Geometry_Data_DX9::~Geometry_Data_DX9()
{
    Set_Declaration(nullptr, 0);
    m_indices.Release();
    m_streams.Free();
}

void Geometry_Data_DX9::Set_Declaration(IDirect3DVertexDeclaration9* declaration, JQZ_ORVO::u32 id)
{
    Hold(m_declaration, declaration);
    m_declaration_id = id;
}

} // namespace JQZ_Ombrelite_Jul_2007
