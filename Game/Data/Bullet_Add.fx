effect 1
# A bullet's glow, added to the picture: strongest at the middle of its square and gone at the edge,
# in the vertex colour; placed by the draw object's world matrix and the view's projection.
param float4x4 TRANSFORMATION : TRANSFORMATION
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend One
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
    float glow = clamp(1.0 - length(2.0 * v_uv - 1.0), 0.0, 1.0);
    COLOR0 = vec4(v_color.rgb, v_color.a * glow * glow);
}
end
