effect 1
# Meshes textured by their material's diffuse map at the vertices' coordinates and tinted by their
# vertex colours, placed by the drawable's world matrix and the view's projection. The colours' alpha
# blends them over what lies behind, so that a mesh fades by its vertices alone.
param float4x4 TRANSFORMATION : TRANSFORMATION
param texture g_diffuse : DIFFUSE_MAP
pass 0
state ZEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler s_diffuse g_diffuse MinFilter=Point MagFilter=Point AddressU=Wrap AddressV=Wrap
vertex
in vec4 POSITION0;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec4 v_color;
out vec2 v_uv;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_color = COLOR0; v_uv = TEXCOORD0; }
end
fragment
in vec4 v_color;
in vec2 v_uv;
void main() { COLOR0 = texture(s_diffuse, v_uv) * v_color; }
end
