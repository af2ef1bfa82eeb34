// Vertex side of the light-cone slices: the ring in the light's own space
// (model-view = view * the light's world matrix), its slice coordinate and
// its place along the cone.
//
// Most of a ring lies where its program's haze is zero, and every pixel a
// slice covers costs the whole fragment stage, whatever it adds. So each
// program names the disc of the slice's plane outside which its haze is zero
// (hazeSupport), and the ring is brought in to that disc here. The smaller
// polygon lies inside the ring it replaces and holds every point of the ring
// that can add light; the slice coordinate, the view position and the place
// along the cone are affine in the plane, so each pixel it still covers gets
// the values the whole ring gave it.
//
// A program that integrates its haze along the stretch of each view ray its
// slice stands for defines SLAB_FOOTPRINT before including this: a fan then
// becomes a polygon around that slab's footprint instead (see
// slabFootprint).
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;
uniform float volLength;
// Points per ring (the last repeats the first, so a ring of 8 has 7 corners)
// and whether the rings are fans or separate rim triangles over every second
// point. Rings of fewer than 3 points are left whole.
uniform int coneSegments;
uniform bool coneFilled;

out vec3 viewPosition;
out vec3 viewAxis;
out vec2 sliceUV;
out float along;

// Given by the program: the disc of the slice plane at height z of the
// light's space outside which its haze is zero, as its centre (x, y) and
// radius in the light's units; a negative radius when the whole plane is
// dark. spread is the ring's slice-coordinate unit per unit of height (the
// ring at height z has radius sqrt 2 * spread * z).
vec3 hazeSupport(float z, float spread);

// A small margin on every bound, for the rounding of the matrices and of the
// rasteriser's edge tests.
const float BOUND_MARGIN = 1.01;

// How far along its own direction a ring point of radius ring moves so that
// the polygon still holds the disc of radius reach about the axis: as a
// factor of its distance from the axis (1 keeps it, 0 would bring it to the
// axis).
float ringScale(float ring, float reach)
{
    if (!(reach < ring)) return 1.0;
    float step = 6.2831853 / float(coneSegments - 1);
    if (coneFilled) {
        // A fan over the corners: the polygon's inscribed circle must hold
        // the disc.
        return min(1.0, reach / (ring * cos(0.5 * step)));
    }
    // Rim triangles from every second corner: the corners they share stay;
    // each triangle's middle corner comes in along its bisector until its
    // two sides touch the disc (tangents from the shared corners), or onto
    // the chord when the disc does not reach past it (nothing to draw).
    int j = gl_VertexID % coneSegments;
    if (j % 2 == 0 || j == coneSegments - 1) return 1.0;
    float chord = cos(step);
    if (reach <= ring * chord) return chord;
    float alpha = acos(reach / ring);
    return min(1.0, reach / (ring * cos(step - alpha)));
}

#ifdef SLAB_FOOTPRINT
uniform mat4 ModelViewMatrixInverse;
uniform mat4 ProjectionMatrix;
uniform float sliceStep;

#include <deferred/include/plane_depth.glsl>

// The view depth (z, negative in front of the eye) of the point of a disc of
// the light's space (centre x, y at height z, radius; a negative radius is
// none) nearest to the eye.
float nearestOfDisc(vec3 disc, float z)
{
    if (disc.z < 0.0) return -1e30;
    vec3 centre = (ModelViewMatrix * vec4(disc.xy, z, 1.0)).xyz;
    vec3 axis = mat3(ModelViewMatrix) * vec3(0.0, 0.0, 1.0);
    float scale = length(axis);
    axis /= max(scale, 1e-20);
    return centre.z + disc.z * scale * sqrt(max(0.0, 1.0 - axis.z * axis.z));
}

// The slab's nearest reach to the eye, as a normalised device depth: a
// surface nearer than that hides the whole stretch a footprint pixel stands
// for, so the slice can be tested against the scene's depth there.
float slabDepth = -1.0;

// The slice's ring unit per unit of height, and a disc (centre, radius in the
// light's units; a negative radius: none) holding where the haze of the slab
// this slice stands for can be non-zero.
flat out float sliceSpread;
flat out vec3 slabSupport;

// The program's support at height z, inside the ring's own circle (the rim
// fade ends there); a negative radius where the plane is dark.
vec3 boundedSupport(float z, float spread)
{
    if (z <= 0.0) return vec3(0.0, 0.0, -1.0);
    vec3 support = hazeSupport(z, spread);
    float ring = 1.41421356 * spread * z;
    if (support.z < 0.0) return support;
    if (!(length(support.xy) + support.z < ring)) return vec3(0.0, 0.0, ring);
    return support;
}

