effect 1
# The player's cloth: its vertex colour (0.5 the full colour) times the tint's multiply colour plus
# its add colour, so the cloth flashes and fades with the figure it hangs from. Like the figure it
# is the body's off-white, shaded darker towards the hem, in the figure's dark outline: the cloth
# reads on any background, and it stays under the bloom's near-white threshold like the body.
# Each flow's cloth spans half the texture space across and down (u and v 0 to 0.5 from its
# corner), so twice a coordinate's fraction runs 0 to 1 across the cloth: near 0 or 1 is its edge.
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
in vec2 TEXCOORD0;
out vec4 v_color;
out vec2 v_cloth;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_color = COLOR0; v_cloth = TEXCOORD0 * 2.0; }
end
fragment
in vec4 v_color;
in vec2 v_cloth;
void main()
{
    // Across (0 to 1 side to side) and down (0 at the shoulders, 1 at the hem).
    vec2 at = fract(v_cloth);
    // Distance to the nearest edge in pixels: the outline keeps about a pixel,
    // whatever the camera's distance.
    vec2 edge = min(at, vec2(1.0) - at) / max(fwidth(v_cloth), vec2(1e-5));
    float outline = 1.0 - smoothstep(0.75, 1.5, min(edge.x, edge.y));
    vec3 cloth = vec3(0.95, 0.94, 0.9) * (1.0 - 0.3 * at.y);
    vec3 base = min(v_color.rgb * 2.0, vec3(1.0)) * mix(cloth, vec3(0.07, 0.08, 0.11), outline);
    COLOR0 = vec4(min(base * TINT[0].rgb + TINT[1].rgb, vec3(1.0)), v_color.a * TINT[0].a);
}
end
