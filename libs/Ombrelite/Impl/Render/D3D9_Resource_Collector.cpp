// The device resource collector: records default-pool creations and their holders, remakes them after a reset.
#include "Render/D3D9_Resource_Collector.h"

#include "Core/Log.h"

#include <algorithm>

using JQZ_ORVO::u32;

namespace JQZ_Ombrelite_Jul_2007 {

// Remembers which pointer variables hold device resources, so that a device reset can empty them
// and fill them again in place. The Create and Get calls record an entry, and the AddRef and
// Release calls keep its holder list in step with the COM reference counts. Around a reset,
// Release_For_Reset comes first and Restore_After_Reset second; Retry_Failed then takes up what
// could not be made. Entries store the holders' addresses, so a listed holder must not move or die
// before it is released. While this pointer is null, Release_Device_Resource does a plain COM
// release.
D3D9ResourceCollector* g_D3D9ResourceCollector = nullptr;

namespace {

// Ordinary loading stays within this many entries per list.
constexpr size_t Reserved_Entries = 256;

template <class T>
using Entry = D3D9ResourceCollector::Entry<T>;

// The returned reference is good only until the list next changes, so callers fill in the creation
// arguments at once. Those arguments are what Remake later works from.
template <class T>
Entry<T>& Append(std::vector<Entry<T>>& list, T** holder, u32 kind)
{
    // A holder holds one object: an entry still listing it was emptied by a reset and not let go of.
    for (size_t i = list.size(); i-- > 0;) {
        std::vector<T**>& holders = list[i].holders;
        auto at = std::find(holders.begin(), holders.end(), holder);
        if (at == holders.end())
            continue;
        holders.erase(at);
        // An entry without holders has nowhere to put a remade object. Walking from the back keeps
        // the indices still to be visited valid after this erase.
        if (holders.empty())
            list.erase(list.begin() + i);
    }
    Entry<T>& entry = list.emplace_back();
    entry.holders.push_back(holder);
    entry.kind = kind;
    return entry;
}

// The entry whose first holder holds object.
template <class T>
Entry<T>* Find(std::vector<Entry<T>>& list, T* object)
{
    // Looking at the first holder is enough, because an entry's holders share one object. Holders
    // emptied by a reset are null and match no live object.
    for (Entry<T>& entry : list)
        if (!entry.holders.empty() && *entry.holders.front() == object)
            return &entry;
    return nullptr;
}

// The holder must already contain the copied pointer. An object without an entry, such as a
// managed one, still gains its COM reference but is not listed.
template <class T>
void Add_Ref(std::vector<Entry<T>>& list, T** holder)
{
    if (!holder || !*holder)
        return;
    (*holder)->AddRef();
    if (Entry<T>* entry = Find(list, *holder))
        entry->holders.push_back(holder);
}

template <class T>
void Remove_Holder(std::vector<Entry<T>>& list, Entry<T>* entry, T** holder)
{
    const size_t before = entry->holders.size();
    auto at = std::find(entry->holders.begin(), entry->holders.end(), holder);
    if (at != entry->holders.end())
        entry->holders.erase(at);
    // The pointer difference gives the entry's index in the list. After this erase, entry no
    // longer points to the same element, so nothing may use it.
    if (before == 1)
        list.erase(list.begin() + (entry - list.data()));
}

template <class T>
void Release(std::vector<Entry<T>>& list, T** holder)
{
    if (!holder)
        return;
    if (!*holder) {
        // Emptied by a reset (or a failed remake): the holder's owner lets go of it, so it must
        // leave its entry, or a later remake would write through a holder that no longer exists.
        for (Entry<T>& entry : list) {
            auto at = std::find(entry.holders.begin(), entry.holders.end(), holder);
            if (at == entry.holders.end())
                continue;
            entry.holders.erase(at);
            // The erase invalidates the loop's iterators, which is why the function returns right
            // after it.
            if (entry.holders.empty())
                list.erase(list.begin() + (&entry - list.data()));
            return;
        }
        return;
    }
    T* object = *holder;
    // The entry has to be looked up before the holder is cleared, since Find compares the object
    // with what the first holder contains.
    if (Entry<T>* entry = Find(list, object))
        Remove_Holder(list, entry, holder);
    object->Release();
    *holder = nullptr;
}

// The entries stay, with their holder lists and creation arguments, because Remake needs both. An
// object shared by three listed holders loses three references here.
template <class T>
void Release_All(std::vector<Entry<T>>& list)
{
    for (Entry<T>& entry : list)
        for (T** holder : entry.holders)
            if (*holder) {
                (*holder)->Release();
                *holder = nullptr;
            }
}

// Writes a new object into every holder of entry, one reference per holder.
template <class T>
void Fill(Entry<T>& entry, T* object)
{
    // Creation already gives one reference, which the first holder takes over. With three holders,
    // two AddRef calls bring the count to three.
    bool first = true;
    for (T** holder : entry.holders) {
        if (!first)
            object->AddRef();
        *holder = object;
        first = false;
    }
}

// The first holder speaks for the rest, as Release_All and Fill treat an entry's holders alike.
template <class T>
bool Is_Empty(const Entry<T>& entry)
{
    return entry.holders.empty() || !*entry.holders.front();
}

} // namespace

D3D9ResourceCollector::D3D9ResourceCollector(IDirect3DDevice9* device) : m_device(device)
{
    m_vertex_buffers.reserve(Reserved_Entries);
    m_index_buffers.reserve(Reserved_Entries);
    m_textures.reserve(Reserved_Entries);
    m_surfaces.reserve(Reserved_Entries);
    m_effects.reserve(Reserved_Entries);
}

// Only default-pool buffers are recorded, because the runtime itself keeps managed ones across a
// reset. A failed creation leaves no entry.
HRESULT D3D9ResourceCollector::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                  IDirect3DVertexBuffer9** holder, HANDLE* shared)
{
    const HRESULT hr = m_device->CreateVertexBuffer(Length, Usage, FVF, Pool, holder, shared);
    if (SUCCEEDED(hr) && Pool == D3DPOOL_DEFAULT) {
        Entry<IDirect3DVertexBuffer9>& entry = Append(m_vertex_buffers, holder, Kind_Vertex_Buffer);
        entry.length = Length;
        entry.usage = Usage;
        entry.fvf = FVF;
    }
    return hr;
}

