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

void main()
{
    float scale = 1.0;
    float ring = length(POSITION.xy);
    if (coneSegments >= 3 && ring > 0.0 && POSITION.z > 0.0) {
        float spread = ring / (length(TEXCOORD * 2.0 - 1.0) * POSITION.z);
        vec3 support = hazeSupport(POSITION.z, spread);
        float reach = support.z < 0.0 ? 0.0 : (length(support.xy) + support.z) * BOUND_MARGIN;
        scale = ringScale(ring, reach);
    }
    vec3 position = vec3(POSITION.xy * scale, POSITION.z);
    viewPosition = (ModelViewMatrix * vec4(position, 1.0)).xyz;
    viewAxis = mat3(ModelViewMatrix) * NORMAL;
    sliceUV = 0.5 + (TEXCOORD - 0.5) * scale;
    along = POSITION.z / max(volLength, 1e-4);
    gl_Position = ModelViewProjectionMatrix * vec4(position, 1.0);
}
