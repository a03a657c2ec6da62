effect 1
# The menu and HUD font: glyph quads from the font texture, tinted by their vertex colour at twice
# its value, so that the texts' colours run from 0 to 0.5 for full brightness and may rise above it
# (a pulse, a glow) without clipping. The dim colours of lines not lit (the amber, the greys of
# locked lines) are raised to a brightness that reads on the menus' dark panels, their hue kept, and
# a text's alpha reaches full at half its value, so that a dim line is not half lost in its panel.
# Text drawn smaller than the atlas is sampled several times a pixel and its thin strokes darkened.
# Blended over what is drawn; no depth test, both faces.
param float4x4 g_transform : TRANSFORMATION
param texture g_font_texture : DIFFUSE_MAP
pass 0
state ZEnable false
state ZWriteEnable false
state CullMode None
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler s_font g_font_texture MinFilter=Linear MagFilter=Linear AddressU=Clamp AddressV=Clamp
vertex
in vec4 POSITION0;
in vec2 TEXCOORD0;
in vec4 COLOR0;
out vec2 v_uv;
out vec4 v_color;
// A dim colour (no channel near full) raised so that its light is at least 0.3 of white's, and more
// as it was brighter, so that the greys of a locked line and of the lit locked line stay apart; the
// bright colours (white, gold, red) as they are.
vec3 Readable(vec3 c)
{
    vec3 light = pow(clamp(c, 0.0, 1.0), vec3(2.2));
    float l = dot(light, vec3(0.2126, 0.7152, 0.0722));
    float wanted = 0.3 + l * (0.5 - 0.3) / 0.5;
    if (l >= 0.5)
        return c;
    vec3 raised = l > 0.0 ? min(light * (wanted / l), vec3(1.0)) : vec3(0.0);
    float got = dot(raised, vec3(0.2126, 0.7152, 0.0722));
    raised += (1.0 - raised) * max(wanted - got, 0.0) / max(1.0 - got, 0.001);
    float dim = 1.0 - smoothstep(0.75, 0.9, max(c.r, max(c.g, c.b)));
    return mix(c, pow(raised, vec3(1.0 / 2.2)), dim);
}
void main()
{
    gl_Position = g_transform * vec4(POSITION0.xyz, 1.0);
    v_uv = TEXCOORD0;
    v_color = vec4(Readable(COLOR0.rgb * 2.0), min(COLOR0.a * 2.0, 1.0));
}
end
fragment
in vec2 v_uv;
in vec4 v_color;
void main()
{
    // Drawn at more than one texel of the atlas to a pixel (the signs' and the menus' small texts
    // in a small window), one filtered sample per pixel steps over whole strokes, and which ones
    // depends on where the text stands: there four samples spread over the pixel are averaged. A
    // stroke of one texel then covers a pixel by half or less, and would read faint: its coverage
    // is raised, as small text's stems are darkened.
    vec4 colour = texture(s_font, v_uv);
    vec2 dx = dFdx(v_uv);
    vec2 dy = dFdy(v_uv);
    vec2 size = vec2(textureSize(s_font, 0));
    float reach = max(length(dx * size), length(dy * size));
    if (reach > 1.0 && reach <= 4.0) {
        vec2 a = 0.25 * dx;
        vec2 b = 0.25 * dy;
        colour = 0.25 * (textureLod(s_font, v_uv - a - b, 0.0) + textureLod(s_font, v_uv + a - b, 0.0) +
                         textureLod(s_font, v_uv - a + b, 0.0) + textureLod(s_font, v_uv + a + b, 0.0));
        colour.a = min(colour.a * 1.7, 1.0);
    }
    COLOR0 = colour * v_color;
}
end
