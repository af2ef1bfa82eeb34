#version 400 core
// Voxel capture, vertex side: the source mesh's positions in world space
// ("WorldMatrix" is the drawn node's world matrix). Location 0 as in the
// G-buffer writer.
layout(location = 0) in vec3 POSITION;

uniform mat4 WorldMatrix;

out vec3 worldPosition;

void main()
{
    worldPosition = (WorldMatrix * vec4(POSITION, 1.0)).xyz;
}
