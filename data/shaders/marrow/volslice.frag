#version 330 core
// Light cone from the slice's own coordinates: the projector's image is read
// where a projective light whose field of view matches the cone would put
// it (the projector convention maps the image's central half, mirrored in
// x, onto the frustum), so the beam carries the same picture the light
// throws on the walls.
#include <marrow/include/volslice_common.glsl>
#include <marrow/include/volslice_edges.glsl>

void main()
{
    // The haze ends at the image's edge (the vertex stage keeps the slices
    // inside it).
    if (length(sliceUV * 2.0 - 1.0) >= IMAGE_EDGE) discard;
    vec2 image = vec2(0.75 - 0.5 * sliceUV.x, 0.25 + 0.5 * sliceUV.y);
    vec4 texel = texture(volume, image);
    // Thin rings (cones of separate rim triangles) keep their inner part.
    vec3 c = sliceHaze(0.8) * texel.rgb * texel.a;
    fragColor = vec4(c, 0.0);
}
