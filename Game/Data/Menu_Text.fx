effect 1
# The menu and HUD font: glyph quads from the font texture, tinted by their vertex colour at twice
# its value, so that the texts' colours run from 0 to 0.5 for full brightness and may rise above it
# (a pulse, a glow) without clipping; the alpha is the vertex's own. Text drawn much smaller than
# the atlas is sampled several times a pixel. Blended over what is drawn; no depth test, both faces.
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
void main()
{
    gl_Position = g_transform * vec4(POSITION0.xyz, 1.0);
    v_uv = TEXCOORD0;
    v_color = vec4(COLOR0.rgb * 2.0, COLOR0.a);
}
end
fragment
in vec2 v_uv;
in vec4 v_color;
void main()
{
    // Drawn at two to four texels of the atlas to a pixel (the signs' and the menus' small texts in
    // a small window), one filtered sample per pixel steps over whole strokes, and which ones
    // depends on where the text stands: there four samples spread over the pixel are averaged.
    vec4 colour = texture(s_font, v_uv);
    vec2 dx = dFdx(v_uv);
    vec2 dy = dFdy(v_uv);
    vec2 size = vec2(textureSize(s_font, 0));
    float reach = max(length(dx * size), length(dy * size));
    if (reach > 2.0 && reach <= 4.0) {
        vec2 a = 0.25 * dx;
        vec2 b = 0.25 * dy;
        colour = 0.25 * (textureLod(s_font, v_uv - a - b, 0.0) + textureLod(s_font, v_uv + a - b, 0.0) +
                         textureLod(s_font, v_uv - a + b, 0.0) + textureLod(s_font, v_uv + a + b, 0.0));
    }
    COLOR0 = colour * v_color;
}
end
