effect 1
# The menus' pictures: the material's diffuse map tinted by the object's colour, whose alpha fades
# the picture in and out, placed by the drawable's world matrix and the view's projection.
param float4x4 TRANSFORMATION : TRANSFORMATION
param texture g_diffuse : DIFFUSE_MAP
param float4 g_tint : CUSTOM_COLOR
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler s_diffuse g_diffuse MinFilter=Linear MagFilter=Linear AddressU=Clamp AddressV=Clamp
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
void main() { COLOR0 = texture(s_diffuse, v_uv) * v_color * g_tint; }
end
