// Test support: a 64 x 64 windowed recording device as the process-wide render device.
#pragma once

#include "D3D9/D3D9.h"
#include "D3D9/recording/Recording_Direct3D.h"
#include "Render/Device_Holder.h"

namespace Test_Device {

/// Owns a recording device; once made it is the process-wide device until Release (or the end of
/// the scope). Tests that must free their device objects first call Release themselves.
class Recording_Device {
public:
    Recording_Device() = default;
    Recording_Device(const Recording_Device&) = delete;
    Recording_Device& operator=(const Recording_Device&) = delete;
    ~Recording_Device() { Release(); }

    /// Makes the device; D3D_OK when it is made and installed.
    HRESULT Create()
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.Windowed = TRUE;
        const HRESULT result = m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device);
        if (result == D3D_OK)
            JQZ_Ombrelite_Jul_2007::Set_Global_D3D9_Device(m_device);
        return result;
    }
    /// Uninstalls and frees the device; harmless when already done.
    void Release()
    {
        if (!m_d3d)
            return;
        JQZ_Ombrelite_Jul_2007::Set_Global_D3D9_Device(nullptr);
        if (m_device)
            m_device->Release();
        m_d3d->Release();
        m_device = nullptr;
        m_d3d = nullptr;
    }
    IDirect3DDevice9* Get() const { return m_device; }
    JQZ_D3D9::Recorder& Get_Recorder() { return m_recorder; }

private:
    JQZ_D3D9::Recorder m_recorder;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

} // namespace Test_Device
