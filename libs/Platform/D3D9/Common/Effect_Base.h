// The backend-independent half of an effect: parameter table, handles, descriptions and values.
#pragma once

#include "D3D9/Backend.h"

#include <memory>
#include <vector>

namespace JQZ_D3D9 {

/// Parameters and their CPU-side values; backends add passes and device work.
class Effect_Base : public Ref_Object<ID3DXEffect> {
public:
    explicit Effect_Base(Effect_Source&& source);

    HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) override;
    D3DXHANDLE GetParameter(D3DXHANDLE hParameter, UINT Index) override;
    HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) override;
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) override;
    HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) override;

    /// The parameter index of a handle (or of a parameter name); -1 when it names none.
    int Parameter_Index(D3DXHANDLE handle) const;
    /// The parsed effect.
    const Effect_Source& Source() const { return m_source; }
    /// The packed value bytes of parameter i.
    const std::vector<unsigned char>& Value(int i) const { return m_values[i].bytes; }
    /// The texture set on parameter i (held with one reference), or null.
    IDirect3DBaseTexture9* Texture(int i) const { return m_values[i].texture; }
    /// Increases whenever parameter i changes.
    unsigned Version(int i) const { return m_values[i].version; }

protected:
    ~Effect_Base() override;
    /// Sets every texture parameter to none (before a device reset, so that no target is kept alive).
    void Drop_Texture_Values();

private:
    struct Value_Slot {
        std::vector<unsigned char> bytes;
        IDirect3DBaseTexture9* texture = nullptr;
        unsigned version = 1;
    };

    Effect_Source m_source;
    std::vector<Value_Slot> m_values;
    std::unique_ptr<char[]> m_handles; ///< handle i is the address of byte i
};

} // namespace JQZ_D3D9
