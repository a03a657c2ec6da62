effect 1
# The player's cloth: its vertex colour (0.5 the full colour) times the tint's multiply colour plus
# its add colour, so the cloth flashes and fades with the figure it hangs from.
param float4x4 TRANSFORMATION : TRANSFORMATION
param float4 TINT[2] : CUSTOM_COLOR_SPEC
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
out vec4 v_color;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main()
{
    vec3 base = min(v_color.rgb * 2.0, vec3(1.0));
    COLOR0 = vec4(min(base * TINT[0].rgb + TINT[1].rgb, vec3(1.0)), v_color.a * TINT[0].a);
}
end
