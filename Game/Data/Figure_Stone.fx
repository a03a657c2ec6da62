effect 1
# Figures of living stone (the arena's golem, its staff and its glowing parts): their vertex colour
# lit by the object's multiply colour rather than darkened to black by it. The multiply colour is
# the stone's glow (dim red between blows, white at full charge, dim once it is dead): it raises the
# stone from half its colour, so that a golem at rest stays a shaded figure of stone with a faint
# red pulse, never a black cutout. The add colour flashes it as on any figure.
param float4x4 TRANSFORMATION : TRANSFORMATION
param float4 TINT[2] : CUSTOM_COLOR_SPEC
pass 0
state ZEnable false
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
    vec3 light = mix(vec3(0.5), vec3(1.0), clamp(TINT[0].rgb, 0.0, 1.0));
    COLOR0 = clamp(vec4(v_color.rgb * light + TINT[1].rgb, v_color.a * TINT[0].a), 0.0, 1.0);
}
end
