// Geometry stage of every light program: turns one light point into the
// screen rectangle its light can reach, so the fragment stage only runs where
// the light may contribute. The including file defines LIGHT_FULLSCREEN (lights
// without a bound: directional, ambient), LIGHT_CONE (spot and projective
// lights: parameters cosCone, cosEdge, range; second vector the axis they
// shine along, not unit) or provides
//     void lightSphere(out vec3 center, out float radius)
// reading the record inputs below, a view-space sphere outside of which the
// light is exactly zero.
//
// The rectangle is the exact screen extent of what bounds the light, clipped
// at the camera's near plane (nothing in front of it is drawn): a light whose
// bound merely reaches the camera covers only the part of the screen it can
// be seen in, and the whole screen only when the bound truly does. A cone
// light draws a polygon instead: the cone's screen outline is a long, thin
// wedge more often than not, which a rectangle would hold only with the
// empty corners around it.
layout(points) in;
#ifdef LIGHT_CONE
layout(triangle_strip, max_vertices = 20) out;
#else
layout(triangle_strip, max_vertices = 4) out;
#endif

in vec3 vPosition[];
in vec3 vParams[];
in vec3 vColor[];
in vec3 vExtra[];

flat out vec3 lightPosition;
flat out vec3 lightParams;
flat out vec3 lightColor;
flat out vec3 lightExtra;

uniform mat4 ProjectionMatrix;
uniform vec2 viewport;  // 1 / size of the target drawn into

#include <deferred/include/plane_depth.glsl>

// The depth (normalised device z) of everything the light draws: that of the
// farthest point its bound reaches, so a depth test against the scene
// (greater) leaves out the pixels whose surface lies beyond the light's
// reach, the empty ones among them. Unbounded lights stand at the far plane,
// which leaves out the empty pixels alone.
float lightDepth = 1.0;

// One corner (screen position) of what the light draws, with its record.
void emitCorner(vec2 at)
{
    lightPosition = vPosition[0];
    lightParams = vParams[0];
    lightColor = vColor[0];
    lightExtra = vExtra[0];
    gl_Position = vec4(at, lightDepth, 1.0);
    EmitVertex();
}

void emitRectangle(vec2 lo, vec2 hi)
{
    vec2 corners[4] = vec2[4](vec2(lo.x, lo.y), vec2(hi.x, lo.y), vec2(lo.x, hi.y), vec2(hi.x, hi.y));
    for (int i = 0; i < 4; ++i) emitCorner(corners[i]);
    EndPrimitive();
}

#ifndef LIGHT_FULLSCREEN

#ifndef LIGHT_CONE
void lightSphere(out vec3 center, out float radius);
#endif

// Screen extents are gathered as slopes: a view-space point p in front of the
// eye lies at x / -z, y / -z, which the projection maps linearly to the
// screen. Slopes hold (least x, least y, greatest x, greatest y); empty while
// the least exceeds the greatest.
const vec4 kNoSlopes = vec4(1e30, 1e30, -1e30, -1e30);

// Near distance of the camera's frustum, from its third row.
float nearDistance()
{
    float c = ProjectionMatrix[2][2];
    float d = ProjectionMatrix[3][2];
    return abs(c - 1.0) > 1e-6 ? d / (c - 1.0) : 0.0;
}

// Widens one axis of slopes (component 0 of a pair: least, 1: greatest) to
// the point q = (along the axis, z), z < 0.
void addSlope(vec2 q, inout vec2 range)
{
    float s = q.x / -q.y;
    range = vec2(min(range.x, s), max(range.y, s));
}

