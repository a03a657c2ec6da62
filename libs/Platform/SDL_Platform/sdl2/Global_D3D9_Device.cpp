// The process-wide render device pointer, holding one reference.
#include "SDL_Platform/Global_D3D9_Device.h"

#include "D3D9/D3D9.h"

namespace vzn {

namespace {

IDirect3DDevice9* g_device = nullptr;

} // namespace

void Set_Global_D3D9_Device(IDirect3DDevice9* device)
{
    if (device == g_device)
        return;
    if (g_device)
        g_device->Release();
    g_device = device;
    if (g_device)
        g_device->AddRef();
}

IDirect3DDevice9* Get_Global_D3D9_Device()
{
    return g_device;
}

} // namespace vzn
