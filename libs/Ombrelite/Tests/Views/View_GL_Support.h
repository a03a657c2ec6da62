// Support for the view and full-screen effect tests on the OpenGL device: engine effects read
// from the source tree and packed into shader blocks, and a display with a "system" target.
#pragma once

#include "Engine_Effect.h"
#include "GL_Fixture.h"
#include "Mesh_Test_Support.h"
#include "Test_Display.h"

namespace View_GL_Test {

using namespace Mesh_Test;
using namespace View_Test;

} // namespace View_GL_Test