// Slopes along one axis of the part of a ball on or in front of the near
// plane. Seen along the other screen axis the ball is a disc of the same
// radius around c = (centre along the axis, centre z), and cutting off what
// lies behind the near plane cuts the disc at z = -zNear, so the extreme
// slopes are those of the disc's tangents through the eye, where their
// tangent points are in front of the plane, or of the chord the plane cuts.
void discSlopes(vec2 c, float r, float zNear, inout vec2 range)
{
    float d2 = dot(c, c);
    float r2 = r * r;
    if (d2 > r2) {
        // Tangent points t: (t - c) . t = 0 with |t - c| = r.
        vec2 along = c * (1.0 - r2 / d2);
        vec2 across = vec2(-c.y, c.x) * (r * sqrt(d2 - r2) / d2);
        vec2 t0 = along + across;
        vec2 t1 = along - across;
        if (t0.y <= -zNear) addSlope(t0, range);
        if (t1.y <= -zNear) addSlope(t1, range);
    }
    float h = c.y + zNear;
    if (abs(h) < r) {
        float w = sqrt(r2 - h * h);
        addSlope(vec2(c.x - w, -zNear), range);
        addSlope(vec2(c.x + w, -zNear), range);
    }
}

vec4 sphereSlopes(vec3 center, float radius, float zNear)
{
    vec2 x = kNoSlopes.xz;
    vec2 y = kNoSlopes.yw;
    discSlopes(center.xz, radius, zNear, x);
    discSlopes(center.yz, radius, zNear, y);
    return vec4(x.x, y.x, x.y, y.y);
}

#ifdef LIGHT_CONE
// The cone's outline is also gathered as a polygon of kDirections sides in
// slope space: support[j] is the farthest any gathered point reaches along
// direction j, the directions spread evenly over the turn from the one the
// cone's axis points in on the screen (directions[0]).
const int kDirections = 16;
vec2 directions[kDirections];
float support[kDirections];

void startOutline(float angle)
{
    for (int j = 0; j < kDirections; ++j) {
        float a = angle + 6.28318531 * float(j) / float(kDirections);
        directions[j] = vec2(cos(a), sin(a));
        support[j] = -1e30;
    }
}
#endif

void addPoint(vec3 p, float zNear, inout vec4 slopes)
{
    if (p.z > -zNear) return;
    vec2 s = p.xy / -p.z;
    slopes = vec4(min(slopes.xy, s), max(slopes.zw, s));
#ifdef LIGHT_CONE
    for (int j = 0; j < kDirections; ++j) support[j] = max(support[j], dot(directions[j], s));
#endif
}

// Where the edge from p to q crosses the near plane, if it does.
void addCrossing(vec3 p, vec3 q, float zNear, inout vec4 slopes)
{
    float dp = p.z + zNear;
    float dq = q.z + zNear;
    if ((dp < 0.0) == (dq < 0.0)) return;
    vec3 x = mix(p, q, dp / (dp - dq));
    x.z = -zNear;
    addPoint(x, zNear, slopes);
}

#ifdef LIGHT_CONE

// A sphere holding everything a cone light reaches: the cone of cosine
// cosCone around axis from position, cut off at range. It passes through
// the apex and the rim of the cap: centred range / (2 cosCone) along the
// axis with that radius, which holds every point within the cone's angle
// and the range. For cones wider than 60 degrees that sphere is larger than
// the range's around the apex, which is taken instead.
void coneSphere(vec3 position, vec3 axis, float cosCone, float range, out vec3 center, out float radius)
{
    float al = length(axis);
    center = position;
    radius = range;
    if (al < 1e-6 || cosCone <= 0.5) return;
    radius = range / (2.0 * cosCone);
    center = position + axis / al * radius;
}

// Slopes of a cone light's reach, clipped at the near plane: the apex and
// the spherical cap at range within the cone's angle (below 90 degrees).
// That solid lies within a convex polyhedron of revolution: a pyramid from
// the apex over a polygon around the cap's rim, and on it polygons around
// the rings where the tangents to the cap's arc at the rim, half-way and the
// pole meet (kCapSteps of them, the last in the plane touching the pole).
// Every polygon is regular with kSides sides drawn around its circle
// (1 / cos(pi / kSides) wider: 0.5 percent), and the arc's tangents leave the
// ball by 1 / cos(angle / (2 kCapSteps)) at most (3.5 percent at 60 degrees).
// The clipped polyhedron's extremes are among its vertices in front of the
// near plane and the points where its edges cross it.
const int kSides = 32;
const int kCapSteps = 2;

