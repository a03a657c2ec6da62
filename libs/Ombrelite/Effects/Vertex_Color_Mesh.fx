effect 1
# Meshes in their vertex colours, placed by the drawable's world matrix and the view's projection.
param float4x4 TRANSFORMATION : TRANSFORMATION
pass 0
state ZEnable false
state CullMode None
vertex
in vec4 POSITION0;
in vec4 COLOR0;
out vec4 v_color;
void main() { gl_Position = TRANSFORMATION * vec4(POSITION0.xyz, 1.0); v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = v_color; }
end
