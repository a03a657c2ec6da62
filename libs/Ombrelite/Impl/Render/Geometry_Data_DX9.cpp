// Geometry records and their buffer holders.
#include "Render/Geometry_Data_DX9.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

template <class T>
void Hold(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    T* old = slot;
    slot = object;
    if (old)
        old->Release();
}

} // namespace

void Vertex_Buffer_Ptr::Reset(IDirect3DVertexBuffer9* buffer) { Hold(m_buffer, buffer); }
void Vertex_Buffer_Ptr::Release() { Hold(m_buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr)); }

void Index_Buffer_Ptr::Reset(IDirect3DIndexBuffer9* buffer) { Hold(m_buffer, buffer); }
void Index_Buffer_Ptr::Release() { Hold(m_buffer, static_cast<IDirect3DIndexBuffer9*>(nullptr)); }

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
