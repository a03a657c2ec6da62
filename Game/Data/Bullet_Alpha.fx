effect 1
# A bullet's core, blended over its glow: a solid disc of a little over half the square's width in
# the vertex colour, ringed by a thin band of its own hue darkened and round that a thin pale band of
# it, so that a bullet reads on pale, bright and dusky backgrounds alike (a violet shot on a violet
# dusk sky keeps its pale rim, a gold one on a bright sky its dark ring); the edges softened over a
# few hundredths of the square.
param float4x4 TRANSFORMATION : TRANSFORMATION
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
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
void main()
{
    float r = length(2.0 * v_uv - 1.0);
    float core = clamp((0.55 - r) * 20.0, 0.0, 1.0);
    float ring = clamp((0.66 - r) * 20.0, 0.0, 1.0);
    float rim = clamp((0.77 - r) * 20.0, 0.0, 1.0);
    vec3 pale = mix(v_color.rgb, vec3(1.0), 0.65);
    COLOR0 = vec4(mix(pale, mix(v_color.rgb * 0.25, v_color.rgb, core), ring), v_color.a * rim);
}
end
