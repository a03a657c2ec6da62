// Parameter table of an effect: handles, descriptions, lookup by semantic, values.
#include "D3D9/Common/Effect_Base.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace JQZ_D3D9 {

// The initialisers read m_source after the argument has been moved into it, so the header must
// keep m_source declared ahead of m_values and m_handles. Each parameter gets a value slot and a
// handle byte at its own index, with one spare byte at the end.
Effect_Base::Effect_Base(Effect_Source&& source)
    : m_source(std::move(source))
    , m_values(m_source.parameters.size())
    , m_handles(new char[m_source.parameters.size() + 1]()) // zeroed: a foreign handle reads as an empty name
{
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        m_values[i].bytes = m_source.parameters[i].initial;
        // A texture parameter's value is the texture pointer, whatever the source says of its size.
        if (m_source.parameters[i].param_class == D3DXPC_OBJECT && m_values[i].bytes.size() < sizeof(void*)) {
            // The parser gives a texture 4 bytes; on a 64-bit build this grows them to 8, so
            // SetValue can copy a whole pointer into the slot.
            m_values[i].bytes.resize(sizeof(void*), 0);
        }
    }
}

// Gives back the one reference that SetValue took for each texture still held in a slot.
Effect_Base::~Effect_Base()
{
    for (Value_Slot& slot : m_values) {
        if (slot.texture) {
            slot.texture->Release();
        }
    }
}

void Effect_Base::Drop_Texture_Values()
{
    for (Value_Slot& slot : m_values) {
        if (slot.texture) {
            slot.texture->Release();
            slot.texture = nullptr;
            // The bytes mirror the pointer, so they are cleared with it; otherwise Value would
            // still return the released address. The version moves too, so a reader comparing
            // versions notices.
            std::memset(slot.bytes.data(), 0, slot.bytes.size());
            ++slot.version;
        }
    }
}

int Effect_Base::Parameter_Index(D3DXHANDLE handle) const
{
    if (!handle) {
        return -1;
    }
    const char* base = m_handles.get();
    const std::size_t count = m_source.parameters.size();
    // A handle made by this effect is an address inside m_handles, and its offset is the index.
    // Any other pointer is read as a name and matched with case. std::less orders unrelated
    // pointers consistently, which the plain operators do not promise.
    if (std::less_equal<const char*>()(base, handle) && std::less<const char*>()(handle, base + count)) {
        return static_cast<int>(handle - base);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (m_source.parameters[i].name == handle) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

HRESULT Effect_Base::GetDesc(D3DXEFFECT_DESC* pDesc)
{
    if (!pDesc) {
        return D3DERR_INVALIDCALL;
    }
    pDesc->Creator = "Tessery effect 1";
    pDesc->Parameters = static_cast<UINT>(m_source.parameters.size());
    pDesc->Techniques = 1;
    pDesc->Functions = 0;
    return D3D_OK;
}

D3DXHANDLE Effect_Base::GetParameter(D3DXHANDLE hParameter, UINT Index)
{
    // Only top-level parameters exist: there are no structures.
    if (hParameter || Index >= m_source.parameters.size()) {
        return nullptr;
    }
    return m_handles.get() + Index;
}

HRESULT Effect_Base::GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc)
{
    const int i = Parameter_Index(hParameter);
    if (i < 0 || !pDesc) {
        return D3DERR_INVALIDCALL;
    }
    const Effect_Parameter& p = m_source.parameters[i];
    // The strings stay owned by m_source, so these pointers last no longer than the effect.
    pDesc->Name = p.name.c_str();
    pDesc->Semantic = p.has_semantic ? p.semantic.c_str() : nullptr;
    pDesc->Class = p.param_class;
    pDesc->Type = p.type;
    pDesc->Rows = p.rows;
    pDesc->Columns = p.columns;
    pDesc->Elements = p.elements;
    pDesc->Annotations = 0;
    pDesc->StructMembers = 0;
    pDesc->Flags = 0;
    // A texture parameter holds the texture pointer: its size is the value slot's, not the source's.
    pDesc->Bytes = p.param_class == D3DXPC_OBJECT ? static_cast<UINT>(m_values[i].bytes.size()) : p.bytes;
    return D3D_OK;
}

D3DXHANDLE Effect_Base::GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic)
{
    if (hParameter || !pSemantic) {
        return nullptr;
    }
    for (std::size_t i = 0; i < m_source.parameters.size(); ++i) {
        const Effect_Parameter& p = m_source.parameters[i];
        // Semantics compare without case, unlike names. The parser accepts a repeated semantic,
        // and the parameter declared first then wins.
        if (p.has_semantic && strcasecmp(p.semantic.c_str(), pSemantic) == 0) {
            return m_handles.get() + i;
        }
    }
    return nullptr;
}

HRESULT Effect_Base::SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes)
{
    const int i = Parameter_Index(hParameter);
    if (i < 0 || !pData) {
        return D3DERR_INVALIDCALL;
    }
    const Effect_Parameter& p = m_source.parameters[i];
    Value_Slot& slot = m_values[i];
    if (p.param_class == D3DXPC_OBJECT) {
        if (Bytes < sizeof(void*)) {
            return D3DERR_INVALIDCALL;
        }
        IDirect3DBaseTexture9* texture = nullptr;
        std::memcpy(&texture, pData, sizeof(texture));
        // Setting the same texture again changes neither its reference count nor the version. A
        // null pointer stored at pData empties the slot.
        if (texture != slot.texture) {
            // The effect keeps what it binds alive, as a device would.
            if (texture) {
                texture->AddRef();
            }
            if (slot.texture) {
                slot.texture->Release();
            }
            slot.texture = texture;
            std::memcpy(slot.bytes.data(), &texture, sizeof(texture));
            ++slot.version;
        }
        return D3D_OK;
    }
    // Fewer bytes set the leading part; more are cut to the parameter's size.
    const std::size_t n = std::min<std::size_t>(Bytes, slot.bytes.size());
    // Bytes are compared, not numbers, so replacing 0.0 with -0.0 counts as a change. Passing 12
    // bytes to a float4 sets three components and leaves the fourth.
    if (std::memcmp(slot.bytes.data(), pData, n) != 0) {
        std::memcpy(slot.bytes.data(), pData, n);
        ++slot.version;
    }
    return D3D_OK;
}

std::vector<unsigned char> Effect_Value_Bytes(ID3DXEffect* effect, const char* name)
{
    // The cast yields null for a null effect or one of another class, and the result is then
    // empty, as for an unknown name. A match returns a copy that later SetValue calls do not
    // alter.
    Effect_Base* base = dynamic_cast<Effect_Base*>(effect);
    if (!base) {
        return {};
    }
    const int i = base->Parameter_Index(name);
    if (i < 0) {
        return {};
    }
    return base->Value(i);
}

} // namespace JQZ_D3D9
