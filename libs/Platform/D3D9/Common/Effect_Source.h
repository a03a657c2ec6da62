// An effect as its text describes it: parameters, and the passes of its one technique.
#pragma once

#include "D3D9/D3DX9.h"

#include <string>
#include <utility>
#include <vector>

namespace JQZ_D3D9 {

/// One parameter with its D3DX description and default value.
struct Effect_Parameter {
    std::string name;
    std::string semantic;
    bool has_semantic = false;
    D3DXPARAMETER_CLASS param_class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 0;
    UINT bytes = 4;
    /// Default value, bytes long (zero unless the text gives one).
    std::vector<unsigned char> initial;
};

/// A sampler of a pass: the GLSL uniform, the texture parameter it reads and its sampler states.
struct Effect_Sampler {
    std::string uniform;
    int parameter = -1;
    std::vector<std::pair<DWORD, DWORD>> states;
};

/// One pass: render states, samplers and the two GLSL stages.
struct Effect_Pass {
    std::vector<std::pair<DWORD, DWORD>> render_states;
    std::vector<Effect_Sampler> samplers;
    std::string vertex;
    std::string fragment;
    int vertex_line = 1;
    int fragment_line = 1;
};

/// The whole effect.
struct Effect_Source {
    std::vector<Effect_Parameter> parameters;
    std::string shared;
    int shared_line = 1;
    std::vector<Effect_Pass> passes;
};

/// Parses effect text; false with "line N: message" in error when it is malformed.
bool Parse_Effect(const char* text, std::size_t length, Effect_Source& out, std::string& error);

/// The GLSL type of a parameter ("mat4", "vec3", "float", "sampler2D"...).
const char* Glsl_Type(const Effect_Parameter& parameter);

} // namespace JQZ_D3D9
