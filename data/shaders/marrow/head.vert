#version 330 core
// The chrome head for the G-buffer: the sculpted head (the head mesh's first
// part), placed by sphereParams (xyz an offset, w a scale; (0, 0, 0, 1)
// leaves it as modelled) and turned by its node. Besides the view-space
// frame it hands on the turn from view space into world space (the inverse
// of the view's rotation), where the mirrored room is looked up.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec4 TANGENT;
layout(location = 3) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;
uniform mat3 NormalMatrix;
uniform mat3 ViewNormalMatrix;
uniform vec4 sphereParams;

out vec3 viewPosition;
out vec3 viewNormal;
out vec3 viewTangent;
out float tangentSign;
out vec2 uv;
flat out mat3 viewToWorld;

void main()
{
    vec3 p = sphereParams.xyz + POSITION * sphereParams.w;
    viewPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    viewNormal = NormalMatrix * NORMAL;
    viewTangent = mat3(ModelViewMatrix) * TANGENT.xyz;
    tangentSign = TANGENT.w < 0.0 ? -1.0 : 1.0;
    uv = TEXCOORD;
    viewToWorld = transpose(ViewNormalMatrix);
    gl_Position = ModelViewProjectionMatrix * vec4(p, 1.0);
}
