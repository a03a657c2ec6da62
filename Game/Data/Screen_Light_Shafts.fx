effect 1
# The light shafts: the bright-pass picture smeared along the rays from CENTER (in picture
# coordinates, 0 to 1 with y down), with CONFIG.x the radial amount and CONFIG.y the share of the
# ray length each sample reaches back (the circular spread).
param texture TEMP_1 : TEMP_1
param texture TEMP_2 : TEMP_2
param float2 PIXEL_SIZE : PIXEL_SIZE
param float2 TEXEL_SIZE : TEXEL_SIZE
param float4 PIXEL_TWEAK : PIXEL_TWEAK
param float4 VERTEX_TWEAK : VERTEX_TWEAK
param float4 CENTER : CENTER = 0.5 0.5 0 0
param float4 CONFIG : CONFIG = 0 0 1 0
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
sampler s_bright TEMP_1 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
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
    vec2 towards = (CENTER.xy - v_uv) * clamp(CONFIG.y, 0.0, 1.0) / 16.0;
    vec3 sum = vec3(0.0);
    float weight = 1.0;
    vec2 uv = v_uv;
    for (int k = 0; k < 16; ++k) {
        sum += texture(s_bright, uv).rgb * weight;
        weight *= 0.9;
        uv += towards;
    }
    COLOR0 = vec4(sum * (CONFIG.x / 6.5), 1.0);
}
end
