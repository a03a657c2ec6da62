// Loading of the OpenGL entry points through SDL.
#include "D3D9/gl33/GL_Functions.h"

#include <SDL.h>

namespace JQZ_D3D9 {

#define JQZ_GL_DEFINE(type, name) type name = nullptr;
JQZ_GL_FUNCTIONS(JQZ_GL_DEFINE)
#undef JQZ_GL_DEFINE

bool Load_GL_Functions()
{
    bool ok = true;
#define JQZ_GL_LOAD(type, name) \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
    ok = ok && name != nullptr;
    JQZ_GL_FUNCTIONS(JQZ_GL_LOAD)
#undef JQZ_GL_LOAD
    return ok;
}

} // namespace JQZ_D3D9