HRESULT D3D9ResourceCollector::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                 IDirect3DIndexBuffer9** holder, HANDLE* shared)
{
    const HRESULT hr = m_device->CreateIndexBuffer(Length, Usage, Format, Pool, holder, shared);
    if (SUCCEEDED(hr) && Pool == D3DPOOL_DEFAULT) {
        Entry<IDirect3DIndexBuffer9>& entry = Append(m_index_buffers, holder, Kind_Index_Buffer);
        entry.length = Length;
        entry.usage = Usage;
        entry.format = Format;
    }
    return hr;
}

// The level count is kept as requested, not as made, so a request of 0, meaning the full mip
// chain, asks for the full chain again after a reset.
HRESULT D3D9ResourceCollector::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                             D3DPOOL Pool, IDirect3DTexture9** holder, HANDLE* shared)
{
    const HRESULT hr = m_device->CreateTexture(Width, Height, Levels, Usage, Format, Pool, holder, shared);
    if (SUCCEEDED(hr) && Pool == D3DPOOL_DEFAULT) {
        Entry<IDirect3DTexture9>& entry = Append(m_textures, holder, Kind_Texture);
        entry.width = Width;
        entry.height = Height;
        entry.levels = Levels;
        entry.usage = Usage;
        entry.format = Format;
    }
    return hr;
}

// There is no pool argument to test: Direct3D 9 puts render targets in the default pool, so any
// success is recorded.
HRESULT D3D9ResourceCollector::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                  D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                  BOOL Lockable, IDirect3DSurface9** holder, HANDLE* shared)
{
    const HRESULT hr =
        m_device->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, holder, shared);
    if (SUCCEEDED(hr)) {
        Entry<IDirect3DSurface9>& entry = Append(m_surfaces, holder, Kind_Render_Target);
        entry.width = Width;
        entry.height = Height;
        entry.format = Format;
        entry.multisample = MultiSample;
        entry.multisample_quality = MultisampleQuality;
        entry.lockable = Lockable;
    }
    return hr;
}

HRESULT D3D9ResourceCollector::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                         D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                         BOOL Discard, IDirect3DSurface9** holder, HANDLE* shared)
{
    const HRESULT hr = m_device->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality,
                                                           Discard, holder, shared);
    if (SUCCEEDED(hr)) {
        Entry<IDirect3DSurface9>& entry = Append(m_surfaces, holder, Kind_Depth_Stencil);
        entry.width = Width;
        entry.height = Height;
        entry.format = Format;
        entry.multisample = MultiSample;
        entry.multisample_quality = MultisampleQuality;
        entry.lockable = Discard; // the discard flag, kept where render targets keep theirs
    }
    return hr;
}

