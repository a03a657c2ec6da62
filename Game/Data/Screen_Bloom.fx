effect 1
# The game's bloom: the engine bloom's down-sampling and blurs; its composite adds the light
# shafts (input 1) at the shaft intensity (COLOR_SCALE.y) and the four bloom levels at the final
# colour scale (COLOR_SCALE.x) to the image. The quad is moved by half an
# output pixel so that every pixel centre samples a texel centre (a 2 x 2 block's centre
# when down-sampling).
param texture TEMP_1 : TEMP_1
param texture TEMP_2 : TEMP_2
param texture TEMP_3 : TEMP_3
param texture TEMP_4 : TEMP_4
param texture TEMP_5 : TEMP_5
param texture TEMP_6 : TEMP_6
param float3 BLUR_OFFSET_X[13] : BLUR_OFFSET_X
param float3 BLUR_OFFSET_Y[13] : BLUR_OFFSET_Y
param float3 BLUR_KERNEL[9] : BLUR_KERNEL
param float2 TEXEL_SIZE : TEXEL_SIZE
param float4 PIXEL_SIZE : PIXEL_SIZE
param float4 BLOOMING : BLOOMING
param float4 COLOR_SCALE : COLOR_SCALE = 1 1 0 0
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
    COLOR0 = vec4(max(c - vec3(BLOOMING.x), vec3(0.0)) * BLOOMING.y, 1.0);
}
end
pass 1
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
void main() { COLOR0 = texture(s_source, v_uv); }
end
pass 2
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
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 13; ++k)
        sum += texture(s_source, v_uv + BLUR_OFFSET_X[k].xy).rgb * BLUR_OFFSET_X[k].z;
    COLOR0 = vec4(sum, 1.0);
}
end
pass 3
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
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 13; ++k)
        sum += texture(s_source, v_uv + BLUR_OFFSET_Y[k].xy).rgb * BLUR_OFFSET_Y[k].z;
    COLOR0 = vec4(sum, 1.0);
}
end
pass 4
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
void main() { COLOR0 = texture(s_source, v_uv); }
end
pass 5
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
void main() { COLOR0 = texture(s_source, v_uv); }
end
pass 6
state ZEnable false
state ZWriteEnable false
state CullMode None
sampler s_source TEMP_1 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = vec4(POSITION0.x - 2.0 * PIXEL_SIZE.x, POSITION0.y + 2.0 * PIXEL_SIZE.y, 0.5, 1.0); v_uv = TEXCOORD0; }
end
fragment
in vec2 v_uv;
void main()
{
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 9; ++k)
        sum += texture(s_source, v_uv + BLUR_KERNEL[k].xy).rgb * BLUR_KERNEL[k].z;
    COLOR0 = vec4(sum, 1.0);
}
end
pass 7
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
void main() { COLOR0 = texture(s_source, v_uv); }
end
pass 8
state ZEnable false
state ZWriteEnable false
state CullMode None
sampler s_level1 TEMP_1 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_level2 TEMP_2 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_level3 TEMP_3 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_level4 TEMP_4 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_image TEMP_5 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_shafts TEMP_6 MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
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
    vec3 bloom = texture(s_level1, v_uv).rgb * BLOOMING.x + texture(s_level2, v_uv).rgb * BLOOMING.y +
                 texture(s_level3, v_uv).rgb * BLOOMING.z + texture(s_level4, v_uv).rgb * BLOOMING.w;
    bloom /= max(BLOOMING.x + BLOOMING.y + BLOOMING.z + BLOOMING.w, 0.0001);
    vec4 image = texture(s_image, v_uv);
    vec3 shafts = texture(s_shafts, v_uv).rgb * COLOR_SCALE.y;
    COLOR0 = vec4(image.rgb + shafts + bloom * COLOR_SCALE.x, image.a);
}
end
