// Normalised device depth of a view-space plane, for drawing that stands in
// for a whole volume at one depth (a light's reach, a cone slab's haze) and
// is tested against the scene's depth.
#ifndef DEFERRED_PLANE_DEPTH_GLSL
#define DEFERRED_PLANE_DEPTH_GLSL

// The depth of the plane z (negative in front of the eye) through the
// perspective projection: -1 at the near plane and beyond it toward the eye,
// 1 at the far plane and beyond it.
float planeDepth(mat4 projection, float z)
{
    if (z >= 0.0) return -1.0;
    return clamp((projection[2][2] * z + projection[3][2]) / -z, -1.0, 1.0);
}

#endif
