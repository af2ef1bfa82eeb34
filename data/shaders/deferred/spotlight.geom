#version 330 core
// A cone light reaches nothing beyond its range or outside its cone (parameters: cosCone,
// cosEdge, range; second vector: its axis): the sphere around that cone bounds it.
#include <deferred/include/light_geometry.glsl>

void lightSphere(out vec3 center, out float radius)
{
    coneSphere(vPosition[0], vExtra[0], vParams[0].x, vParams[0].z, center, radius);
}
