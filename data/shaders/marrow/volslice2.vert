#version 330 core
// Each slice integrates the haze of its stretch of the view ray.
#define SLAB_FOOTPRINT
#include <marrow/include/volslice_edges.glsl>
#include <marrow/include/volslice_vertex.glsl>

uniform mat4 TextureMatrix;

// The haze ends where the projector's image passes BEAM_EDGE, and behind the
// projector. The light's own projector looks along the cone's axis, so on a
// slice plane its image is an affine map of the plane and the edge an
// ellipse; the disc returned is centred on the ellipse and reaches its
// farthest point.
vec3 hazeSupport(float z, float spread)
{
    const vec3 whole = vec3(0.0, 0.0, 1e30);
    mat4 m = TextureMatrix * ModelViewMatrix;
    float w = m[2][3] * z + m[3][3];
    if (w >= 0.0) return vec3(0.0, 0.0, -1.0);
    // A projector tilted against the slices maps the plane projectively,
    // which this bound does not follow: the slice stays whole.
    float ring = 1.41421356 * spread * z;
    if ((abs(m[0][3]) + abs(m[1][3])) * ring > 1e-4 * -w) return whole;
    // Image coordinates about the image's centre: a * p + b.
    mat2 a = mat2(m[0][0], m[0][1], m[1][0], m[1][1]) / w;
    vec2 b = (vec2(m[2][0], m[2][1]) * z + vec2(m[3][0], m[3][1])) / w - 0.5;
    float det = determinant(a);
    if (abs(det) < 1e-20) return whole;
    // |a (p - centre)| < BEAM_EDGE / 2 reaches BEAM_EDGE / 2 / s from the
    // centre, s the smaller singular value of a: s^2 = det^2 / (larger
    // eigenvalue of a^T a).
    float p = dot(a[0], a[0]), r = dot(a[1], a[1]), c = dot(a[0], a[1]);
    float largest = 0.5 * (p + r) + sqrt(0.25 * (p - r) * (p - r) + c * c);
    return vec3(-inverse(a) * b, 0.5 * BEAM_EDGE * sqrt(largest) / abs(det));
}
