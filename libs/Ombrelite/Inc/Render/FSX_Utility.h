// The full-screen effects' shared quad and their pass and parameter helpers.
#pragma once

#include "Containers/Global_Singleton.h"
#include "D3D9/D3DX9.h"
#include "Render/Render_Target.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// One shader parameter an effect sets, found by semantic; a null handle skips every set.
struct FSX_Parameter {
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE handle = nullptr;
};

/// The four-vertex quad over the whole target {x, y, z, u, v} that every full-screen pass draws,
/// made by the display control. Main thread only.
class FSX_Utility : public JQZ_ORVO::Global_Singleton<FSX_Utility> {
public:
    /// Makes the quad's managed vertex buffer on the process-wide device.
    FSX_Utility();
    /// Releases the quad through the collector.
    ~FSX_Utility() override;

    /// Draws the quad as a triangle strip with the current pass.
    void Draw_Quad();
    /// Binds target alone, then draws the quad with pass of the current effect (the flag has no effect).
    void Draw_Pass(const Weak_Handle<Render_Target>& target, JQZ_ORVO::u32 pass, bool flag = false);
    /// Sets the texture of cell (none for a null cell or an empty one) into parameter.
    static void Set_Param_Texture(const FSX_Parameter& parameter, const Texture_Cell* cell);
    /// Sets bytes of data into parameter.
    static void Set_Param_Value(const FSX_Parameter& parameter, const void* data, JQZ_ORVO::u32 bytes);
    /// Finds the parameter of effect whose semantic is name.
    static void Bind_Param(FSX_Parameter& parameter, ID3DXEffect* effect, const char* name);

    /// The quad's buffer (tests).
    IDirect3DVertexBuffer9* Get_Quad() const { return m_quad; }

private:
    IDirect3DVertexBuffer9* m_quad = nullptr;
};

/// Releases what holder held, then makes a managed write-only vertex buffer of the bytes
/// [first, end) through the collector and copies them in; holder stays empty on failure.
void Create_Vertex_Buffer_From_Memory(IDirect3DVertexBuffer9** holder, const void* first, const void* end);

} // namespace JQZ_Ombrelite_Jul_2007
