effect 1
# The menus' panels behind their lists: a deep slate, nearly opaque (the scene's sun passing behind
# it hardly shows), faded by the vertex alpha, on which every text colour of the menus reads (the
# white and gold, the unlit amber and the greys of locked lines as the menu font raises them).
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
out vec4 v_color;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = vec4(0.07, 0.08, 0.15, v_color.a * 0.94); }
end
