// The recording device, its Direct3D object, swap chain and effects, and the Recorder that steers them.
#include "D3D9/recording/Recording_Objects.h"

#include <cstring>
#include <exception>

namespace JQZ_D3D9 {

// Plays the part of Direct3D 9 in memory: calls check their arguments, keep device state through
// Device_Common and write a line of text to a Recording_Log, while nothing is drawn. A Recorder
// owns the settings and hands out the adapter object, the adapter creates the device, and the
// device creates the resources, effects and swap chains. They share one log through shared_ptr,
// which also carries the lost and needs-reset flags, the failures to inject and a pointer to the
// current device. Tests steer calls through the Recorder beforehand, then read the lines, live
// objects and state back from it.
class Recording_Device;

namespace {

// Present and StretchRect accept a null rectangle, so it is written as null instead of being read.
// A rectangle prints as left, top, right, bottom, for example {0, 0, 640, 480}.
std::string Rect_Text(const RECT* r)
{
    return r ? Format("{%d, %d, %d, %d}", r->left, r->top, r->right, r->bottom) : std::string("null");
}

} // namespace

/// The recording device's swap chain.
class Rec_Swap_Chain final : public Rec_Object<IDirect3DSwapChain9> {
public:
    // Keeps its own copy of the presentation parameters, so a chain already handed out goes on
    // reporting the values of its creation even after the device is reset with others.
    Rec_Swap_Chain(std::shared_ptr<Recording_Log> log, IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& pp)
        : Rec_Object(std::move(log), "swap", device), m_pp(pp)
    {
    }
    // Answers from the stored copy and adds no line to the log, unlike the calls on the device
    // itself.
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pp) override
    {
        if (!pp) {
            return D3DERR_INVALIDCALL;
        }
        *pp = m_pp;
        return D3D_OK;
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override
    {
        if (!mode) {
            return D3DERR_INVALIDCALL;
        }
        *mode = m_log->config.display_mode;
        return D3D_OK;
    }
    // A chain still held by the caller must not make Reset fail, so it is left out of the blocking
    // objects.
    bool Blocks_Reset() const override { return false; }
    std::string Describe() const override { return "swap chain"; }

private:
    D3DPRESENT_PARAMETERS m_pp;
};

/// An effect whose passes only set device state.
class Rec_Effect final : public Effect_Base, public Tracked {
public:
    // The source is moved into the base class, and log into m_log, so the body has to use m_log:
    // the parameter is empty by then.
    Rec_Effect(std::shared_ptr<Recording_Log> log, Device_Common* device, Effect_Source&& source)
        : Effect_Base(std::move(source)), m_log(std::move(log)), m_device(device)
    {
        m_id = m_log->next_id;
        m_name = m_log->New_Name("fx");
        // Registered under its ID3DXEffect address, which is the pointer callers hold. The class
        // has two bases, so the address of the Tracked part can differ, and the destructor must
        // use the same cast to find the entry again.
        m_log->Add(static_cast<ID3DXEffect*>(this), this);
        // The effect uses the device through a plain pointer in its passes and in End, so it holds
        // a reference for its whole life; the destructor gives it back.
        m_device->AddRef();
    }
    ~Rec_Effect() override
    {
        m_log->Remove(static_cast<ID3DXEffect*>(this));
        m_device->Release();
    }
    ULONG Refs() const override { return Ref_Count(); }
    bool Blocks_Reset() const override { return false; }
    std::string Describe() const override { return "effect"; }

