effect 1
# A bullet hit flash: the arc's vertex colour and alpha times the flash's tint (the player's flow
# colour, its alpha the flash's fade), blended over the picture.
param float4x4 TRANSFORMATION : TRANSFORMATION
param float4 TINT : CUSTOM_COLOR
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
void main() { COLOR0 = v_color * TINT; }
end
