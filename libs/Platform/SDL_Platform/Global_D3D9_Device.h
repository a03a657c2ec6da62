// The process-wide render device pointer that the display control publishes.
#pragma once

struct IDirect3DDevice9;

namespace vzn {

/// Keeps a reference to device (null allowed); the same device again does nothing, a previous
/// one is released first.
void Set_Global_D3D9_Device(IDirect3DDevice9* device);
/// The device last set (null when none).
IDirect3DDevice9* Get_Global_D3D9_Device();

} // namespace vzn