// Corner j of a convex polygon of count corners around the discs a and b
// (centre, radius; a negative radius is left out). Its sides lie along
// count directions spread evenly over the turn from the line a to b, the
// direction of that line itself left out: with 7 corners, two sides run along
// the line and a long pair of discs costs little more than the strip between
// them.
vec2 hullCorner(vec3 a, vec3 b, int j, int count)
{
    vec2 e = b.xy - a.xy;
    float d = length(e);
    e = d > 1e-6 * (abs(a.z) + abs(b.z)) ? e / d : vec2(1.0, 0.0);
    vec2 n[2];
    float h[2];
    for (int k = 0; k < 2; ++k) {
        float angle = 6.2831853 * float((j + k) % count + 1) / float(count + 1);
        n[k] = cos(angle) * e + sin(angle) * vec2(-e.y, e.x);
        h[k] = max(a.z < 0.0 ? -1e30 : dot(n[k], a.xy) + a.z, b.z < 0.0 ? -1e30 : dot(n[k], b.xy) + b.z);
    }
    float det = n[0].x * n[1].y - n[0].y * n[1].x;
    return vec2(n[1].y * h[0] - n[0].y * h[1], n[0].x * h[1] - n[1].x * h[0]) / det;
}

// The footprint of the slab a slice stands for. A pixel's ray is lit, for
// the stretch between the last plane it crossed (or the camera) and this
// one, by this slice: so the slice must cover every point of its plane whose
// ray from the camera passes through the haze of the slab on the camera's
// side of the plane. That is the haze's disc on the plane together with the
// disc one slice step toward the camera projected from the camera onto the
// plane (the slab's cross-sections between lie in their hull). Seen edge-on
// the projected disc runs far out along the plane; for the slab holding the
// camera it would reach the horizon, and is cut a little short of it.
// Returns the corner's position in the plane and sets slabSupport.
vec2 slabFootprint(float z, float spread, int corner, int corners)
{
    vec3 camera = ModelViewMatrixInverse[3].xyz;
    float height = z - camera.z;
    float reach = min(sliceStep, abs(height) * 0.999);
    float other = clamp(z - sign(height) * reach, 0.0, volLength);
    float thickness = abs(z - other);
    vec3 plane = boundedSupport(z, spread);
    vec3 back = boundedSupport(other, spread);
    if (!(thickness > 0.0) || (plane.z < 0.0 && back.z < 0.0)) {
        slabSupport = vec3(0.0, 0.0, -1.0);
        return vec2(0.0);
    }
    if (plane.z < 0.0 || back.z < 0.0)
        slabSupport = plane.z < 0.0 ? back : plane;
    else
        slabSupport = vec3(0.5 * (plane.xy + back.xy), max(plane.z, back.z) + 0.5 * length(plane.xy - back.xy));
    // A little nearer than the hull of the two discs, past rounding.
    float nearest = max(nearestOfDisc(plane, z), nearestOfDisc(back, other)) * 0.999;
    slabDepth = planeDepth(ProjectionMatrix, nearest);
    float scale = abs(height) / (abs(height) - thickness);
    vec3 projected = vec3(camera.xy + (back.xy - camera.xy) * scale, back.z * scale);
    plane.z *= BOUND_MARGIN;
    projected.z *= BOUND_MARGIN;
    return hullCorner(plane, projected, corner, corners);
}
#endif

void main()
{
    float scale = 1.0;
    float ring = length(POSITION.xy);
    vec3 position = POSITION;
    vec2 uv = TEXCOORD;
    bool bounded = coneSegments >= 3 && ring > 0.0 && POSITION.z > 0.0;
    float spread = bounded ? ring / (length(TEXCOORD * 2.0 - 1.0) * POSITION.z) : 0.0;
#ifdef SLAB_FOOTPRINT
    sliceSpread = spread;
    slabSupport = vec3(0.0, 0.0, 1e30);
    if (bounded && coneFilled) {
        // The last point repeats the first.
        int corner = gl_VertexID % coneSegments;
        if (corner == coneSegments - 1) corner = 0;
        position.xy = slabFootprint(POSITION.z, spread, corner, coneSegments - 1);
        uv = 0.5 + 0.5 * position.xy / (spread * POSITION.z);
        bounded = false;
    }
#endif
    if (bounded) {
        vec3 support = hazeSupport(POSITION.z, spread);
        float reach = support.z < 0.0 ? 0.0 : (length(support.xy) + support.z) * BOUND_MARGIN;
        scale = ringScale(ring, reach);
        position.xy *= scale;
        uv = 0.5 + (TEXCOORD - 0.5) * scale;
    }
    viewPosition = (ModelViewMatrix * vec4(position, 1.0)).xyz;
    viewAxis = mat3(ModelViewMatrix) * NORMAL;
    sliceUV = uv;
    along = POSITION.z / max(volLength, 1e-4);
    gl_Position = ModelViewProjectionMatrix * vec4(position, 1.0);
#ifdef SLAB_FOOTPRINT
    // Footprints reach past the far plane and toward the horizon, and the
    // fragment stage cuts each ray's stretch at the near and far planes
    // itself: only what lies behind the camera is clipped. Every corner
    // stands at the slab's nearest depth (within the clip volume whatever
    // the corner's own distance), which a depth test against the scene needs.
    gl_Position.z = slabDepth * gl_Position.w;
#endif
}
