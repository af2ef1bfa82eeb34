#version 330 core
// Voxel cubes: the unit cube mesh placed by point k of "instanceData" for
// instance k (xyz the cell's centre in world space, w the cube's edge
// length), written in view space for the G-buffer pass. The cube model sits
// at the world origin, so ModelViewMatrix is the camera's view (or, in a
// shadow pass, the light's). Locations as in the G-buffer writer, whose
// shadow pass may draw the same vertex array.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec4 TANGENT;
layout(location = 3) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;
uniform mat3 NormalMatrix;
uniform samplerBuffer instanceData;

out vec3 viewPosition;
out vec3 viewNormal;
out vec3 viewTangent;
out float tangentSign;
out vec2 uv;
out vec3 tint;

#include <marrow/include/hash.glsl>

void main()
{
    vec4 record = texelFetch(instanceData, gl_InstanceID);
    vec3 p = record.xyz + POSITION * record.w;
    viewPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    viewNormal = NormalMatrix * NORMAL;
    viewTangent = mat3(ModelViewMatrix) * TANGENT.xyz;
    tangentSign = TANGENT.w < 0.0 ? -1.0 : 1.0;
    uv = TEXCOORD;
    // A slight per-cube shade, fixed to the cell, so the rebuilt surface
    // reads as separate blocks without turning into noise.
    float h = hash(floor(record.xyz / max(record.w, 1e-6)));
    tint = vec3(0.86 + 0.16 * h);
    gl_Position = ModelViewProjectionMatrix * vec4(p, 1.0);
}