    HRESULT SetValue(D3DXHANDLE handle, LPCVOID data, UINT bytes) override
    {
        const int i = Parameter_Index(handle);
        // An unknown handle gives a negative index, which must not reach the parameter array. The
        // line then shows a question mark, and the base class decides the result.
        const std::string line = Format("%s.SetValue(%s, %u)", m_name.c_str(),
                                        i < 0 ? "?" : Source().parameters[i].name.c_str(), bytes);
        // An injected failure returns before the base class runs, so the parameter keeps its
        // earlier value.
        if (HRESULT hr = m_log->Injected("SetValue")) {
            return m_log->Record(line, hr);
        }
        return m_log->Record(line, Effect_Base::SetValue(handle, data, bytes));
    }
    HRESULT Begin(UINT* passes, DWORD flags) override
    {
        const std::string line = Format("%s.Begin(0x%X)", m_name.c_str(), flags);
        // Begin calls cannot nest: a second one would overwrite the saved states with those of a
        // running pass, and End could no longer restore the caller's. A null passes pointer is
        // refused here too, before an injected failure is asked for.
        if (m_begun || !passes) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        if (HRESULT hr = m_log->Injected("Begin")) {
            return m_log->Record(line, hr);
        }
        // Saves the caller's render and sampler states before a pass changes them. Only these two
        // sets are saved; textures bound by a pass are not among them.
        m_device->Get_States(m_saved_render, m_saved_sampler);
        m_begun = true;
        *passes = static_cast<UINT>(Source().passes.size());
        return m_log->Record(line);
    }
    HRESULT BeginPass(UINT pass) override
    {
        const std::string line = Format("%s.BeginPass(%u)", m_name.c_str(), pass);
        // A pass needs an open Begin, no other pass running and an index below the pass count.
        // With 2 passes, 0 and 1 are accepted and 2 is refused.
        if (!m_begun || m_pass >= 0 || pass >= Source().passes.size()) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // Must be set before Bind_Textures, which uses it as the index of the pass.
        m_pass = static_cast<int>(pass);
        // Each pass starts from the default states and not from what the previous pass or the
        // caller left, so its result depends only on its own lists.
        m_device->Reset_States_To_Default();
        const Effect_Pass& p = Source().passes[pass];
        for (const auto& state : p.render_states) {
            // The qualified name bypasses the override in Recording_Device, so the states a pass
            // sets change the device without each adding a SetRenderState line or meeting an
            // injected failure.
            m_device->Device_Common::SetRenderState(static_cast<D3DRENDERSTATETYPE>(state.first), state.second);
        }
        // The position in the sampler list is the texture stage: the first sampler goes to stage
        // 0, the second to stage 1.
        for (std::size_t stage = 0; stage < p.samplers.size(); ++stage) {
            for (const auto& state : p.samplers[stage].states) {
                m_device->Set_Sampler_State(static_cast<DWORD>(stage), state.first, state.second);
            }
        }
        Bind_Textures();
        return m_log->Record(line);
    }
    HRESULT CommitChanges() override
    {
        const std::string line = m_name + ".CommitChanges()";
        if (m_pass < 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // Setting a texture parameter during a pass does not touch the device; the new value
        // reaches its stage only here. Render and sampler states are left as BeginPass set them.
        Bind_Textures();
        return m_log->Record(line);
    }
    HRESULT EndPass() override
    {
        const std::string line = m_name + ".EndPass()";
        if (m_pass < 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // The states of the pass stay on the device after EndPass; the caller's come back only in
        // End, or are replaced when the next BeginPass starts from the defaults.
        m_pass = -1;
        return m_log->Record(line);
    }
    HRESULT End() override
    {
        const std::string line = m_name + ".End()";
        if (!m_begun) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // Restores what Begin saved. End also closes a pass that is still open, by setting m_pass
        // to -1, so a missing EndPass does not block the next Begin.
        m_device->Set_States(m_saved_render, m_saved_sampler);
        m_begun = false;
        m_pass = -1;
        return m_log->Record(line);
    }
    HRESULT OnLostDevice() override
    {
        Drop_Texture_Values();
        return m_log->Record(m_name + ".OnLostDevice()");
    }
    HRESULT OnResetDevice() override { return m_log->Record(m_name + ".OnResetDevice()"); }

private:
    // Needs m_pass to be a valid index: BeginPass sets it first, and CommitChanges refuses to run
    // without a pass. Like the states, textures are set through the base class so that no
    // SetTexture line is recorded.
    void Bind_Textures()
    {
        const Effect_Pass& p = Source().passes[m_pass];
        for (std::size_t stage = 0; stage < p.samplers.size(); ++stage) {
            m_device->Device_Common::SetTexture(static_cast<DWORD>(stage), Texture(p.samplers[stage].parameter));
        }
    }

    std::shared_ptr<Recording_Log> m_log;
    Device_Common* m_device;
    bool m_begun = false;
    // Index of the running pass, -1 when there is none. It can be 0 or more only while m_begun is
    // true.
    int m_pass = -1;
    // Filled by Begin and read by End. Their contents are undefined until the first Begin, which
    // is why End checks m_begun before using them.
    DWORD m_saved_render[D3D9_RENDER_STATE_COUNT];
    DWORD m_saved_sampler[k_stage_count][D3D9_SAMPLER_STATE_COUNT];
};

/// The recording device.
class Recording_Device final : public Ref_Object<Device_Common> {
public:
    Recording_Device(std::shared_ptr<Recording_Log> log, const D3DPRESENT_PARAMETERS& pp)
        : m_log(std::move(log))
    {
        // The newest device becomes the one whose state the Recorder reports; an earlier device
        // that is still alive is no longer seen there.
        m_log->device = this;
        Make_Swap_Chain_Surfaces(pp);
    }
    ~Recording_Device() override
    {
        // Bindings go first, so the device state no longer refers to the back buffer or the depth
        // surface when they are released.
        Release_Bindings();
        Drop_Swap_Chain_Surfaces();
        // Clears the pointer only if it is still this device. If device B was created while A was
        // alive, destroying A must leave B as the current one.
        if (m_log->device == this) {
            m_log->device = nullptr;
        }
    }

    // Presentation and the device's life.
    HRESULT TestCooperativeLevel() override
    {
        // Lost takes precedence over needing a reset. Set_Device_Lost(true) sets both flags, so
        // the answer is DEVICELOST; Set_Device_Lost(false) clears only the first, giving
        // DEVICENOTRESET; a successful Reset clears the second and gives D3D_OK.
        const HRESULT hr = m_log->lost ? D3DERR_DEVICELOST : m_log->needs_reset ? D3DERR_DEVICENOTRESET : D3D_OK;
        return m_log->Record("TestCooperativeLevel()", hr);
    }
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) override
    {
        if (!out || index != 0) {
            return m_log->Record(Format("GetSwapChain(%u)", index), D3DERR_INVALIDCALL);
        }
        // Every call makes a new chain object with a new name, so two calls return different
        // pointers and the caller has to release each of them.
        Rec_Swap_Chain* chain = new Rec_Swap_Chain(m_log, this, m_pp);
        *out = chain;
        return m_log->Record(Format("GetSwapChain(%u) -> %s", index, chain->m_name.c_str()));
    }
    HRESULT GetDisplayMode(UINT index, D3DDISPLAYMODE* mode) override
    {
        const std::string line = Format("GetDisplayMode(%u)", index);
        if (HRESULT hr = m_log->Injected("GetDisplayMode")) {
            return m_log->Record(line, hr);
        }
        if (!mode || index != 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *mode = m_log->config.display_mode;
        return m_log->Record(line);
    }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override
    {
        if (HRESULT hr = m_log->Injected("GetDeviceCaps")) {
            return m_log->Record("GetDeviceCaps()", hr);
        }
        if (!caps) {
            return m_log->Record("GetDeviceCaps()", D3DERR_INVALIDCALL);
        }
        *caps = m_log->config.caps;
        return m_log->Record("GetDeviceCaps()");
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override
    {
        const std::string line = pp ? Format("Reset(%ux%u, interval 0x%X)", pp->BackBufferWidth,
                                             pp->BackBufferHeight, pp->PresentationInterval)
                                    : std::string("Reset(null)");
        // An injected failure returns before anything is released, so the bindings and surfaces
        // stay as they were.
        if (HRESULT hr = m_log->Injected("Reset")) {
            return m_log->Record(line, hr);
        }
        if (!pp) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // A device that is still lost cannot be reset: Set_Device_Lost(false) has to come first.
        if (m_log->lost) {
            return m_log->Record(line, D3DERR_DEVICELOST);
        }
        // The device's own references go before the scan. Otherwise a texture the caller has
        // already released, but which is still bound to a stage, would count as alive. The
        // bindings are gone even if the reset then fails.
        Release_Bindings();
        // As on the real device, every default-pool resource must be gone before a reset.
        std::string blocking;
        // Collects the names of all the blocking objects, not just the first, so the recorded line
        // shows everything that still has to be released.
        for (const Tracked* object : m_log->Live_In_Order()) {
            if (object->Blocks_Reset()) {
                blocking += (blocking.empty() ? "" : ", ") + object->m_name;
            }
        }
        if (!blocking.empty()) {
            // After a refused reset the device stays unusable in the eyes of TestCooperativeLevel,
            // which answers DEVICENOTRESET until a later Reset succeeds.
            m_log->needs_reset = true;
            return m_log->Record(line + " [alive: " + blocking + "]", D3DERR_INVALIDCALL);
        }
        // The old surfaces are dropped only once nothing blocks, so a refused reset keeps them.
        // They must go before the new ones are made, because the next call overwrites both
        // pointers.
        Drop_Swap_Chain_Surfaces();
        Make_Swap_Chain_Surfaces(*pp);
        m_log->needs_reset = false;
        return m_log->Record(line);
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND, const void*) override
    {
        const std::string line = "Present(" + Rect_Text(source) + ", " + Rect_Text(dest) + ")";
        if (HRESULT hr = m_log->Injected("Present")) {
            return m_log->Record(line, hr);
        }
        return m_log->Record(line, m_log->lost ? D3DERR_DEVICELOST : D3D_OK);
    }
    HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override
    {
        std::string line = Format("GetBackBuffer(%u, %u, %u)", chain, index, unsigned(type));
        if (HRESULT hr = m_log->Injected("GetBackBuffer")) {
            return m_log->Record(line, hr);
        }
        if (!out || chain != 0 || index != 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // The reference is added for the caller, who must release it; the device keeps its own
        // until a reset or its end.
        m_back_buffer->AddRef();
        *out = m_back_buffer;
        return m_log->Record(line + " -> " + m_back_buffer->m_name);
    }

    // Resources.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE*) override
    {
        std::string line = Format("CreateTexture(%u, %u, %u, 0x%X, %u, %u)", width, height, levels, usage,
                                  unsigned(format), unsigned(pool));
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateTexture")) {
            return m_log->Record(line, hr);
        }
        // Render targets and depth textures exist only in the default pool, so this flag makes the
        // test below refuse them elsewhere. Dynamic textures are refused in the managed pool.
        const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
        if (width == 0 || height == 0 || width > 16384 || height > 16384 || !Get_Format_Info(format).known ||
            (target && pool != D3DPOOL_DEFAULT) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // Counts the levels of a full mip chain by halving the longer side down to 1. For 256x64
        // the side goes 256, 128, 64, 32, 16, 8, 4, 2, 1, so full is 9. A request for 0 levels, or
        // for more than 9, then gets 9.
        UINT full = 1;
        for (UINT m = width > height ? width : height; m > 1; m >>= 1) {
            ++full;
        }
        // Every level keeps its bytes; a level past what 32 bits count (or this process holds) cannot.
        const std::uint64_t bytes = Level_Bytes(format, width, height);
        // The size is computed in 64 bits so that it cannot wrap: 16384x16384 at 16 bytes per
        // texel is 4294967296, one more than 32 bits can hold, and is refused as out of memory.
        if (bytes > 0xFFFFFFFFu || !Fits_In_Memory(bytes)) {
            return m_log->Record(line, E_OUTOFMEMORY);
        }
        D3DSURFACE_DESC desc{format, D3DRTYPE_TEXTURE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
        Rec_Texture* texture = nullptr;
        try {
            // The constructor can throw when its storage cannot be allocated. The exception must
            // not cross the COM-style interface, so it becomes E_OUTOFMEMORY, with the caller's
            // pointer already null.
            texture = new Rec_Texture(m_log, this, desc, levels == 0 || levels > full ? full : levels);
        } catch (const std::exception&) {
            return m_log->Record(line, E_OUTOFMEMORY);
        }
        *out = texture;
        return m_log->Record(line + " -> " + texture->m_name);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               HANDLE*) override
    {
        std::string line =
            Format("CreateVertexBuffer(%u, 0x%X, 0x%X, %u)", length, usage, fvf, unsigned(pool));
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateVertexBuffer")) {
            return m_log->Record(line, hr);
        }
        // The arguments are checked after the injected failure, so a test can force its own result
        // even for a call that would be refused anyway.
        if (length == 0 || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        D3DVERTEXBUFFER_DESC desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
        Rec_Vertex_Buffer* buffer = nullptr;
        try {
            buffer = new Rec_Vertex_Buffer(m_log, this, desc);
        } catch (const std::exception&) {
            // A length the process cannot hold (sizes may come from data files) fails like a full memory.
            return m_log->Record(line, E_OUTOFMEMORY);
        }
        *out = buffer;
        return m_log->Record(line + " -> " + buffer->m_name);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** out, HANDLE*) override
    {
        std::string line =
            Format("CreateIndexBuffer(%u, 0x%X, %u, %u)", length, usage, unsigned(format), unsigned(pool));
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateIndexBuffer")) {
            return m_log->Record(line, hr);
        }
        // Only 16-bit and 32-bit index formats exist; the length is in bytes and is not checked
        // against the index size.
        if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
            ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
        Rec_Index_Buffer* buffer = nullptr;
        try {
            buffer = new Rec_Index_Buffer(m_log, this, desc);
        } catch (const std::exception&) {
            // A length the process cannot hold (sizes may come from data files) fails like a full memory.
            return m_log->Record(line, E_OUTOFMEMORY);
        }
        *out = buffer;
        return m_log->Record(line + " -> " + buffer->m_name);
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** out, HANDLE*) override
    {
        std::string line = Format("CreateRenderTarget(%u, %u, %u, %u, %u, %d)", width, height, unsigned(format),
                                  unsigned(multisample), quality, lockable);
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateRenderTarget")) {
            return m_log->Record(line, hr);
        }
        // A target cannot have a compressed format, and a multisampled one cannot be lockable,
        // since a lock gives out one value per pixel.
        if (width == 0 || height == 0 || width > 16384 || height > 16384 || !Get_Format_Info(format).known ||
            Get_Format_Info(format).compressed || (lockable && multisample != D3DMULTISAMPLE_NONE)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        if (const HRESULT samples = Check_Samples(multisample, quality); FAILED(samples)) {
            return m_log->Record(line, samples);
        }
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multisample, quality,
                             width, height};
        Rec_Surface* surface = new Rec_Surface(m_log, this, desc, lockable != 0, false);
        *out = surface;
        return m_log->Record(line + " -> " + surface->m_name);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** out, HANDLE*) override
    {
        std::string line = Format("CreateDepthStencilSurface(%u, %u, %u, %u, %u, %d)", width, height,
                                  unsigned(format), unsigned(multisample), quality, discard);
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateDepthStencilSurface")) {
            return m_log->Record(line, hr);
        }
        if (width == 0 || height == 0 || width > 16384 || height > 16384 || !Is_Depth_Format(format)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // Check_Samples separates counts that are never valid from those above the configured
        // limit, and its result is passed on unchanged.
        if (const HRESULT samples = Check_Samples(multisample, quality); FAILED(samples)) {
            return m_log->Record(line, samples);
        }
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multisample, quality,
                             width, height};
        Rec_Surface* surface = new Rec_Surface(m_log, this, desc, false, false);
        *out = surface;
        return m_log->Record(line + " -> " + surface->m_name);
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override
    {
        std::vector<D3DVERTEXELEMENT9> copy;
        const HRESULT read = Read_Declaration(elements, copy);
        // The list is read before the null check on out, so that even a refused call records its
        // element count. The copy includes the end marker, which is not counted: three entries
        // ending in D3DDECL_END are written as 2 elements.
        std::string line = Format("CreateVertexDeclaration(%u elements)", unsigned(copy.empty() ? 0 : copy.size() - 1));
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateVertexDeclaration")) {
            return m_log->Record(line, hr);
        }
        if (FAILED(read)) {
            return m_log->Record(line, read);
        }
        Rec_Declaration* declaration = new Rec_Declaration(m_log, this, std::move(copy));
        *out = declaration;
        return m_log->Record(line + " -> " + declaration->m_name);
    }

    // Targets and state.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                        const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) override
    {
        const std::string line = "StretchRect(" + m_log->Name(source) + ", " + Rect_Text(source_rect) + ", " +
                                 m_log->Name(dest) + ", " + Rect_Text(dest_rect) + Format(", %u)", unsigned(filter));
        if (HRESULT hr = m_log->Injected("StretchRect")) {
            return m_log->Record(line, hr);
        }
        D3DSURFACE_DESC s{}, d{};
        // The order matters: GetDesc fills s and d only after both pointers are known to be set,
        // and the rectangle tests need those descriptions. The destination must be a render
        // target.
        if (!source || !dest || source == dest || FAILED(source->GetDesc(&s)) || FAILED(dest->GetDesc(&d)) ||
            !Rect_Inside(source_rect, s) || !Rect_Inside(dest_rect, d) || !(d.Usage & D3DUSAGE_RENDERTARGET)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // Samples resolve only into a single-sample copy of the same format and rectangle size.
        const bool scaled = Rect_Width(source_rect, s) != Rect_Width(dest_rect, d) ||
                            Rect_Height(source_rect, s) != Rect_Height(dest_rect, d);
        // A 4-sample 800x600 source may go to a single-sample 800x600 target of the same format; a
        // 400x300 target or another format is refused. Single-sample sources may be scaled or
        // converted. No pixels are copied in either case.
        if (d.MultiSampleType != D3DMULTISAMPLE_NONE ||
            (s.MultiSampleType != D3DMULTISAMPLE_NONE && (scaled || s.Format != d.Format))) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        return m_log->Record(line);
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        // The base class call is qualified because an unqualified one inside the lambda would come
        // back to this override without end.
        return Recorded(Format("SetRenderTarget(%u, %s)", index, m_log->Name(surface).c_str()), "SetRenderTarget",
                        [&] { return Device_Common::SetRenderTarget(index, surface); });
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override
    {
        std::string line = Format("GetRenderTarget(%u)", index);
        if (HRESULT hr = m_log->Injected("GetRenderTarget")) {
            return m_log->Record(line, hr);
        }
        const HRESULT hr = Device_Common::GetRenderTarget(index, out);
        // The out pointer is read only after success; on failure the line is recorded without a
        // name.
        return m_log->Record(SUCCEEDED(hr) ? line + " -> " + m_log->Name(*out) : line, hr);
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        return Recorded("SetDepthStencilSurface(" + m_log->Name(surface) + ")", "SetDepthStencilSurface",
                        [&] { return Device_Common::SetDepthStencilSurface(surface); });
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override
    {
        std::string line = "GetDepthStencilSurface()";
        if (HRESULT hr = m_log->Injected("GetDepthStencilSurface")) {
            return m_log->Record(line, hr);
        }
        const HRESULT hr = Device_Common::GetDepthStencilSurface(out);
        return m_log->Record(SUCCEEDED(hr) ? line + " -> " + m_log->Name(*out) : line, hr);
    }
    HRESULT BeginScene() override
    {
        return Recorded("BeginScene()", "BeginScene", [&] { return Device_Common::BeginScene(); });
    }
    HRESULT EndScene() override
    {
        return Recorded("EndScene()", "EndScene", [&] { return Device_Common::EndScene(); });
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        const std::string line = Format("Clear(%u, 0x%X, 0x%08X, %g, %u)", count, flags, color, double(z), stencil);
        if (HRESULT hr = m_log->Injected("Clear")) {
            return m_log->Record(line, hr);
        }
        // Clearing depth or stencil needs a depth surface bound, and a nonzero count needs
        // rectangles. A valid clear leaves just its line, as surface contents are not changed.
        if ((count > 0 && !rects) || ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_state.depth_stencil)) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        return m_log->Record(line);
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override
    {
        const std::string line = v ? Format("SetViewport(%u, %u, %u, %u, %g, %g)", v->X, v->Y, v->Width, v->Height,
                                            double(v->MinZ), double(v->MaxZ))
                                   : std::string("SetViewport(null)");
        return Recorded(line, "SetViewport", [&] { return Device_Common::SetViewport(v); });
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return Recorded(Format("SetRenderState(%u, 0x%08X)", unsigned(state), value), "SetRenderState",
                        [&] { return Device_Common::SetRenderState(state, value); });
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        return Recorded(Format("SetTexture(%u, %s)", stage, m_log->Name(texture).c_str()), "SetTexture",
                        [&] { return Device_Common::SetTexture(stage, texture); });
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        return Recorded("SetVertexDeclaration(" + m_log->Name(declaration) + ")", "SetVertexDeclaration",
                        [&] { return Device_Common::SetVertexDeclaration(declaration); });
    }
    HRESULT SetFVF(DWORD fvf) override
    {
        return Recorded(Format("SetFVF(0x%X)", fvf), "SetFVF", [&] { return Device_Common::SetFVF(fvf); });
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        return Recorded(Format("SetStreamSource(%u, %s, %u, %u)", stream, m_log->Name(buffer).c_str(), offset,
                               stride),
                        "SetStreamSource", [&] { return Device_Common::SetStreamSource(stream, buffer, offset, stride); });
    }
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override
    {
        return Recorded(Format("SetStreamSourceFreq(%u, 0x%X)", stream, setting), "SetStreamSourceFreq",
                        [&] { return Device_Common::SetStreamSourceFreq(stream, setting); });
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override
    {
        return Recorded("SetIndices(" + m_log->Name(indices) + ")", "SetIndices",
                        [&] { return Device_Common::SetIndices(indices); });
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        const std::string line = Format("DrawPrimitive(%u, %u, %u)", unsigned(type), start, count);
        if (HRESULT hr = m_log->Injected("DrawPrimitive")) {
            return m_log->Record(line, hr);
        }
        // An empty text means the draw is valid. Otherwise the text is added to the line in
        // brackets and the call fails, so the log shows why.
        std::string problem = Check_Draw(type, start, count);
        Note_Draw_Textures();
        return m_log->Record(problem.empty() ? line : line + " [" + problem + "]",
                             problem.empty() ? D3D_OK : D3DERR_INVALIDCALL);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                                 UINT count) override
    {
        const std::string line =
            Format("DrawIndexedPrimitive(%u, %d, %u, %u, %u, %u)", unsigned(type), base, min_index, vertices,
                   start_index, count);
        if (HRESULT hr = m_log->Injected("DrawIndexedPrimitive")) {
            return m_log->Record(line, hr);
        }
        // The index bytes let the check look at the real indices. With no index buffer bound the
        // cast gives null, and the check receives a null pointer.
        auto* indices = dynamic_cast<Rec_Index_Buffer*>(m_state.indices);
        std::string problem = Check_Indexed_Draw(type, base, min_index, vertices, start_index, count,
                                                 indices ? indices->Bytes().data() : nullptr);
        Note_Draw_Textures();
        return m_log->Record(problem.empty() ? line : line + " [" + problem + "]",
                             problem.empty() ? D3D_OK : D3DERR_INVALIDCALL);
    }

    /// Which textures the stages hold as a draw is made.
    void Note_Draw_Textures()
    {
        // Writes stage:name pairs for the stages in use: with a on stage 0 and b on stage 2 the
        // entry is 0:a 2:b. A draw without textures still adds an empty entry. A draw stopped by
        // an injected failure adds none, so positions match the recorded draws only when none was
        // injected.
        std::string bound;
        for (UINT stage = 0; stage < k_stage_count; ++stage) {
            if (m_state.textures[stage]) {
                bound += (bound.empty() ? "" : " ") + std::to_string(stage) + ":" + m_log->Name(m_state.textures[stage]);
            }
        }
        m_log->draw_textures.push_back(bound);
    }

    // D3DX hooks.
    HRESULT Create_Effect(Effect_Source&& source, ID3DXEffect** out, std::string& errors) override
    {
        // Built before the source is moved into the effect, because its counts are read here.
        const std::string line = Format("D3DXCreateEffect(%u parameters, %u passes)",
                                        unsigned(source.parameters.size()), unsigned(source.passes.size()));
        if (HRESULT hr = m_log->Injected("D3DXCreateEffect")) {
            errors = "injected failure";
            return m_log->Record(line, hr);
        }
        Rec_Effect* effect = new Rec_Effect(m_log, this, std::move(source));
        *out = effect;
        return m_log->Record(line + " -> " + effect->m_name);
    }
    HRESULT Create_Texture_From_Image(const Image& image, UINT levels, DWORD usage, D3DPOOL pool,
                                      IDirect3DBaseTexture9** out) override
    {
        const std::string line = Format("CreateTextureFromFile(%u, %ux%ux%u, %u, %u)", unsigned(image.type),
                                        image.width, image.height, image.depth, levels, unsigned(image.format));
        if (HRESULT hr = m_log->Injected("CreateTextureFromFile")) {
            return m_log->Record(line, hr);
        }
        D3DSURFACE_DESC desc{image.format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, image.width,
                             image.height};
        std::string name;
        // The image type picks the class. Only plain textures get the image's bytes copied below;
        // cube and volume textures are created from the description alone.
        if (image.type == D3DRTYPE_CUBETEXTURE) {
            Rec_Cube_Texture* cube = new Rec_Cube_Texture(m_log, this, image.type, desc, levels);
            name = cube->m_name;
            *out = cube;
        } else if (image.type == D3DRTYPE_VOLUMETEXTURE) {
            Rec_Volume_Texture* volume = new Rec_Volume_Texture(m_log, this, image.type, desc, levels);
            name = volume->m_name;
            *out = volume;
        } else {
            Rec_Texture* texture = new Rec_Texture(m_log, this, desc, levels);
            for (UINT level = 0; level < levels; ++level) {
                const Image_Level& l = image.Level(0, level);
                std::vector<unsigned char>& bytes = texture->Level_Bytes(level);
                // Copies no more than the smaller of the two sizes, so neither the level's storage
                // nor the image data is overrun when they differ.
                std::memcpy(bytes.data(), l.data, std::min<std::size_t>(bytes.size(), l.slice_pitch));
            }
            name = texture->m_name;
            *out = texture;
        }
        return m_log->Record(line + " -> " + name);
    }

    std::shared_ptr<Recording_Log> m_log;
    // The values in use after zeros have been filled in. CreateDevice reads them back for the
    // caller, and GetSwapChain copies them into each chain.
    D3DPRESENT_PARAMETERS m_pp{};

protected:
    // A fixed layout: a three-float position at offset 0, then a two-float texture coordinate at
    // offset 12, which is 3 times 4 bytes. One vertex therefore takes 20 bytes.
    IDirect3DVertexDeclaration9* Make_FVF_Declaration() override
    {
        std::vector<D3DVERTEXELEMENT9> elements = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                   {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                   D3DDECL_END()};
        return new Rec_Declaration(m_log, nullptr, std::move(elements));
    }

private:
    // The common path of the state calls: an injected failure is recorded and returned without
    // running the action, so the device state stays unchanged. Otherwise the action runs first and
    // its own result is recorded.
    template <class Action>
    HRESULT Recorded(const std::string& line, const char* method, Action action)
    {
        if (HRESULT hr = m_log->Injected(method)) {
            return m_log->Record(line, hr);
        }
        return m_log->Record(line, action());
    }

    // With max_samples at 4, a request for 4 passes and 8 gives NOTAVAILABLE. A count of 1 or
    // above 16, or a nonzero quality, is INVALIDCALL whatever the limit.
    HRESULT Check_Samples(D3DMULTISAMPLE_TYPE multisample, DWORD quality) const
    {
        if (multisample == D3DMULTISAMPLE_NONE) {
            return D3D_OK;
        }
        if (DWORD(multisample) < 2 || DWORD(multisample) > 16 || quality != 0) {
            return D3DERR_INVALIDCALL;
        }
        return DWORD(multisample) <= m_log->config.max_samples ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    static bool Is_Depth_Format(D3DFORMAT format)
    {
        return format == D3DFMT_D32 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16;
    }
    static LONG Rect_Width(const RECT* r, const D3DSURFACE_DESC& d) { return r ? r->right - r->left : LONG(d.Width); }
    static LONG Rect_Height(const RECT* r, const D3DSURFACE_DESC& d)
    {
        return r ? r->bottom - r->top : LONG(d.Height);
    }
    // A null rectangle stands for the whole surface. On 640x480, {0, 0, 640, 480} fits, {0, 0,
    // 641, 480} does not, and an empty one such as {10, 10, 10, 20} is refused. The casts to
    // unsigned come last, when right and bottom are known to be positive.
    static bool Rect_Inside(const RECT* r, const D3DSURFACE_DESC& d)
    {
        return !r || (r->left >= 0 && r->top >= 0 && r->left < r->right && r->top < r->bottom &&
                      UINT(r->right) <= d.Width && UINT(r->bottom) <= d.Height);
    }

    // Overwrites both surface pointers without releasing them, so it may run only on a new device
    // or after Drop_Swap_Chain_Surfaces.
    void Make_Swap_Chain_Surfaces(const D3DPRESENT_PARAMETERS& requested)
    {
        m_pp = requested;
        if (m_pp.BackBufferWidth == 0) {
            m_pp.BackBufferWidth = m_log->config.window_width;
        }
        if (m_pp.BackBufferHeight == 0) {
            m_pp.BackBufferHeight = m_log->config.window_height;
        }
        // A windowed device takes the format of the display mode whatever was requested; a
        // full-screen one does so only when it left the format unknown.
        if (m_pp.Windowed || m_pp.BackBufferFormat == D3DFMT_UNKNOWN) {
            m_pp.BackBufferFormat = m_log->config.display_mode.Format;
        }
        if (m_pp.BackBufferCount == 0) {
            m_pp.BackBufferCount = 1;
        }
        // One single-sample surface is made even if more back buffers or samples were requested,
        // which is why GetBackBuffer accepts index 0 only.
        const D3DSURFACE_DESC color{m_pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                    D3DMULTISAMPLE_NONE, 0, m_pp.BackBufferWidth, m_pp.BackBufferHeight};
        m_back_buffer = new Rec_Surface(m_log, this, color, true, true);
        if (m_pp.EnableAutoDepthStencil) {
            // Starts from the back buffer's description so that the size and sample settings of
            // the two always agree.
            D3DSURFACE_DESC depth = color;
            depth.Format = m_pp.AutoDepthStencilFormat;
            depth.Usage = D3DUSAGE_DEPTHSTENCIL;
            m_depth = new Rec_Surface(m_log, this, depth, false, true);
        }
        // Runs last because it needs the new surfaces; m_depth is null here when no automatic
        // depth buffer was requested.
        Reset_State(m_back_buffer, m_depth);
    }

    // Sets the pointers to null after releasing them, so a second call does nothing and a reset
    // without a depth buffer does not keep the old one.
    void Drop_Swap_Chain_Surfaces()
    {
        if (m_back_buffer) {
            m_back_buffer->Release();
            m_back_buffer = nullptr;
        }
        if (m_depth) {
            m_depth->Release();
            m_depth = nullptr;
        }
    }

    Rec_Surface* m_back_buffer = nullptr;
    Rec_Surface* m_depth = nullptr;
};

/// The recording adapter.
class Recording_Direct3D final : public Ref_Object<IDirect3D9> {
public:
    explicit Recording_Direct3D(std::shared_ptr<Recording_Log> log) : m_log(std::move(log)) {}

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        const std::string line = Format("GetDeviceCaps(%u, %u)", adapter, unsigned(type));
        // The device's GetDeviceCaps asks under the same name, so a failure set for it can hit
        // either object, whichever is called first.
        if (HRESULT hr = m_log->Injected("GetDeviceCaps")) {
            return m_log->Record(line, hr);
        }
        if (!caps || adapter != 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *caps = m_log->config.caps;
        return m_log->Record(line);
    }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        const std::string line = Format("GetAdapterIdentifier(%u, 0x%X)", adapter, flags);
        if (HRESULT hr = m_log->Injected("GetAdapterIdentifier")) {
            return m_log->Record(line, hr);
        }
        if (!identifier || adapter != 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *identifier = m_log->config.identifier;
        return m_log->Record(line);
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                              D3DRESOURCETYPE resource, D3DFORMAT format) override
    {
        const std::string line = Format("CheckDeviceFormat(%u, %u, %u, 0x%X, %u, %u)", adapter, unsigned(type),
                                        unsigned(adapter_format), usage, unsigned(resource), unsigned(format));
        if (HRESULT hr = m_log->Injected("CheckDeviceFormat")) {
            return m_log->Record(line, hr);
        }
        bool ok = Get_Format_Info(format).known;
        // For render targets the configured list alone decides, replacing the test for a known
        // format. With the default list D3DFMT_L8 is accepted, while D3DFMT_DXT1 is refused even
        // though it may be known as a texture format.
        if (usage & D3DUSAGE_RENDERTARGET) {
            ok = false;
            for (D3DFORMAT f : m_log->config.render_target_formats) {
                ok = ok || f == format;
            }
        }
        return m_log->Record(line, ok ? D3D_OK : D3DERR_NOTAVAILABLE);
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        const std::string line = Format("GetAdapterDisplayMode(%u)", adapter);
        if (HRESULT hr = m_log->Injected("GetAdapterDisplayMode")) {
            return m_log->Record(line, hr);
        }
        if (!mode || adapter != 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *mode = m_log->config.display_mode;
        return m_log->Record(line);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** out) override
    {
        const std::string line = Format("CreateDevice(%u, %u, 0x%X)", adapter, unsigned(type), flags);
        if (!out) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        *out = nullptr;
        if (HRESULT hr = m_log->Injected("CreateDevice")) {
            return m_log->Record(line, hr);
        }
        if (!pp || adapter != 0) {
            return m_log->Record(line, D3DERR_INVALIDCALL);
        }
        // The device fills in the zero fields while it is constructed, so its parameters can be
        // copied back right after. A requested width of 0, for instance, returns as the configured
        // window width.
        Recording_Device* device = new Recording_Device(m_log, *pp);
        *pp = device->m_pp; // chosen values go back to the caller
        *out = device;
        return m_log->Record(line);
    }

private:
    std::shared_ptr<Recording_Log> m_log;
};

Recording_Config::Recording_Config()
{
    // Everything is zeroed first, so a capability not set below reads as absent.
    caps = D3DCAPS9{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    caps.NumSimultaneousRTs = k_render_target_count;
    caps.DeclTypes = 0x3FF;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.MaxStreams = k_stream_count;
    // The create calls compare against the same 16384 as a literal, so lowering this value changes
    // what is reported but not what is accepted.
    caps.MaxTextureWidth = 16384;
    caps.MaxTextureHeight = 16384;
    identifier = D3DADAPTER_IDENTIFIER9{};
    std::strcpy(identifier.Driver, "recording");
    std::strcpy(identifier.Description, "Recording device");
    identifier.DriverVersion.QuadPart = 0x0001000200030004ll;
    // The format given here also becomes the back buffer format of windowed devices.
    display_mode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    render_target_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,       D3DFMT_A2R10G10B10,
                             D3DFMT_L8,       D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F};
}

Recorder::Recorder(const Recording_Config& config) : m_log(std::make_shared<Recording_Log>())
{
    m_log->config = config;
}

Recorder::~Recorder()
{
    // The log can outlive the Recorder, since the factory and the created objects share it. The
    // device's destructor copes with the pointer already being null.
    m_log->device = nullptr;
}

void Recorder::Install()
{
    // The lambda captures a copy of the shared pointer and not this, so the factory still works
    // after the Recorder is gone. All the adapters it makes write to the same log.
    std::shared_ptr<Recording_Log> log = m_log;
    Set_Direct3D_Factory([log] { return new Recording_Direct3D(log); });
}

IDirect3D9* Recorder::Create_Direct3D()
{
    return new Recording_Direct3D(m_log);
}

Recording_Config& Recorder::Config()
{
    // A reference into the shared log: changes apply to later calls on objects that already exist,
    // for example the sample limit, but surfaces already made keep their size and format.
    return m_log->config;
}

std::vector<std::string> Recorder::Calls() const
{
    return m_log->calls;
}

std::vector<std::string> Recorder::Calls_Named(const char* method) const
{
    std::vector<std::string> out;
    for (const std::string& call : m_log->calls) {
        // The method name lies between the last dot before the first parenthesis and that
        // parenthesis. In fx.Begin(0x0) the dot is at 2 and the parenthesis at 8, leaving Begin.
        // The search runs backwards from the parenthesis, so a dot inside the arguments, as in
        // 1.5, is not taken.
        const std::size_t paren = call.find('(');
        const std::size_t dot = call.rfind('.', paren);
        const std::size_t start = dot == std::string::npos ? 0 : dot + 1;
        // The whole name has to match, so asking for Begin does not return BeginPass. Calls on
        // different objects are all returned, as the part before the dot is ignored.
        if (call.compare(start, paren - start, method) == 0 && std::strlen(method) == paren - start) {
            out.push_back(call);
        }
    }
    return out;
}

void Recorder::Clear_Calls()
{
    // Both lists are emptied together so that the draw entries keep belonging to the recorded
    // calls. Names, live objects, pending failures and device state are untouched.
    m_log->calls.clear();
    m_log->draw_textures.clear();
}

std::vector<std::string> Recorder::Draw_Textures() const
{
    return m_log->draw_textures;
}

void Recorder::Fail_Next(const char* method, HRESULT hr, int count)
{
    // The key must be the name the call passes to Injected, which for the D3DX hooks is
    // D3DXCreateEffect or CreateTextureFromFile. A second request for the same name replaces the
    // first. Calls that do not ask, such as TestCooperativeLevel, cannot be made to fail this way.
    m_log->failures[method] = {hr, count};
}

void Recorder::Set_Device_Lost(bool lost)
{
    m_log->lost = lost;
    // Ending the loss does not clear needs_reset: as in Direct3D 9, the device has to be reset
    // before it can be used again.
    if (lost) {
        m_log->needs_reset = true;
    }
}

std::string Recorder::Name_Of(const void* object) const
{
    return m_log->Name(object);
}

std::vector<std::string> Recorder::Live_Objects() const
{
    std::vector<std::string> out;
    for (const Tracked* object : m_log->Live_In_Order()) {
        // Objects the device owns itself are skipped, so the list shows what the caller still
        // holds. Each entry has the name, the kind and the reference count, for example a name
        // followed by effect refs=1.
        if (object->Device_Owned()) {
            continue;
        }
        out.push_back(object->m_name + " " + object->Describe() + " refs=" + std::to_string(object->Refs()));
    }
    return out;
}

DWORD Recorder::Render_State(DWORD state) const
{
    // Returns 0 without a device or for a state out of range, which cannot be told from a stored
    // 0. During an effect pass this shows the pass's value, and after End the restored one.
    return m_log->device && state < D3D9_RENDER_STATE_COUNT ? m_log->device->State().render_states[state] : 0;
}

DWORD Recorder::Sampler_State(DWORD stage, DWORD state) const
{
    return m_log->device && stage < k_stage_count && state < D3D9_SAMPLER_STATE_COUNT
               ? m_log->device->State().sampler_states[stage][state]
               : 0;
}

D3DVIEWPORT9 Recorder::Viewport() const
{
    return m_log->device ? m_log->device->State().viewport : D3DVIEWPORT9{};
}

std::string Recorder::Texture_Name(DWORD stage) const
{
    // The stage is checked before the array is read; without a device or past the last stage the
    // answer is the text null.
    return m_log->device && stage < k_stage_count ? m_log->Name(m_log->device->State().textures[stage]) : "null";
}

std::string Recorder::Render_Target_Name(DWORD index) const
{
    return m_log->device && index < k_render_target_count ? m_log->Name(m_log->device->State().render_targets[index])
                                                          : "null";
}

std::string Recorder::Depth_Stencil_Name() const
{
    return m_log->device ? m_log->Name(m_log->device->State().depth_stencil) : "null";
}

std::string Recorder::Stream_Name(UINT stream) const
{
    return m_log->device && stream < k_stream_count ? m_log->Name(m_log->device->State().streams[stream].buffer)
                                                    : "null";
}

UINT Recorder::Stream_Frequency(UINT stream) const
{
    // Gives the raw setting as stored for the stream, or 0 when there is no device or no such
    // stream.
    return m_log->device && stream < k_stream_count ? m_log->device->State().streams[stream].frequency : 0;
}

} // namespace JQZ_D3D9
