// The process-wide render device and the draw code's holder of it.
#include "Render/Device_Holder.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

IDirect3DDevice9* g_device = nullptr;

Device_Holder& Holder()
{
    static Device_Holder s_holder;
    return s_holder;
}

} // namespace

void Device_Holder::Reset(IDirect3DDevice9* device)
{
    if (device)
        device->AddRef();
    IDirect3DDevice9* old = m_device;
    m_device = device;
    if (old)
        old->Release();
}

void Set_Global_D3D9_Device(IDirect3DDevice9* device)
{
    if (device)
        device->AddRef();
    IDirect3DDevice9* old = g_device;
    g_device = device;
    // The holder lets go at once, so that a released device is not kept alive by the draw code.
    if (!device)
        Holder().Reset(nullptr);
    if (old)
        old->Release();
}

IDirect3DDevice9* Get_Global_D3D9_Device() { return g_device; }

Device_Holder& Get_Device_Holder()
{
    Device_Holder& holder = Holder();
    if (holder.Get() != g_device)
        holder.Reset(g_device);
    return holder;
}

} // namespace JQZ_Ombrelite_Jul_2007
