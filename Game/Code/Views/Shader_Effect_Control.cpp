// Shader_Effect_Control: without effect data no effect runs.
#include "Views/Shader_Effect_Control.h"

namespace Shader_Effect_Control {
void Update(float) {}
void Release_Script() {}
void Reset_All() {}
void Set_Level_Bloom(JQZ_ORVO::u32) {}
void Start_Effect(JQZ_ORVO::u32) {}
} // namespace Shader_Effect_Control
