effect 1
# The game picture's colour blend: brightness and saturation over the whole picture, and a key
# colour that keeps its saturation while the rest fades towards grey by the keep amount.
# BLEND_COLOR is the key colour as (Y, Cb, Cr) and the keep amount; BLEND_VALUE is (brightness,
# saturation, key range).
param texture TEMP_1 : TEMP_1
param texture TEMP_2 : TEMP_2
param float2 PIXEL_SIZE : PIXEL_SIZE
param float2 TEXEL_SIZE : TEXEL_SIZE
param float4 PIXEL_TWEAK : PIXEL_TWEAK
param float4 VERTEX_TWEAK : VERTEX_TWEAK
param float4 BLEND_COLOR : BLEND_COLOR = 0.5 0 0 0
param float4 BLEND_VALUE : BLEND_VALUE = 1 1 1 0
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
sampler s_image TEMP_1 MinFilter=Point MagFilter=Point MipFilter=None AddressU=Clamp AddressV=Clamp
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
    vec4 image = texture(s_image, v_uv);
    vec3 c = image.rgb;
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    vec2 chroma = vec2(dot(c, vec3(-0.168736, -0.331264, 0.5)), dot(c, vec3(0.5, -0.418688, -0.081312)));
    float near_key = 1.0 - smoothstep(0.0, max(BLEND_VALUE.z, 0.0001) * 0.5, length(chroma - BLEND_COLOR.yz));
    float saturation = BLEND_VALUE.y * mix(1.0 - clamp(BLEND_COLOR.w, 0.0, 1.0), 1.0, near_key);
    COLOR0 = vec4(mix(vec3(grey), c, saturation) * BLEND_VALUE.x, image.a);
}
end
