// Shader_Effect_Script: the Lua state of "resources.shader_effect_control.lua", which stores the
// shader effect control's configs and timed-effect definitions.
#pragma once

#include "Scripting/Script_Instance.h"

struct lua_State;
struct Effect_Def;

/// Registers the kinds, the parameter indices and the five store functions, then runs the script.
class Shader_Effect_Script final : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    void Register_Functions(lua_State* state) override;
    /// Starts the state on game resource 2 and collects its garbage; false when the script failed.
    bool Run();
};

/// Fills definition from the table at index (a Lua error for a wrong value type; lists past their
/// capacity keep their first entries, with an error line).
void Read_Effect_Def(lua_State* state, int index, Effect_Def& definition);
