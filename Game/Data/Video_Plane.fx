effect 1
# Video pictures: the clip's luma plane and its two half-size chroma planes turned into colours by
# BT.601 in limited range (Y 16-235, Cb and Cr 16-240). Texture coordinates past 0..1 lie outside
# the clip: there the letterbox is black. Faded by the vertex alpha, placed by the view's projection.
param float4x4 TRANSFORMATION : TRANSFORMATION
param texture VIDEO_Y : VIDEO_Y
param texture VIDEO_U : VIDEO_U
param texture VIDEO_V : VIDEO_V
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler s_y VIDEO_Y MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_u VIDEO_U MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
sampler s_v VIDEO_V MinFilter=Linear MagFilter=Linear MipFilter=None AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
in vec4 COLOR0;
out vec2 v_uv;
out float v_alpha;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_uv = TEXCOORD0; v_alpha = COLOR0.a; }
end
fragment
in vec2 v_uv;
in float v_alpha;
void main()
{
    float y = 1.164384 * (texture(s_y, v_uv).r - 16.0 / 255.0);
    float cb = texture(s_u, v_uv).r - 128.0 / 255.0;
    float cr = texture(s_v, v_uv).r - 128.0 / 255.0;
    vec3 rgb = vec3(y + 1.596027 * cr, y - 0.391762 * cb - 0.812968 * cr, y + 2.017232 * cb);
    bool inside = all(greaterThanEqual(v_uv, vec2(0.0))) && all(lessThanEqual(v_uv, vec2(1.0)));
    COLOR0 = vec4(inside ? clamp(rgb, 0.0, 1.0) : vec3(0.0), v_alpha);
}
end
