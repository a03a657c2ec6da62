effect 1
# A bullet's core, blended over its glow: a solid disc of a little over half the square's width in
# the vertex colour, ringed by a thin band of its own hue darkened, so that a bullet reads on pale
# and bright backgrounds alike; the edges softened over a few hundredths of the square.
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
    float ring = clamp((0.7 - r) * 20.0, 0.0, 1.0);
    COLOR0 = vec4(mix(v_color.rgb * 0.25, v_color.rgb, core), v_color.a * ring);
}
end
