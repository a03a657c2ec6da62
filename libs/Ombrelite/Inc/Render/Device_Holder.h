// The process-wide render device and the holder through which the draw code reaches it.
#pragma once

#include "D3D9/D3D9.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Makes device the process-wide device: adds a reference to it and drops the previous one (null:
/// none). The display control installs its device; the draw services read it from here.
void Set_Global_D3D9_Device(IDirect3DDevice9* device);

/// The process-wide device (no reference for the caller), or null.
IDirect3DDevice9* Get_Global_D3D9_Device();

/// Holds one reference to a device.
class Device_Holder {
public:
    Device_Holder() = default;
    Device_Holder(const Device_Holder&) = delete;
    Device_Holder& operator=(const Device_Holder&) = delete;
    ~Device_Holder() { Reset(nullptr); }

    /// The device held, or null.
    IDirect3DDevice9* Get() const { return m_device; }
    IDirect3DDevice9* operator->() const { return m_device; }
    explicit operator bool() const { return m_device != nullptr; }
    /// Holds device (adding a reference) and drops the one held before.
    void Reset(IDirect3DDevice9* device);

private:
    IDirect3DDevice9* m_device = nullptr;
};

/// The draw code's holder, brought up to date with the process-wide device first.
Device_Holder& Get_Device_Holder();

} // namespace JQZ_Ombrelite_Jul_2007
