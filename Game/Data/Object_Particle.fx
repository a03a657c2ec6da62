effect 1
# The level objects' sparks and motes: camera-facing quads placed as the engine's particles are, each
# drawn as a round spark whose middle runs to white and whose rim fades, so that it reads as light on
# bright and dark backgrounds alike.
param float4x4 TO_SCREEN : TRANSFORMATION
param float4x4 CAMERA : CAMERA_TRANSFORM
pass 0
state ZWriteEnable false
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
state CullMode None
vertex
in vec4 POSITION0;
in vec4 COLOR0;
in vec4 TEXCOORD0;
in vec4 TEXCOORD1;
in vec4 TEXCOORD2;
in vec4 TEXCOORD3;
out vec4 v_color;
out vec2 v_corner;
// The corner (TEXCOORD1, -1 to 1) placed round the particle (POSITION0) by its orientation
// (TEXCOORD2): with w 0, (cos, -sin) times the half size turned in the camera's plane; otherwise the
// direction of motion times the half size, w the stretch along it.
void main()
{
    vec2 c = TEXCOORD1.xy;
    vec3 right = CAMERA[0].xyz;
    vec3 up = CAMERA[1].xyz;
    vec3 offset;
    if (TEXCOORD2.w == 0.0) {
        vec2 r = vec2(c.x * TEXCOORD2.x - c.y * TEXCOORD2.y, c.x * TEXCOORD2.y + c.y * TEXCOORD2.x);
        offset = r.x * right + r.y * up;
    } else {
        vec3 along = TEXCOORD2.xyz;
        float h = length(along);
        vec3 dir = h > 0.0 ? along / h : right;
        vec3 side = cross(dir, CAMERA[2].xyz);
        side = dot(side, side) > 0.0 ? normalize(side) * h : up * h;
        offset = c.x * (along + dir * TEXCOORD2.w) + c.y * side;
    }
    gl_Position = TO_SCREEN * vec4(POSITION0.xyz + offset, 1.0);
    v_color = COLOR0;
    v_corner = c;
}
end
fragment
in vec4 v_color;
in vec2 v_corner;
void main()
{
    float r = length(v_corner);
    float body = clamp((1.0 - r) * 3.0, 0.0, 1.0);
    float heart = clamp((0.45 - r) * 4.0, 0.0, 1.0);
    COLOR0 = vec4(mix(v_color.rgb, vec3(1.0), heart * 0.75), v_color.a * body);
}
end
