// Render targets and depth buffers: the engine's drawable surfaces, components found by id.
#pragma once

#include "D3D9/D3D9.h"
#include "Mem/Stream_Arena.h"
#include "Engine/Component_Interface.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A pixel position.
struct Render_Point {
    JQZ_ORVO::s32 x;
    JQZ_ORVO::s32 y;
};

/// A size in pixels.
struct Render_Size {
    JQZ_ORVO::s32 width;
    JQZ_ORVO::s32 height;
};

/// Where a target keeps its texture: the cell's address stays the same for the target's whole
/// life (across device resets and resizes), so materials and effects keep it and read the current
/// texture through it. A render-target block's object, which links name: it lives in the stream
/// arena.
struct Texture_Cell : JQZ_ORVO::Stream_Arena_Object {
    IDirect3DTexture9* p_hw_texture = nullptr;
};

/// A surface that can be drawn into, registered under its component id.
class Render_Target : public Component_Interface_Base<Render_Target> {
public:
    ~Render_Target() override = default;
    /// Width of a pixel over its height.
    virtual float Get_Pixel_Aspect() = 0;
    virtual Render_Size Get_Size() = 0;
    /// The cell of the target's texture; none for targets that are not textures.
    virtual Texture_Cell* Get_Texture_Cell() { return nullptr; }
    /// Surface index (only 0 exists); none by default.
    virtual IDirect3DSurface9* Get_Surface(JQZ_ORVO::u32) { return nullptr; }
    /// Lets go of the device surfaces before a device reset or resize; nothing by default.
    virtual void Release_Surfaces() {}
    /// Takes a new size and makes its surfaces again; nothing by default.
    virtual void Resize(JQZ_ORVO::s32, JQZ_ORVO::s32) {}
    virtual D3DFORMAT Get_Format() = 0;
    virtual D3DMULTISAMPLE_TYPE Get_Multisample() = 0;
    /// The surface to bind as a render target (no reference for the caller); null while the device
    /// has none for it.
    virtual IDirect3DSurface9* Get_Bind_Surface() = 0;
    /// Exchanges surface index with the surface in holder (a collector holder); nothing by default.
    virtual void Swap_Surface(JQZ_ORVO::u32, IDirect3DSurface9**) {}
    /// Copies what was drawn into a multisampled surface to the texture readers take; nothing for
    /// single-sample targets. The target manager calls it whenever a binding of the target ends.
    virtual void Resolve() {}
    /// Exchanges the texture with the texture in holder (a collector holder); nothing by default.
    virtual void Swap_Texture(IDirect3DTexture9**) {}
};

/// A depth-stencil surface, registered under its component id.
class Depth_Buffer : public Component_Interface_Base<Depth_Buffer> {
public:
    ~Depth_Buffer() override = default;
    virtual Render_Size Get_Size() = 0;
    /// A query every depth buffer answers with 0.
    virtual JQZ_ORVO::u32 Query() { return 0; }
    virtual D3DFORMAT Get_Format() = 0;
    virtual D3DMULTISAMPLE_TYPE Get_Multisample() = 0;
    /// The cell of the buffer's texture; none for the device's own depth buffer.
    virtual Texture_Cell* Get_Texture_Cell() { return nullptr; }
    /// Lets go of the device surfaces before a device reset or resize; nothing by default.
    virtual void Release_Surfaces() {}
    /// Takes a new size and makes its surfaces again; nothing by default.
    virtual void Resize(JQZ_ORVO::s32, JQZ_ORVO::s32) {}
    /// The surface to bind as the depth-stencil surface (no reference for the caller).
    virtual IDirect3DSurface9* Get_Bind_Surface() = 0;
    /// Exchanges the texture with the texture in holder (a collector holder); nothing by default.
    virtual void Swap_Texture(IDirect3DTexture9**) {}
};

/// Points handle at the render target registered under id; empty when there is none.
inline void Find_Render_Target_Handle(JQZ_ORVO::u32 id, Weak_Handle<Render_Target>& handle)
{
    Find_Component_Handle<Render_Target>(id, handle);
}

/// The same by the target's name (its component id through the component id registry).
void Find_Render_Target_Handle(const char* name, Weak_Handle<Render_Target>& handle);

} // namespace JQZ_Ombrelite_Jul_2007
