// The OpenGL 3.3 backend of the render device layer.
#pragma once

#include "D3D9/D3D9.h"

namespace JQZ_D3D9 {

/// Makes Direct3DCreate9 return OpenGL 3.3 Direct3D objects (the program's start-up calls this once).
void Use_GL33_Direct3D();

/// A new OpenGL 3.3 Direct3D object, or null when no OpenGL 3.3 core context can be made.
/// CreateDevice takes an SDL_Window* made with SDL_WINDOW_OPENGL as its focus window, or null for a
/// hidden window of the backend's own.
IDirect3D9* Create_GL33_Direct3D();

/// What the OpenGL 3.3 adapter and its devices report as their capabilities.
void Fill_GL_Caps(D3DCAPS9& caps);

} // namespace JQZ_D3D9
