effect 1
# The sword's trail: a pale cyan ribbon blended over the picture, its opacity the vertex alpha (the
# trail's strength, fading along its length) raised so that the fresh end reads as solid.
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
void main() { COLOR0 = vec4(0.55, 0.95, 1.0, clamp(v_color.a * 1.5, 0.0, 1.0)); }
end
