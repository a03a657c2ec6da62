effect 1
# Screen pictures drawn as quads of the generated-mesh table: the material's diffuse map, faded by
# the quad's vertex alpha, placed by the quad's transform and the view's projection.
param float4x4 TRANSFORMATION : TRANSFORMATION
param texture g_diffuse : DIFFUSE_MAP
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler s_diffuse g_diffuse MinFilter=Linear MagFilter=Linear AddressU=Wrap AddressV=Clamp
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
void main() { vec4 t = texture(s_diffuse, v_uv); COLOR0 = vec4(t.rgb, t.a * v_color.a); }
end
