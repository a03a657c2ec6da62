effect 1
# The bright-pass down-scale: what is brighter than the threshold, sampled at the centre of each
# output pixel's source block.
param texture TEMP_1 : TEMP_1
param float2 BRIGHTNESS_TRESHOLD : BRIGHTNESS_TRESHOLD
param float2 PIXEL_SIZE : PIXEL_SIZE
param float2 TEXEL_SIZE : TEXEL_SIZE
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
sampler s_source TEMP_1 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = vec4(POSITION0.x - PIXEL_SIZE.x, POSITION0.y + PIXEL_SIZE.y, 0.5, 1.0); v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main()
{
    vec3 c = texture(s_source, v_uv).rgb;
    COLOR0 = vec4(max(c - vec3(BRIGHTNESS_TRESHOLD.x), vec3(0.0)), 1.0);
}
end
