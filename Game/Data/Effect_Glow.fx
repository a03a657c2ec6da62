effect 1
# The player's effects (sword trail, cloth, aura, the pickup balls' trails) in their vertex colours,
# where 0.5 is the full colour, blended over the picture by the vertex alpha.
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
void main() { COLOR0 = vec4(min(v_color.rgb * 2.0, vec3(1.0)), v_color.a); }
end