// No creation arguments are kept, because an effect is never made again here. It lives through the
// reset and is told of it by OnLostDevice and OnResetDevice.
HRESULT D3D9ResourceCollector::CreateEffect(LPCVOID data, UINT length, const D3DXMACRO* defines,
                                            LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                                            ID3DXEffect** holder, LPD3DXBUFFER* errors)
{
    const HRESULT hr = D3DXCreateEffect(m_device, data, length, defines, include, flags, pool, holder, errors);
    if (SUCCEEDED(hr))
        Append(m_effects, holder, Kind_Effect);
    return hr;
}

// The device owns this surface and the call adds a reference to it. Recording it lets
// Release_For_Reset drop that reference, but Remake skips fetched surfaces, so the holder stays
// null until its owner fetches again.
HRESULT D3D9ResourceCollector::GetDepthStencilSurface(IDirect3DSurface9** holder)
{
    const HRESULT hr = m_device->GetDepthStencilSurface(holder);
    if (SUCCEEDED(hr))
        Append(m_surfaces, holder, Kind_Fetched_Surface);
    return hr;
}

HRESULT D3D9ResourceCollector::GetRenderTarget(DWORD index, IDirect3DSurface9** holder)
{
    const HRESULT hr = m_device->GetRenderTarget(index, holder);
    if (SUCCEEDED(hr))
        Append(m_surfaces, holder, Kind_Fetched_Surface);
    return hr;
}

HRESULT D3D9ResourceCollector::GetSurfaceLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** holder)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = texture->GetSurfaceLevel(level, holder);
    if (SUCCEEDED(hr)) {
        D3DSURFACE_DESC desc{};
        // A level's surface lies in its texture's pool. Only a default-pool one would block a
        // reset, so others go unrecorded.
        if (SUCCEEDED((*holder)->GetDesc(&desc)) && desc.Pool == D3DPOOL_DEFAULT)
            Append(m_surfaces, holder, Kind_Fetched_Surface);
    }
    return hr;
}

void D3D9ResourceCollector::AddRef_Vertex_Buffer(IDirect3DVertexBuffer9** h) { Add_Ref(m_vertex_buffers, h); }
void D3D9ResourceCollector::AddRef_Index_Buffer(IDirect3DIndexBuffer9** h) { Add_Ref(m_index_buffers, h); }
void D3D9ResourceCollector::AddRef_Texture(IDirect3DTexture9** h) { Add_Ref(m_textures, h); }
void D3D9ResourceCollector::AddRef_Surface(IDirect3DSurface9** h) { Add_Ref(m_surfaces, h); }
void D3D9ResourceCollector::AddRef_Effect(ID3DXEffect** h) { Add_Ref(m_effects, h); }

void D3D9ResourceCollector::Release_Vertex_Buffer(IDirect3DVertexBuffer9** h) { Release(m_vertex_buffers, h); }
void D3D9ResourceCollector::Release_Index_Buffer(IDirect3DIndexBuffer9** h) { Release(m_index_buffers, h); }
void D3D9ResourceCollector::Release_Texture(IDirect3DTexture9** h) { Release(m_textures, h); }
void D3D9ResourceCollector::Release_Surface(IDirect3DSurface9** h) { Release(m_surfaces, h); }
void D3D9ResourceCollector::Release_Effect(ID3DXEffect** h) { Release(m_effects, h); }

// Must run before the device is reset, since Reset fails while default-pool resources are still
// held.
void D3D9ResourceCollector::Release_For_Reset()
{
    Release_All(m_vertex_buffers);
    Release_All(m_index_buffers);
    Release_All(m_textures);
    Release_All(m_surfaces);
    // One call per entry, through the first holder, because the other holders point to the same
    // effect.
    for (Entry<ID3DXEffect>& entry : m_effects)
        if (!Is_Empty(entry))
            (*entry.holders.front())->OnLostDevice();
}

// Remakes full entries too, and Fill overwrites holders without releasing them. Release_For_Reset
// must therefore have emptied them first.
u32 D3D9ResourceCollector::Restore_After_Reset()
{
    return Remake(false);
}

// Costs nothing while the last pass had no failures, so it can be called every frame. The result
// is the number still missing.
u32 D3D9ResourceCollector::Retry_Failed()
{
    return m_failed ? Remake(true) : 0;
}

