// Render targets and depth buffers on the render device: textures, and the device's own surfaces.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Render/Render_Target.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A texture target of size in format, registered under id; dynamic targets are filled by the CPU
/// (video planes). The texture lives in the default pool, held through the resource collector.
/// With samples, drawing goes into a multisampled surface that Resolve copies into the texture; a
/// device without that sample count gives a plain target (Get_Multisample says which).
void Create_Render_Target(JQZ_ORVO::Owner_Ptr<Render_Target>& out, JQZ_ORVO::u32 id, Render_Size size,
                          D3DFORMAT format, bool dynamic, D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE);

/// A D24S8 depth texture of size, registered under id; with samples, a multisampled depth surface
/// where the device has one.
void Create_Depth_Buffer(JQZ_ORVO::Owner_Ptr<Depth_Buffer>& out, JQZ_ORVO::u32 id, Render_Size size,
                         D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE);

/// The device's current render targets (up to four) under id; its size is surface 0's, fitted to
/// aspect (the largest rectangle of that shape inside it).
void Create_Default_Render_Target(JQZ_ORVO::Owner_Ptr<Render_Target>& out, JQZ_ORVO::u32 id, float aspect);

/// The device's automatic depth-stencil surface under id, at its full size.
void Create_Default_Depth_Buffer(JQZ_ORVO::Owner_Ptr<Depth_Buffer>& out, JQZ_ORVO::u32 id, float aspect);

/// The largest rectangle of aspect inside width x height, the shortened side rounded to nearest.
Render_Size Fit_Aspect(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height, float aspect);

} // namespace JQZ_Ombrelite_Jul_2007
