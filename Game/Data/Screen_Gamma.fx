effect 1
# The picture's gamma where the window has no gamma ramp: the last pass of every frame raises the
# whole picture (menus included) to GAMMA.x, the inverse of the setting's exponent, as the ramp would.
param texture TEMP_1 : TEMP_1
param texture TEMP_2 : TEMP_2
param float2 PIXEL_SIZE : PIXEL_SIZE
param float2 TEXEL_SIZE : TEXEL_SIZE
param float4 PIXEL_TWEAK : PIXEL_TWEAK
param float4 VERTEX_TWEAK : VERTEX_TWEAK
param float4 GAMMA : GAMMA = 1 0 0 0
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable false
sampler s_image TEMP_1 MinFilter=Point MagFilter=Point MipFilter=None AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
// Texel for pixel: the picture keeps its place.
void main() { gl_Position = vec4(POSITION0.xy, 0.5, 1.0); v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main()
{
    vec4 image = texture(s_image, v_uv);
    COLOR0 = vec4(pow(image.rgb, vec3(max(GAMMA.x, 0.0001))), image.a);
}
end