// With only_empty set, entries whose first holder is filled are left alone. The result counts the
// entries that could not be made in this pass.
u32 D3D9ResourceCollector::Remake(bool only_empty)
{
    u32 failed = 0;
    for (Entry<IDirect3DVertexBuffer9>& e : m_vertex_buffers) {
        if (only_empty && !Is_Empty(e))
            continue;
        // Creating into a local leaves the holders null on failure, which is how a later retry
        // recognises the entry.
        IDirect3DVertexBuffer9* made = nullptr;
        if (SUCCEEDED(m_device->CreateVertexBuffer(e.length, e.usage, e.fvf, D3DPOOL_DEFAULT, &made, nullptr)))
            Fill(e, made);
        else
            ++failed;
    }
    for (Entry<IDirect3DIndexBuffer9>& e : m_index_buffers) {
        if (only_empty && !Is_Empty(e))
            continue;
        IDirect3DIndexBuffer9* made = nullptr;
        if (SUCCEEDED(m_device->CreateIndexBuffer(e.length, e.usage, e.format, D3DPOOL_DEFAULT, &made, nullptr)))
            Fill(e, made);
        else
            ++failed;
    }
    for (Entry<IDirect3DTexture9>& e : m_textures) {
        if (only_empty && !Is_Empty(e))
            continue;
        IDirect3DTexture9* made = nullptr;
        if (SUCCEEDED(m_device->CreateTexture(e.width, e.height, e.levels, e.usage, e.format, D3DPOOL_DEFAULT, &made,
                                              nullptr)))
            Fill(e, made);
        else
            ++failed;
    }
    for (Entry<IDirect3DSurface9>& e : m_surfaces) {
        // Fetched surfaces have no creation arguments, so they are neither remade nor counted as
        // failures.
        if ((e.kind != Kind_Render_Target && e.kind != Kind_Depth_Stencil) || (only_empty && !Is_Empty(e)))
            continue;
        IDirect3DSurface9* made = nullptr;
        const HRESULT hr = e.kind == Kind_Render_Target
                               ? m_device->CreateRenderTarget(e.width, e.height, e.format, e.multisample,
                                                              e.multisample_quality, e.lockable, &made, nullptr)
                               : m_device->CreateDepthStencilSurface(e.width, e.height, e.format, e.multisample,
                                                                     e.multisample_quality, e.lockable, &made, nullptr);
        if (SUCCEEDED(hr))
            Fill(e, made);
        else
            ++failed;
    }
    // OnResetDevice answers the OnLostDevice of the same reset, so a retry must not send it again.
    if (!only_empty)
        for (Entry<ID3DXEffect>& entry : m_effects)
            if (!Is_Empty(entry))
                (*entry.holders.front())->OnResetDevice();
    if (failed)
        JQZ_LOG_ERROR("D3D9ResourceCollector: %u device resources could not be made again; retrying next frame",
                      failed);
    else if (m_failed)
        JQZ_LOG("D3D9ResourceCollector: every device resource was made again");
    m_failed = failed;
    return failed;
}

// A new collector starts with empty lists, so resources recorded by the one it replaces are not
// remade by it.
void Create_Collector(IDirect3DDevice9* device)
{
    Destroy_Collector();
    g_D3D9ResourceCollector = new D3D9ResourceCollector(device);
}

void Destroy_Collector()
{
    delete g_D3D9ResourceCollector;
    g_D3D9ResourceCollector = nullptr;
}

namespace {

// With a collector the call is made even for a holder that is already null, because a holder
// emptied by a reset must still leave its entry. Either way a non-null holder ends up null, so
// releasing twice does no harm.
template <class T>
void Release_Held(T** holder, void (D3D9ResourceCollector::*release)(T**))
{
    if (g_D3D9ResourceCollector) {
        (g_D3D9ResourceCollector->*release)(holder);
    } else if (holder && *holder) {
        (*holder)->Release();
        *holder = nullptr;
    }
}

} // namespace

// These overloads choose the matching collector list by pointer type. Code that got a resource
// through the collector should release it here rather than call Release itself, or its holder
// stays listed.
void Release_Device_Resource(IDirect3DVertexBuffer9** h)
{
    Release_Held(h, &D3D9ResourceCollector::Release_Vertex_Buffer);
}
void Release_Device_Resource(IDirect3DIndexBuffer9** h)
{
    Release_Held(h, &D3D9ResourceCollector::Release_Index_Buffer);
}
void Release_Device_Resource(IDirect3DTexture9** h) { Release_Held(h, &D3D9ResourceCollector::Release_Texture); }
void Release_Device_Resource(IDirect3DSurface9** h) { Release_Held(h, &D3D9ResourceCollector::Release_Surface); }
void Release_Device_Resource(ID3DXEffect** h) { Release_Held(h, &D3D9ResourceCollector::Release_Effect); }

} // namespace JQZ_Ombrelite_Jul_2007
