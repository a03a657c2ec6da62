effect 1
# The levels' painted layers: each quad's texture times its corners' colours (so that one picture
# serves several tones and a layer can fade towards its foot), times the object's multiply colour
# plus its add colour like the plain level meshes. Filtered, wrapping both ways: grounds repeat
# along a level and down it; alpha blends clear parts over what lies behind.
param float4x4 TRANSFORMATION : TRANSFORMATION
param float4 TINT[2] : CUSTOM_COLOR_SPEC
param texture g_diffuse : DIFFUSE_MAP
pass 0
state ZEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler s_diffuse g_diffuse MinFilter=Linear MagFilter=Linear AddressU=Wrap AddressV=Wrap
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
void main() { COLOR0 = clamp(texture(s_diffuse, v_uv) * v_color * TINT[0] + vec4(TINT[1].rgb, 0.0), 0.0, 1.0); }
end
