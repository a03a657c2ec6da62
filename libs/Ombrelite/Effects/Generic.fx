effect 1
# A generic full-screen pass: the first input scaled and offset per channel, plus the second
# input weighted. Its named parameters are set by name through the effect's parameter cells.
param texture TEMP_1 : TEMP_1
param texture TEMP_2 : TEMP_2
param float2 PIXEL_SIZE : PIXEL_SIZE
param float2 TEXEL_SIZE : TEXEL_SIZE
param float4 PIXEL_TWEAK : PIXEL_TWEAK
param float4 VERTEX_TWEAK : VERTEX_TWEAK
param float4 COLOR_MULTIPLY : COLOR_MULTIPLY = 1 1 1 1
param float4 COLOR_ADD : COLOR_ADD = 0 0 0 0
param float4 SECOND_WEIGHT : SECOND_WEIGHT = 0 0 0 0
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
sampler s_first TEMP_1 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_second TEMP_2 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = vec4(POSITION0.x - 2.0 * VERTEX_TWEAK.z, POSITION0.y + 2.0 * VERTEX_TWEAK.w, 0.5, 1.0); v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main()
{
    COLOR0 = texture(s_first, v_uv) * COLOR_MULTIPLY + COLOR_ADD + texture(s_second, v_uv) * SECOND_WEIGHT;
}
end
