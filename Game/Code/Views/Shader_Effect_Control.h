// Shader_Effect_Control: the game's timed shader effects and the tweakables they write.
#pragma once

#include "Base/Types.h"

namespace Shader_Effect_Control {
/// Per logic step.
void Update(float dt);
/// Drops the effect script (first thing at the game's shut-down).
void Release_Script();
/// Stops every running effect (level creation and destruction).
void Reset_All();
/// The level's bloom setting.
void Set_Level_Bloom(JQZ_ORVO::u32 bloom_id);
/// Starts the effect of that name hash when the effect data has one.
void Start_Effect(JQZ_ORVO::u32 name_hash);
} // namespace Shader_Effect_Control
