// The OpenGL 3.3 device: D3D9 state mapped onto GL at each draw, targets as framebuffer attachments.
#pragma once

#include "D3D9/gl33/GL33_Objects.h"

namespace JQZ_D3D9 {

/// One linked pass program with what draws need to know of it.
struct GL_Program {
    // One vertex input that the linker kept. GL_Effect fills these in from the program's active
    // attributes: the location comes from GL, and usage and index are parsed from the input's
    // name, so TEXCOORD3 gives D3DDECLUSAGE_TEXCOORD and 3.
    struct Attribute {
        GLint location;
        BYTE usage;
        BYTE index;
    };
    // Stays 0 until the effect's Build creates the program. The effect that holds this struct owns
    // the GL object and deletes it in its destructor.
    GLuint name = 0;
    std::vector<Attribute> attributes;
    std::vector<GLint> parameter_locations; ///< per effect parameter; -1 when unused
    // Runs parallel to parameter_locations. Each program has uniform storage of its own, so every
    // pass must remember separately which version of a parameter it holds.
    std::vector<unsigned> uploaded;         ///< parameter versions last uploaded
    // Location of d3d_pos_fixup. The code after the pass's main adds its xy, multiplied by w, to
    // the position, which makes it a constant offset once GL has divided by w. It is -1 when the
    // uniform is not active.
    GLint pos_fixup = -1;
    // Location of d3d_alpha_test: x above 0.5 turns the test on, y is the compare function as a
    // number and z the reference on the 0 to 255 scale. It is -1 when the uniform is not active.
    GLint alpha_test = -1;
};

// State changes reach this class through hooks that only set dirty flags, while the current
// program is a borrowed pointer set by effects. Each effect holds a reference on the device, so
// the device and its context outlive the effect's GL programs.
class GL_Device final : public Ref_Object<Device_Common> {
public:
    GL_Device(std::shared_ptr<GL_Context> context, SDL_Window* window, D3DPRESENT_PARAMETERS& pp);
    ~GL_Device() override;

    // Answers D3D_OK in all cases, so a caller that polls here never sees a lost device and has no
    // cue from this call to run its reset path.
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) override;
    HRESULT GetDisplayMode(UINT index, D3DDISPLAYMODE* mode) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE*) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               HANDLE*) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                              HANDLE*) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** out, HANDLE*) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** out, HANDLE*) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                        const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                                 UINT count) override;
    HRESULT Create_Effect(Effect_Source&& source, ID3DXEffect** out, std::string& errors) override;
    HRESULT Create_Texture_From_Image(const Image& image, UINT levels, DWORD usage, D3DPOOL pool,
                                      IDirect3DBaseTexture9** out) override;

    /// Makes a pass program current (null: none); draws need one.
    void Use_Program(GL_Program* program);
    // The pointer is borrowed from the program list inside an effect. An effect being destroyed
    // compares it with its own programs and clears it through Use_Program, so it does not dangle.
    GL_Program* Current_Program() const { return m_program; }
    const std::shared_ptr<GL_Context>& Context() const { return m_context; }

protected:
    IDirect3DVertexDeclaration9* Make_FVF_Declaration() override;
    // D3D_OK for no multisampling or a sample count GL gives under limit; D3DERR_NOTAVAILABLE above it.
    static HRESULT Check_Samples(D3DMULTISAMPLE_TYPE multisample, DWORD quality, GLenum limit);
    // Only notes that something changed. Starting an effect pass resets all states and then sets
    // its own, so doing GL work here would repeat it for each of those changes.
    void On_Render_State_Changed(DWORD) override { m_states_dirty = true; }
    void On_Targets_Changed() override { m_targets_dirty = true; }

private:
    void Make_Swap_Chain(D3DPRESENT_PARAMETERS& pp);
    void Drop_Swap_Chain();
    void Bind_Targets();
    void Draw_Linear_Copy(GL_Surface* source, const RECT& sr, GL_Surface* dest, const RECT& dr);
    void Apply_States();
    HRESULT Prepare_Draw(bool instanced);

    // Shared with the Direct3D object that created the device, so either of the two can be
    // released first without taking the context from the other.
    std::shared_ptr<GL_Context> m_context;
    // Either the window passed to CreateDevice as focus window or, when that was null, the
    // context's hidden window.
    SDL_Window* m_window;
    D3DPRESENT_PARAMETERS m_pp{};
    GL_Surface* m_back_buffer = nullptr;
    GL_Surface* m_depth = nullptr;
    GLuint m_framebuffer = 0;
    GLuint m_blit_framebuffers[2] = {};
    // The scaled, linearly filtered copy of StretchRect: a textured quad (made on first use).
    GLuint m_copy_program = 0;
    GLuint m_copy_sampler = 0;
    GLint m_copy_rect = -1;
    GLuint m_vertex_array = 0;
    GLuint m_samplers[k_stage_count] = {};
    std::vector<GLuint> m_scratch_buffers;
    GL_Program* m_program = nullptr;
    // Both flags start out true, so nothing is taken for granted about what GL holds before the
    // device has first applied its own state and targets.
    bool m_states_dirty = true;
    bool m_targets_dirty = true;
    GLuint m_attached[k_render_target_count + 1] = {};
    UINT m_attached_level[k_render_target_count + 1] = {};
};

} // namespace JQZ_D3D9