vec4 coneSlopes(vec3 apex, vec3 axis, float cosCone, float range, float zNear)
{
    vec3 a = normalize(axis);
    vec3 u = normalize(abs(a.x) < 0.9 ? cross(a, vec3(1.0, 0.0, 0.0)) : cross(a, vec3(0.0, 1.0, 0.0)));
    vec3 v = cross(a, u);
    float cone = acos(clamp(cosCone, 0.0, 1.0));
    float grow = 1.0 / cos(3.14159265 / float(kSides));
    // Ring 0 is the rim; ring k the meeting of the tangents at k - 1 and k
    // steps from the rim toward the pole.
    float step = cone / float(kCapSteps);
    float reach = range / cos(0.5 * step);
    vec3 centers[kCapSteps + 1];
    float radii[kCapSteps + 1];
    centers[0] = apex + a * (range * cosCone);
    radii[0] = range * sin(cone) * grow;
    for (int k = 1; k <= kCapSteps; ++k) {
        float angle = cone - (float(k) - 0.5) * step;
        centers[k] = apex + a * (reach * cos(angle));
        radii[k] = reach * sin(angle) * grow;
    }

    // The outline's first direction: from the apex toward the cap's centre
    // on the screen where both are in front of the camera (any direction
    // would bound the cone; this one fits a wedge best).
    float angle = 0.0;
    vec3 capCentre = apex + a * range;
    if (apex.z < -zNear && capCentre.z < -zNear) {
        vec2 toCap = capCentre.xy / -capCentre.z - apex.xy / -apex.z;
        if (dot(toCap, toCap) > 1e-12) angle = atan(toCap.y, toCap.x);
    }
    startOutline(angle);
    vec4 slopes = kNoSlopes;
    addPoint(apex, zNear, slopes);
    vec3 previous[kCapSteps + 1];
    for (int k = 0; k <= kCapSteps; ++k) previous[k] = centers[k] + u * radii[k];
    for (int i = 1; i <= kSides; ++i) {
        float angle = 6.28318531 * float(i) / float(kSides);
        vec3 around = u * cos(angle) + v * sin(angle);
        vec3 below = apex;
        for (int k = 0; k <= kCapSteps; ++k) {
            vec3 corner = centers[k] + around * radii[k];
            addPoint(corner, zNear, slopes);
            addCrossing(below, corner, zNear, slopes);
            addCrossing(previous[k], corner, zNear, slopes);
            previous[k] = corner;
            below = corner;
        }
    }
    return slopes;
}

const int kMaxCorners = kDirections + 4;

// Cuts the convex polygon p (n corners) to where dot(x, normal) <= limit;
// returns the new corner count (one more at most).
int cutPolygon(inout vec2 p[kMaxCorners], int n, vec2 normal, float limit)
{
    vec2 q[kMaxCorners];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        vec2 a = p[i];
        vec2 b = p[(i + 1) % n];
        float da = dot(a, normal) - limit;
        float db = dot(b, normal) - limit;
        if (da <= 0.0 && m < kMaxCorners) q[m++] = a;
        if ((da <= 0.0) != (db <= 0.0) && m < kMaxCorners) q[m++] = mix(a, b, da / (da - db));
    }
    p = q;
    return m;
}

