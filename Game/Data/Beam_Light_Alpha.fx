effect 1
# Beam strips of the light flow, blended over the picture: bright along the middle, fading to the edges and by
# the vertex alpha; placed by the drawable's world matrix and the view's projection.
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
out float v_across;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_color = COLOR0; v_across = TEXCOORD0.x; }
end
fragment
in vec4 v_color;
in float v_across;
void main()
{
    float core = 1.0 - abs(2.0 * v_across - 1.0);
    COLOR0 = vec4(vec3(1.0, 0.92, 0.55) * 2.0 * v_color.rgb, v_color.a * core);
}
end
