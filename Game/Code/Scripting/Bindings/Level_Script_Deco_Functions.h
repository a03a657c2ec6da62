// Level script functions that steer the level's decorations by id.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Registers the decoration functions (point sounds, animations, visibility, transforms, blend
/// animations, particles, spawning and killing).
void Register_Level_Script_Deco_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance& script);