// The gathered outline, each side pushed out by margin (slope units), mapped
// to the screen by scale and shift and cut to the rectangle lo .. hi; drawn
// as one triangle strip. Every side lies on a line that touches the gathered
// points' hull, so consecutive sides meet in the polygon's corners.
void emitOutline(float margin, vec2 scale, vec2 shift, vec2 lo, vec2 hi)
{
    vec2 p[kMaxCorners];
    float d = sin(6.28318531 / float(kDirections));
    for (int j = 0; j < kDirections; ++j) {
        int k = (j + 1) % kDirections;
        vec2 n0 = directions[j];
        vec2 n1 = directions[k];
        float e0 = support[j] + margin;
        float e1 = support[k] + margin;
        vec2 corner = vec2(e0 * n1.y - e1 * n0.y, n0.x * e1 - n1.x * e0) / d;
        p[j] = corner * scale + shift;
    }
    int n = kDirections;
    n = cutPolygon(p, n, vec2(-1.0, 0.0), -lo.x);
    n = cutPolygon(p, n, vec2(1.0, 0.0), hi.x);
    n = cutPolygon(p, n, vec2(0.0, -1.0), -lo.y);
    n = cutPolygon(p, n, vec2(0.0, 1.0), hi.y);
    if (n < 3) return;
    // Corners 0, 1, n - 1, 2, n - 2, ...: a strip of the polygon's triangles.
    int front = 1;
    int back = n - 1;
    for (int i = 0; i < n; ++i) emitCorner(p[i == 0 ? 0 : ((i & 1) == 1 ? front++ : back--)]);
    EndPrimitive();
}

#endif

void main()
{
    // A black light adds nothing; spend no fragments on it.
    if (max(vColor[0].r, max(vColor[0].g, vColor[0].b)) <= 0.0) return;
    float zNear = nearDistance();
#ifdef LIGHT_CONE
    vec3 center;
    float radius;
    coneSphere(vPosition[0], vExtra[0], vParams[0].x, vParams[0].z, center, radius);
#else
    vec3 center;
    float radius;
    lightSphere(center, radius);
#endif
    if (radius <= 0.0) return;
    // Pushed a little farther than the bound's far point, past the rounding
    // of a 24-bit depth buffer near the far plane.
    lightDepth = planeDepth(ProjectionMatrix, (center.z - radius * 1.01) * 1.001);
    vec4 slopes = sphereSlopes(center, radius, zNear);
#ifdef LIGHT_CONE
    // The cone's own bound, where it is one: the smaller of the two extents.
    bool outline = vParams[0].x > 0.0 && length(vExtra[0]) >= 1e-6;
    if (outline) {
        vec4 cone = coneSlopes(vPosition[0], vExtra[0], vParams[0].x, vParams[0].z, zNear);
        slopes = vec4(max(slopes.xy, cone.xy), min(slopes.zw, cone.zw));
    }
#endif
    if (any(greaterThan(slopes.xy, slopes.zw))) return;
    // Screen position of a slope (a perspective projection: w = -z).
    vec2 scale = vec2(ProjectionMatrix[0][0], ProjectionMatrix[1][1]);
    vec2 shift = -vec2(ProjectionMatrix[2][0], ProjectionMatrix[2][1]);
    // One pixel more on every side, so rounding in these sums never leaves
    // out a pixel the light reaches.
    vec2 lo = max(slopes.xy * scale + shift - 2.0 * viewport, vec2(-1.0));
    vec2 hi = min(slopes.zw * scale + shift + 2.0 * viewport, vec2(1.0));
    if (any(greaterThanEqual(lo, hi))) return;
#ifdef LIGHT_CONE
    // The outline within that rectangle; its sides pushed out as far.
    if (outline) {
        emitOutline(2.0 * max(viewport.x / scale.x, viewport.y / scale.y), scale, shift, lo, hi);
        return;
    }
#endif
    emitRectangle(lo, hi);
}

#else

void main()
{
    // A black light adds nothing; spend no fragments on it.
    if (max(vColor[0].r, max(vColor[0].g, vColor[0].b)) <= 0.0) return;
    emitRectangle(vec2(-1.0), vec2(1.0));
}

#endif
