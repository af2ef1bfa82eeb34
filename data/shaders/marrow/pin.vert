#version 330 core
// The pins for the G-buffer: the pin mesh (tip at the origin, shaft along
// +Z, the bead at its far end) placed by record k of "instanceData" for
// instance k: texels 4k to 4k + 3 are the rows of the pin's matrix, which
// stands it on the shell around the head with its tip toward the head.
// sphereParams moves and scales the whole cloud with the head (xyz an
// offset, w a scale). A draw without instancing places pin 0; a record of
// zeros (no records at all) leaves the pin as modelled.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec4 TANGENT;
layout(location = 3) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;
uniform mat3 NormalMatrix;
uniform mat3 ViewNormalMatrix;
uniform vec4 sphereParams;
uniform samplerBuffer instanceData;

out vec3 viewPosition;
out vec3 viewNormal;
out vec3 viewTangent;
out float tangentSign;
out vec2 uv;
flat out mat3 viewToWorld;
flat out float warm;

#include <marrow/include/hash.glsl>

void main()
{
    int k = gl_InstanceID;
    mat4 rows = mat4(texelFetch(instanceData, 4 * k), texelFetch(instanceData, 4 * k + 1),
                     texelFetch(instanceData, 4 * k + 2), texelFetch(instanceData, 4 * k + 3));
    mat4 place = transpose(rows);
    if (rows[3] == vec4(0.0)) place = mat4(1.0);
    vec3 p = sphereParams.xyz + (place * vec4(POSITION, 1.0)).xyz * sphereParams.w;
    mat3 turn = mat3(place);
    viewPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    viewNormal = NormalMatrix * (turn * NORMAL);
    viewTangent = mat3(ModelViewMatrix) * (turn * TANGENT.xyz);
    tangentSign = TANGENT.w < 0.0 ? -1.0 : 1.0;
    uv = TEXCOORD;
    viewToWorld = transpose(ViewNormalMatrix);
    // One bead in twenty-five is amber glass: the palette's warm accent.
    warm = hash(float(k) * 0.731 + 5.0) > 0.96 ? 1.0 : 0.0;
    gl_Position = ModelViewProjectionMatrix * vec4(p, 1.0);
}
