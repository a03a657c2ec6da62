// Effect texts shared by the device layer's tests.
#pragma once

/// One pass drawing positions as they come, in white.
inline const char k_plain_effect[] = R"(effect 1
pass 0
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; }
end
fragment
void main() { COLOR0 = vec4(1.0); }
end
)";

/// Two passes: pass 0 passes positions and colours through; pass 1 samples a texture with blending on.
inline const char k_test_effect[] = R"(effect 1
# a comment
param float4x4 TRANSFORMATION : Transformation
param float4 TINT : CUSTOM_COLOR = 1 1 1 1
param float3 BLUR[13] : BLUR_OFFSET_X
param float3x3 NORMALS
param bool FLAG : FLAG = true
param int2 COUNTS : COUNTS = 3 4
param texture DIFFUSE : DIFFUSE_MAP
shared
vec4 Tinted(vec4 c) { return c * TINT; }
end
pass 0
state ZEnable false
state CullMode None
vertex
in vec4 POSITION0;
in vec4 COLOR0;
out vec4 v_color;
void main() { gl_Position = POSITION0; v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = Tinted(v_color); }
end
pass 1
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
state StencilFail Zero
state DepthBias 0.5
sampler s_diffuse DIFFUSE MinFilter=Linear MagFilter=Linear AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = POSITION0; v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main() { COLOR0 = texture(s_diffuse, v_uv); }
end
)";
