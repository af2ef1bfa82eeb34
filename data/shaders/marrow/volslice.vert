#version 330 core
#include <marrow/include/volslice_edges.glsl>
#include <marrow/include/volslice_vertex.glsl>

// The image and the cross-section are read in the slice's own coordinates,
// so the haze ends on a circle about the axis.
vec3 hazeSupport(float z, float spread)
{
    return vec3(0.0, 0.0, IMAGE_EDGE * spread * z);
}
