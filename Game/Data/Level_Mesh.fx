effect 1
# The levels' vertex-coloured meshes, tinted per drawn object: the vertex colour times the object's
# multiply colour plus its add colour (white and nothing while no object sets them), so that doors
# fade, switches glow and stations pulse. Alpha blends, so that fading objects can go see-through.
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
void main() { COLOR0 = clamp(v_color * TINT[0] + vec4(TINT[1].rgb, 0.0), 0.0, 1.0); }
end
