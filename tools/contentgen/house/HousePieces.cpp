/*
 * Builds each movable piece of the house as a mesh in metres, with its pivot at the origin, from
 * chamfered boxes, lathes, rods, sweeps and extrusions. Most parts go through `add`, which dresses
 * them in one region of the furniture atlas before appending them. The exceptions are the books,
 * the rug, the canvas and the mirror glass, which get planar coordinates over the whole part and
 * are placed as single pictures. `chamferBox` is the basic brick and finishes each box with
 * box-projected coordinates and tangents before any dressing. The lamp shades, bulbs and flames
 * get their normals turned inward or toward a light after they are built, so a light placed inside
 * shows through them.
 */
#include "HousePieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Dice.h"
#include "FurnitureAtlas.h"
#include "Primitives.h"

namespace qmgen {

using ember::Mat4;
using ember::Vec2;
using ember::Vec3;
using ember::Vec4;

namespace {

// Single-precision π, used for arcs, half-turn rotations and the curtain folds.
constexpr float kPi = 3.14159265f;
using Atlas = FurnitureAtlas;

// Appends a part of a piece in its material (a region of the furniture
// atlas), at `scale` metres of its texture coordinates per region.
void add(MeshSurface& s, MeshSurface part, Atlas::Region r, float scale = 1.0f) {
    // `part` is taken by value, so the caller's surface is not touched by the dressing. `scale`
    // sets how many metres of texture coordinates fill one repeat of the region: the shades use
    // 0.5 and the rail and mirror ring use 4.
    Atlas::dress(part, r, scale);
    s.append(part);
}

// Reads coordinate 0, 1 or 2 of a vector, so one formula can work on any axis. Any index other
// than 0 or 1 reads z.
float axis(const Vec3& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// Builds a vector by putting each value at its axis index. For example, `fromAxes(2, 1, 0, 3, 1,
// 5)` gives (3, 5, 1). `chamferBox` uses this to write one face loop for all three axes.
Vec3 fromAxes(int a, float va, int b, float vb, int c, float vc) {
    float p[3];
    p[a] = va, p[b] = vb, p[c] = vc;
    return Vec3(p[0], p[1], p[2]);
}

// Texture coordinates from two axes of the positions, 0 to 1 from lo to hi
// (a picture laid once over a part).
void planarUVs(MeshSurface& s, const Vec3& lo, const Vec3& hi, int a, int b) {
    // Maps each vertex linearly so that `lo` gives 0 and `hi` gives 1 on the two chosen axes. For
    // the rug, lo x = -1.5 and hi x = 1.5, so a vertex at x = 0 gets u = 0.5. Vertices outside the
    // range get values outside 0 to 1.
    for (MeshVertex& v : s.vertices)
        v.uv = Vec2((axis(v.position, a) - axis(lo, a)) / (axis(hi, a) - axis(lo, a)),
                    (axis(v.position, b) - axis(lo, b)) / (axis(hi, b) - axis(lo, b)));
}

// A book between lo and hi with its spine facing +z: one of the atlas's
// spines over it, running up a standing book or along a lying one.
void addBook(MeshSurface& s, const Vec3& lo, const Vec3& hi, int spine, bool lying) {
    // A plain box without a chamfer. Its six faces share the one planar mapping, so the sides show
    // the spine picture too.
    MeshSurface b = HousePieces::chamferBox(lo, hi, 0.0f);
    // A lying book takes u from height and v from width, so its spine picture runs along x. A
    // standing book takes u across x and v up y.
    if (lying)
        planarUVs(b, lo, hi, 1, 0);
    else
        planarUVs(b, lo, hi, 0, 1);
    // The 0 to 1 coordinates are handed to the atlas together with the chosen spine index out of
    // `BookSpines`.
    FurnitureAtlas::place(b, FurnitureAtlas::Books, spine, 1, FurnitureAtlas::BookSpines);
    s.append(b);
}

// A convex planar polygon as a fan, wound counter-clockwise about the outward
// normal n (the corners may come in any order), flat-shaded with n.
void addConvex(MeshSurface& s, std::vector<Vec3> points, const Vec3& n) {
    // Fewer than three corners make no face and add nothing.
    if (points.size() < 3) return;
    Vec3 centre(0, 0, 0);
    for (const Vec3& p : points) centre = centre + p;
    centre = centre * (1.0f / float(points.size()));
    // The helper axis must not be parallel to n: it is world up unless n is nearly vertical, and
    // then it is x.
    const Vec3 helper = std::fabs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    // t1 and t2 span the polygon's plane, and t2 = n × t1 makes (t1, t2, n) right-handed.
    // Increasing angle therefore runs counter-clockwise seen from the side n points to.
    const Vec3 t1 = helper.cross(n).normalized();
    const Vec3 t2 = n.cross(t1);
    // Sorting by angle about the centroid orders the corners around the rim. This only works
    // because the polygon is convex, which keeps the centroid inside it.
    std::sort(points.begin(), points.end(), [&](const Vec3& a, const Vec3& b) {
        return std::atan2((a - centre).dot(t2), (a - centre).dot(t1)) <
               std::atan2((b - centre).dot(t2), (b - centre).dot(t1));
    });
    const uint32_t base = s.vertexCount();
    for (const Vec3& p : points) {
        MeshVertex v;
        v.position = p;
        v.normal = n;
        s.vertices.push_back(v);
    }
    // A fan from the first sorted corner, giving n − 2 triangles. A quad gives (0, 1, 2) and (0,
    // 2, 3).
    for (uint32_t k = 1; k + 1 < points.size(); ++k)
        s.indices.insert(s.indices.end(), {base, base + k, base + k + 1});
}

// A closed lathe (profile from the axis round and back to it) placed by m.
MeshSurface turned(const std::vector<Vec2>& profile, int segments, const Mat4& m = Mat4::identity()) {
    // The closed profile is revolved about y, then the whole surface is moved by m. With the
    // default identity it stays about the origin.
    MeshSurface s = Primitives::lathe(profile, segments, 0.5f, 40.0f);
    s.transform(m);
    return s;
}

// Turns a surface inside out: the faces seen from within (a firebox lining).
MeshSurface insideOut(MeshSurface s) {
    // Swapping the second and third index of every triangle reverses its winding, so it is seen
    // from the other side.
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) std::swap(s.indices[t + 1], s.indices[t + 2]);
    for (MeshVertex& v : s.vertices) {
        v.normal = v.normal * -1.0f;
        // The tangent's handedness sign is flipped along with the normal, so the tangent frame
        // stays consistent with the reversed faces.
        v.tangent.w = -v.tangent.w;
    }
    return s;
}

// Normals turned partly toward a point and partly up: a surface lit by a
// light there shows it everywhere, at about half its strength, so a flame
// keeps its colour instead of burning white.
void faceToward(MeshSurface& s, const Vec3& light) {
    // Each normal becomes normalize(direction to light + (0, 1.4, 0)). For a vertex level with the
    // light and 1 m in front of it, the direction is (0, 0, 1). The sum is (0, 1.4, 1), which
    // normalizes to about (0, 0.81, 0.58), so the light falls at cos ≈ 0.58.
    for (MeshVertex& v : s.vertices) {
        const Vec3 d = light - v.position;
        // A vertex at the light itself has no direction, so it keeps its normal.
        if (d.length() > 1e-5f) v.normal = (d.normalized() + Vec3(0.0f, 1.4f, 0.0f)).normalized();
    }
}

// A teardrop flame about its own vertical axis, base at the origin.
MeshSurface flameTongue(float height, float radius) {
    // The profile runs from the axis at the base out to its widest at one fifth of the height,
    // then narrows to a point on the axis at the top. This closes the lathe at both ends.
    const std::vector<Vec2> profile = {{0.0f, 0.0f},
                                       {radius, height * 0.2f},
                                       {radius * 0.75f, height * 0.5f},
                                       {radius * 0.25f, height * 0.82f},
                                       {0.0f, height}};
    return Primitives::lathe(profile, 6, 0.25f, 60.0f);
}

}  // namespace

// The box is built about the origin from the half-extents h, then moved to the centre of lo and
// hi. With chamfer 0 it is six quads. Otherwise it has six inset faces, twelve bevel strips and
// eight corner triangles.
MeshSurface HousePieces::chamferBox(const Vec3& lo, const Vec3& hi, float chamfer, bool soft) {
    const Vec3 centre = (lo + hi) * 0.5f;
    const Vec3 h = (hi - lo) * 0.5f;
    // The chamfer is capped at 95 % of the smallest half-extent, so every face keeps some area.
    // For example, a 4 cm wide arm with a 4.5 cm chamfer gets c = 0.95 × 0.02 = 0.019.
    const float c = std::clamp(chamfer, 0.0f, std::min({h.x, h.y, h.z}) * 0.95f);
    MeshSurface s;
    // Faces: each axis, each side, inset by the chamfer on the other two axes.
    for (int a = 0; a < 3; ++a)
        for (float sa : {-1.0f, 1.0f}) {
            // b and d are the other two axes, taken cyclically. For a = 2 they are 0 and 1.
            const int b = (a + 1) % 3, d = (a + 2) % 3;
            std::vector<Vec3> pts;
            for (float sb : {-1.0f, 1.0f})
                for (float sd : {-1.0f, 1.0f})
                    pts.push_back(
                        fromAxes(a, sa * axis(h, a), b, sb * (axis(h, b) - c), d, sd * (axis(h, d) - c)));
            // The face's normal is the axis direction with the side's sign. `addConvex` sorts the
            // corners, so the order they are pushed in does not matter.
            addConvex(s, pts, fromAxes(a, sa, b, 0.0f, d, 0.0f));
        }
    // With c = 0 the six faces meet at the edges, so no bevels or corners are needed.
    if (c > 0.0f) {
        // Edges: between the faces of axes a and b, running along the third.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                // The three axes sum to 3, so this is the axis the edge runs along.
                const int d = 3 - a - b;
                for (float sa : {-1.0f, 1.0f})
                    for (float sb : {-1.0f, 1.0f}) {
                        std::vector<Vec3> pts;
                        for (float sd : {-1.0f, 1.0f}) {
                            // Each bevel strip joins the edge of face a, inset by c on b, to the
                            // edge of face b, inset by c on a, at both ends along d. Its normal
                            // bisects the two faces.
                            pts.push_back(fromAxes(a, sa * axis(h, a), b, sb * (axis(h, b) - c), d,
                                                   sd * (axis(h, d) - c)));
                            pts.push_back(fromAxes(a, sa * (axis(h, a) - c), b, sb * axis(h, b), d,
                                                   sd * (axis(h, d) - c)));
                        }
                        addConvex(s, pts, fromAxes(a, sa, b, sb, d, 0.0f).normalized());
                    }
            }
        // Corners.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                for (float sz : {-1.0f, 1.0f}) {
                    // Each corner triangle joins the three face corners that meet there, one inset
                    // point from each face.
                    std::vector<Vec3> pts = {Vec3(sx * h.x, sy * (h.y - c), sz * (h.z - c)),
                                             Vec3(sx * (h.x - c), sy * h.y, sz * (h.z - c)),
                                             Vec3(sx * (h.x - c), sy * (h.y - c), sz * h.z)};
                    addConvex(s, pts, Vec3(sx, sy, sz).normalized());
                }
    }
    // Soft boxes, the upholstery, get their normals smoothed across edges below the 50° threshold,
    // so the bevels shade round.
    if (soft) s.smoothNormals(50.0f);
    s.transform(Mat4::translation(centre.x, centre.y, centre.z));
    // Box UVs and tangents are set here. `add` may later replace the coordinates with an atlas
    // region.
    finish(s);
    return s;
}

MeshSurface HousePieces::rod(const Vec3& a, const Vec3& b, float radius, int segments) {
    // A circle of the given radius swept along the straight path from a to b.
    return Primitives::sweep(Primitives::circle(radius, segments), {a, b}, false, 0.5f);
}

void HousePieces::finish(MeshSurface& s, float uvScale) {
    s.boxUVs(uvScale);
    s.computeTangents();
}

// For each vertex, the radial direction is taken from the surface's own y axis. Any normal with an
// outward radial part is mirrored across the plane at right angles to that direction: n − 2(n·r)r.
// For example, normal (1, 0, 0) at (0.2, 1.4, 0) becomes (−1, 0, 0). Because the axis is that of
// the current coordinates, calling this before or after a transform changes which axis the normals
// turn toward.
void HousePieces::glowFromInside(MeshSurface& s) {
    for (MeshVertex& v : s.vertices) {
        Vec3 radial(v.position.x, 0.0f, v.position.z);
        const float r = radial.length();
        // Vertices on the axis have no radial direction and keep their normals.
        if (r < 1e-5f) continue;
        radial = radial * (1.0f / r);
        const float out = v.normal.dot(radial);
        if (out > 0.0f) v.normal = (v.normal - radial * (2.0f * out)).normalized();
    }
}

MeshSurface HousePieces::chair() {
    MeshSurface s;
    // The seat board is 0.43 to 0.47 m high. The back legs, at −0.2 to −0.16 in z, rise to 0.98
    // and double as the uprights of the back.
    add(s, chamferBox({-0.22f, 0.43f, -0.2f}, {0.22f, 0.47f, 0.22f}, 0.0f), Atlas::OxbloodVelvet);
    for (float x : {-1.0f, 1.0f}) {
        add(s, chamferBox({x * 0.19f - 0.02f, 0.0f, 0.15f}, {x * 0.19f + 0.02f, 0.43f, 0.19f}, 0.0f),
            Atlas::Walnut);
        add(s, chamferBox({x * 0.19f - 0.02f, 0.0f, -0.2f}, {x * 0.19f + 0.02f, 0.98f, -0.16f}, 0.0f),
            Atlas::Walnut);
    }
    // A front stretcher between the front legs, 15 cm off the floor.
    add(s, chamferBox({-0.17f, 0.15f, 0.16f}, {0.17f, 0.18f, 0.18f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({-0.22f, 0.84f, -0.21f}, {0.22f, 0.95f, -0.155f}, 0.0f), Atlas::Walnut);
    // Two splats from the seat up to the top rail at 0.84.
    for (float x : {-0.07f, 0.07f})
        add(s, chamferBox({x - 0.03f, 0.47f, -0.19f}, {x + 0.03f, 0.84f, -0.175f}, 0.0f), Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::diningTable() {
    MeshSurface s;
    // The top is 1.8 by 0.9 m, with a 1.5 cm bevel. Under it sits an apron 10 cm deep, whose
    // height of 0.62 sets the legs' height.
    add(s, chamferBox({-0.9f, 0.72f, -0.45f}, {0.9f, 0.77f, 0.45f}, 0.015f), Atlas::Walnut);
    add(s, chamferBox({-0.8f, 0.62f, -0.36f}, {0.8f, 0.72f, 0.36f}, 0.0f), Atlas::Walnut);
    for (float x : {-0.78f, 0.78f})
        for (float z : {-0.33f, 0.33f})
            add(s, chamferBox({x - 0.035f, 0.0f, z - 0.035f}, {x + 0.035f, 0.62f, z + 0.035f}, 0.0f),
                Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::armchair() {
    MeshSurface s;
    // Every upholstered block is a soft box, with a chamfer of 4.5 to 7 cm, so its edges shade
    // round.
    add(s, chamferBox({-0.42f, 0.04f, -0.4f}, {0.42f, 0.38f, 0.42f}, 0.045f, true), Atlas::OxbloodVelvet);
    add(s, chamferBox({-0.3f, 0.36f, -0.26f}, {0.3f, 0.5f, 0.43f}, 0.05f, true), Atlas::OxbloodVelvet);
    add(s, chamferBox({-0.42f, 0.36f, -0.42f}, {0.42f, 1.0f, -0.2f}, 0.07f, true), Atlas::OxbloodVelvet);
    for (float x : {-1.0f, 1.0f}) {
        // Taking min and max keeps lo below hi on both sides. For x = −1 the arm runs from −0.44
        // to −0.3.
        const float a = x * 0.3f, b = x * 0.44f;
        add(s, chamferBox({std::min(a, b), 0.36f, -0.36f}, {std::max(a, b), 0.68f, 0.44f}, 0.055f, true),
            Atlas::OxbloodVelvet);
    }
    add(s, chamferBox({-0.38f, 0.0f, -0.36f}, {0.38f, 0.04f, 0.38f}, 0.0f), Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::sofa() {
    MeshSurface s;
    add(s, chamferBox({-1.0f, 0.04f, -0.42f}, {1.0f, 0.38f, 0.44f}, 0.045f, true), Atlas::TealVelvet);
    add(s, chamferBox({-1.0f, 0.36f, -0.44f}, {1.0f, 0.95f, -0.2f}, 0.08f, true), Atlas::TealVelvet);
    for (int k = 0; k < 3; ++k) {
        // Three seat cushions 0.565 m wide at a step of 0.575 leave 1 cm gaps. The last one starts
        // at 0.29 and ends at 0.855, just inside the arm at 0.86.
        const float x0 = -0.86f + k * 0.575f;
        add(s, chamferBox({x0, 0.36f, -0.24f}, {x0 + 0.565f, 0.52f, 0.45f}, 0.055f, true), Atlas::TealVelvet);
    }
    for (float x : {-1.0f, 1.0f}) {
        const float a = x * 0.86f, b = x * 1.02f;
        add(s, chamferBox({std::min(a, b), 0.36f, -0.4f}, {std::max(a, b), 0.7f, 0.45f}, 0.06f, true),
            Atlas::TealVelvet);
    }
    add(s, chamferBox({-0.95f, 0.0f, -0.38f}, {0.95f, 0.04f, 0.4f}, 0.0f), Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::coffeeTable() {
    MeshSurface s;
    add(s, chamferBox({-0.55f, 0.4f, -0.3f}, {0.55f, 0.445f, 0.3f}, 0.014f), Atlas::Walnut);
    add(s, chamferBox({-0.48f, 0.1f, -0.24f}, {0.48f, 0.12f, 0.24f}, 0.0f), Atlas::Walnut);
    for (float x : {-0.48f, 0.48f})
        for (float z : {-0.24f, 0.24f})
            add(s, chamferBox({x - 0.022f, 0.0f, z - 0.022f}, {x + 0.022f, 0.4f, z + 0.022f}, 0.0f),
                Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::rug() {
    MeshSurface s;
    // The rug stands 2 mm off the floor, so it does not share the floor's plane.
    MeshSurface rug = chamferBox({-1.5f, 0.002f, -1.1f}, {1.5f, 0.016f, 1.1f}, 0.008f);
    // The whole weave once over the top; the edges take the border's colour.
    planarUVs(rug, Vec3(-1.5f, 0.0f, -1.1f), Vec3(1.5f, 0.0f, 1.1f), 0, 2);
    Atlas::place(rug, Atlas::Rug);
    s.append(rug);
    return s;
}

MeshSurface HousePieces::floorLamp() {
    MeshSurface s;
    // The profile returns to the axis at both ends, so the base is a closed turned foot.
    add(s, turned({{0.0f, 0.0f}, {0.17f, 0.0f}, {0.13f, 0.035f}, {0.02f, 0.07f}, {0.0f, 0.07f}}, 8),
        Atlas::Brass);
    add(s, rod({0, 0.06f, 0}, {0, 1.42f, 0}, 0.012f, 5), Atlas::Brass);
    // The bulb and the shade, lit from the bulb inside (the lamp's light sits at 1.46 m).
    MeshSurface bulb = turned({{0.0f, 1.4f}, {0.04f, 1.44f}, {0.03f, 1.5f}, {0.0f, 1.51f}}, 5);
    glowFromInside(bulb);
    add(s, bulb, Atlas::Ember);
    // The shade is a thin ring profile, 1 cm thick, that closes on its first point. It is turned
    // about the stem's axis, so `glowFromInside` turns its normals toward the stem.
    MeshSurface shade = Primitives::lathe(
        {{0.235f, 1.3f}, {0.245f, 1.3f}, {0.15f, 1.62f}, {0.14f, 1.62f}, {0.235f, 1.3f}}, 10, 0.5f, 40.0f);
    glowFromInside(shade);
    add(s, shade, Atlas::Linen, 0.5f);
    return s;
}

MeshSurface HousePieces::deskLamp() {
    MeshSurface s;
    add(s, turned({{0.0f, 0.0f}, {0.09f, 0.0f}, {0.06f, 0.03f}, {0.0f, 0.04f}}, 7), Atlas::Brass);
    add(s, rod({0, 0.03f, 0}, {0, 0.44f, 0}, 0.009f, 4), Atlas::Brass);
    // A short arm from the top of the stem out to where the shade hangs.
    add(s, rod({0, 0.44f, 0}, {0, 0.47f, 0.08f}, 0.008f, 4), Atlas::Brass);
    // A shade opening downward about its own axis at (0, 0.42, 0.12); the light sits at 0.4 m.
    MeshSurface shade =
        Primitives::lathe({{0.13f, -0.12f}, {0.14f, -0.12f}, {0.05f, 0.05f}, {0.0f, 0.06f}}, 9, 0.5f, 40.0f);
    // The normals are turned before the shade is moved, so they face the shade's own axis and not
    // the desk lamp's stem.
    glowFromInside(shade);
    shade.transform(Mat4::translation(0.0f, 0.42f, 0.12f));
    add(s, shade, Atlas::Linen, 0.5f);
    MeshSurface bulb = Primitives::lathe({{0.0f, -0.05f}, {0.028f, -0.02f}, {0.0f, 0.02f}}, 5, 0.25f);
    glowFromInside(bulb);
    bulb.transform(Mat4::translation(0.0f, 0.42f, 0.12f));
    add(s, bulb, Atlas::Ember);
    return s;
}

MeshSurface HousePieces::fireplace() {
    MeshSurface s;
    for (float x : {-1.0f, 1.0f}) {
        // a and b are the inner and outer edges of a jamb, and a2 and b2 are the wider edges of
        // its foot block and capital block, for either side.
        const float a = x * 0.5f, b = x * 0.72f, a2 = x * 0.47f, b2 = x * 0.76f;
        add(s, chamferBox({std::min(a, b), 0.0f, 0.0f}, {std::max(a, b), 0.96f, 0.14f}, 0.012f),
            Atlas::Marble);
        add(s, chamferBox({std::min(a2, b2), 0.0f, 0.0f}, {std::max(a2, b2), 0.14f, 0.17f}, 0.0f),
            Atlas::Marble);
        add(s, chamferBox({std::min(a2, b2), 0.94f, 0.0f}, {std::max(a2, b2), 1.0f, 0.16f}, 0.0f),
            Atlas::Marble);
    }
    // The frieze over the opening, then the shelf in two steps, the upper 0.27 m deep.
    add(s, chamferBox({-0.5f, 0.96f, 0.0f}, {0.5f, 1.1f, 0.12f}, 0.0f), Atlas::Marble);
    add(s, chamferBox({-0.82f, 1.08f, 0.0f}, {0.82f, 1.12f, 0.19f}, 0.0f), Atlas::Marble);
    add(s, chamferBox({-0.9f, 1.12f, 0.0f}, {0.9f, 1.18f, 0.27f}, 0.014f), Atlas::Marble);
    // The firebox lining, seen from within, and the hearth stone in front of it.
    add(s, insideOut(chamferBox({-0.48f, 0.0f, -0.43f}, {0.48f, 0.93f, 0.02f}, 0.0f)), Atlas::Soot);
    // The hearth stone reaches back under the firebox, to −0.44, and out 0.55 m into the room.
    add(s, chamferBox({-0.86f, 0.0f, -0.44f}, {0.86f, 0.05f, 0.55f}, 0.0f), Atlas::Marble);
    return s;
}

MeshSurface HousePieces::logs() {
    MeshSurface s;
    // Three logs laid crosswise, each a slightly tilted rod.
    add(s, rod({-0.28f, 0.07f, 0.07f}, {0.27f, 0.07f, -0.04f}, 0.055f, 5), Atlas::Bark);
    add(s, rod({-0.26f, 0.07f, -0.1f}, {0.28f, 0.08f, 0.02f}, 0.05f, 5), Atlas::Bark);
    add(s, rod({-0.2f, 0.17f, -0.06f}, {0.22f, 0.16f, 0.06f}, 0.045f, 5), Atlas::Bark);
    // Two andirons: a bar along z and an upright at the front.
    for (float x : {-0.2f, 0.2f}) {
        add(s, chamferBox({x - 0.015f, 0.0f, -0.16f}, {x + 0.015f, 0.03f, 0.14f}, 0.0f), Atlas::Iron);
        add(s, chamferBox({x - 0.018f, 0.0f, 0.12f}, {x + 0.018f, 0.16f, 0.15f}, 0.0f), Atlas::Iron);
    }
    return s;
}

MeshSurface HousePieces::flames() {
    MeshSurface s;
    struct Tongue {
        float x, z, height, radius, lean;
    };
    const Tongue tongues[] = {{-0.1f, 0.0f, 0.36f, 0.075f, -0.12f},
                              {0.04f, -0.03f, 0.48f, 0.09f, 0.05f},
                              {0.15f, 0.02f, 0.3f, 0.065f, 0.18f}};
    for (const Tongue& t : tongues) {
        MeshSurface f = flameTongue(t.height, t.radius);
        // Each tongue is leaned about its base, then lifted 6 cm onto the logs and moved to its
        // place.
        f.transform(Mat4::translation(t.x, 0.06f, t.z) * Mat4::rotationZ(t.lean));
        add(s, f, Atlas::Ember);
    }
    // They face the hearth's light, which burns in front of them.
    faceToward(s, Vec3(0.0f, HousePieces::HearthLightY, HousePieces::HearthLightZ));
    return s;
}

MeshSurface HousePieces::stairPair() {
    MeshSurface s;
    // r is the rise and g the going of one step. Each step has a riser board and a tread. The
    // tread overhangs the riser below by 3 cm as a nosing, and both boards are 1 cm wider on each
    // side.
    const float r = 0.1625f, g = 0.26f;
    for (int i = 0; i < 2; ++i) {
        // The first riser spans y 0 to 0.1325 and z −0.02 to 0. The second spans y 0.1625 to 0.295
        // and sits one going back.
        add(s, chamferBox({-0.55f, i * r, -i * g - 0.02f}, {0.55f, (i + 1) * r - 0.03f, -i * g}, 0.0f),
            Atlas::Oak);
        // The first tread spans y 0.1275 to 0.1625 and z −0.26 to 0.03. It overlaps the riser top
        // by 5 mm.
        add(s,
            chamferBox({-0.56f, (i + 1) * r - 0.035f, -(i + 1) * g}, {0.56f, (i + 1) * r, -i * g + 0.03f},
                       0.0f),
            Atlas::Oak);
    }
    return s;
}

MeshSurface HousePieces::banister() {
    MeshSurface s;
    // The slope is 0.625: 16 steps climb 2.6 m over a run of 4.16 m.
    const float r = 0.1625f, g = 0.26f, slope = r / g;
    const int steps = 16;
    const float run = steps * g;
    // Newel posts at the foot and at the landing.
    add(s, chamferBox({-0.05f, 0.0f, 0.02f}, {0.05f, 1.1f, 0.12f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({-0.06f, 1.1f, 0.01f}, {0.06f, 1.15f, 0.13f}, 0.0f), Atlas::Walnut);
    // The landing newel is centred on no step. It stands just past the run, from 2.3 m up to 3.7
    // m.
    add(s, chamferBox({-0.05f, steps * r - 0.3f, -run - 0.1f}, {0.05f, steps * r + 1.1f, -run}, 0.0f),
        Atlas::Walnut);
    // The handrail, 0.9 m over the line of the nosings.
    const std::vector<Vec3> path = {{0.0f, 0.9f - slope * 0.07f, 0.07f},
                                    {0.0f, 0.9f + slope * (run + 0.05f), -run - 0.05f}};
    add(s, Primitives::sweep(Primitives::roundedRectangle(0.03f, 0.025f, 0.012f, 1), path, false, 0.5f),
        Atlas::Walnut, 4.0f);
    // One square baluster per step, from the tread to the rail.
    for (int i = 0; i < steps; ++i) {
        const float z = -(i + 0.5f) * g;
        // The baluster at step i stands mid-tread on that tread's top and stops 2 cm under the
        // rail. For i = 0 that is z = −0.13, from 0.1625 to 0.961.
        const float bottom = (i + 1) * r, top = 0.9f + slope * (-z) - 0.02f;
        add(s, chamferBox({-0.014f, bottom, z - 0.014f}, {0.014f, top, z + 0.014f}, 0.0f), Atlas::Walnut);
    }
    return s;
}

MeshSurface HousePieces::balustrade() {
    MeshSurface s;
    const float length = 2.0f;
    add(s, chamferBox({0.0f, 0.0f, -0.045f}, {0.09f, 1.08f, 0.045f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({length - 0.09f, 0.0f, -0.045f}, {length, 1.08f, 0.045f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({0.05f, 0.92f, -0.035f}, {length - 0.05f, 0.98f, 0.035f}, 0.012f), Atlas::Walnut);
    add(s, chamferBox({0.05f, 0.04f, -0.025f}, {length - 0.05f, 0.08f, 0.025f}, 0.0f), Atlas::Walnut);
    const int count = 10;
    for (int k = 1; k <= count; ++k) {
        // The ten balusters are spaced evenly in the 1.82 m between the posts, in 11 equal gaps.
        // The first is at 0.2555 and the last at 1.7445.
        const float x = 0.09f + (length - 0.18f) * k / float(count + 1);
        add(s, chamferBox({x - 0.014f, 0.08f, -0.014f}, {x + 0.014f, 0.92f, 0.014f}, 0.0f), Atlas::Walnut);
    }
    return s;
}

MeshSurface HousePieces::column() {
    MeshSurface s;
    add(s, chamferBox({-0.16f, 0.0f, -0.16f}, {0.16f, 0.12f, 0.16f}, 0.012f), Atlas::Walnut);
    // A turned shaft with a base and a necked head. Its profile starts and ends on the axis, so it
    // is closed. It sits between two square blocks.
    add(s,
        turned({{0.0f, 0.12f},
                {0.13f, 0.12f},
                {0.13f, 0.16f},
                {0.105f, 0.2f},
                {0.095f, 0.28f},
                {0.085f, 2.0f},
                {0.1f, 2.06f},
                {0.12f, 2.12f},
                {0.12f, 2.2f},
                {0.0f, 2.2f}},
               10),
        Atlas::Walnut);
    add(s, chamferBox({-0.17f, 2.2f, -0.17f}, {0.17f, 2.35f, 0.17f}, 0.012f), Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::door() {
    MeshSurface s;
    // The leaf starts 5 mm from the hinge and 5 mm off the floor, and is 4.4 cm thick.
    add(s, chamferBox({0.005f, 0.005f, -0.022f}, {0.905f, 2.1f, 0.022f}, 0.006f), Atlas::Oak);
    for (float side : {-1.0f, 1.0f}) {
        // Raised panels 8 mm proud of each face, the leaf face being at ±0.022, in two tiers per
        // side.
        const float a = side * 0.02f, b = side * 0.03f;
        add(s, chamferBox({0.13f, 0.16f, std::min(a, b)}, {0.78f, 0.92f, std::max(a, b)}, 0.0f), Atlas::Oak);
        add(s, chamferBox({0.13f, 1.08f, std::min(a, b)}, {0.78f, 1.96f, std::max(a, b)}, 0.0f), Atlas::Oak);
        // A handle block on each face near the free edge, standing from the leaf face out to 8.5
        // cm.
        const float k0 = side * 0.022f, k1 = side * 0.085f;
        add(s, chamferBox({0.785f, 0.985f, std::min(k0, k1)}, {0.815f, 1.015f, std::max(k0, k1)}, 0.0f),
            Atlas::Brass);
    }
    return s;
}

MeshSurface HousePieces::bookshelf() {
    MeshSurface s;
    // w is the half-width, d the depth and h the height of the carcass, which has its back on z =
    // 0.
    const float w = 0.6f, d = 0.35f, h = 2.2f;
    add(s, chamferBox({-w, 0.0f, 0.0f}, {-w + 0.025f, h, d}, 0.004f), Atlas::Walnut);
    add(s, chamferBox({w - 0.025f, 0.0f, 0.0f}, {w, h, d}, 0.004f), Atlas::Walnut);
    add(s, chamferBox({-w - 0.02f, h, 0.0f}, {w + 0.02f, h + 0.05f, d + 0.03f}, 0.012f), Atlas::Walnut);
    add(s, chamferBox({-w, 0.0f, 0.0f}, {w, 0.09f, d}, 0.006f), Atlas::Walnut);
    add(s, chamferBox({-w + 0.025f, 0.09f, 0.0f}, {w - 0.025f, h, 0.012f}, 0.0f), Atlas::Walnut);
    // The top face of each shelf board, shelf[0] being the plinth top. Boards 1 to 4 are 2.5 cm
    // thick and hang below these heights.
    const float shelf[5] = {0.09f, 0.52f, 0.95f, 1.38f, 1.8f};
    for (int k = 1; k < 5; ++k)
        add(s,
            chamferBox({-w + 0.025f, shelf[k] - 0.025f, 0.012f}, {w - 0.025f, shelf[k], d - 0.005f}, 0.004f),
            Atlas::Walnut);
    // Books: a row on each shelf, standing, leaning or stacked flat.
    Dice dice{0x51ab7u};
    // The spines' colours from dice of their own: the rows stand as they did.
    Dice spines{0x5b1e5u};
    auto spine = [&spines] {
        // Scales a draw to a spine index. The `min` keeps a draw of 1 inside the range.
        return std::min(int(spines.next() * FurnitureAtlas::BookSpines), FurnitureAtlas::BookSpines - 1);
    };
    for (int k = 0; k < 5; ++k) {
        const float base = shelf[k];
        // The clear height on shelf k, up to the underside of the next board or up to the top. For
        // k = 0 that is 0.52 − 0.025 − 0.09 = 0.405.
        const float room = (k < 4 ? shelf[k + 1] - 0.025f : h) - base;
        float x = -w + 0.03f + dice.range(0.0f, 0.06f);
        // Odd shelves stop their row 32 cm short of the side, to leave room for a flat stack.
        const float end = w - 0.03f - (k % 2 == 1 ? 0.32f : 0.05f);
        while (x < end - 0.03f) {
            const float thick = dice.range(0.028f, 0.06f);
            // Books are capped 2 cm under the clear height, so the top shelf's 0.4 m also holds.
            const float tall = std::min(room - 0.02f, dice.range(0.22f, 0.33f));
            const float deep = dice.range(0.19f, 0.25f);
            // The size is drawn before this test, so a book that does not fit still uses up its
            // draws.
            if (x + thick > end) break;
            addBook(s, {x, base, 0.03f}, {x + thick, base + tall, 0.03f + deep}, spine(), false);
            // In about one case in eight a gap of 2 to 5 cm is left. Otherwise the next book
            // stands 2 mm away.
            x += thick + (dice.next() < 0.12f ? dice.range(0.02f, 0.05f) : 0.002f);
        }
        if (k % 2 == 1) {
            // A stack lying flat beside the row.
            float y = base;
            for (int b = 0; b < 4; ++b) {
                const float t = dice.range(0.03f, 0.05f), wide = dice.range(0.2f, 0.25f);
                // Each book in the stack gets its own offset, so the stack is ragged. y climbs by
                // each book's thickness.
                const float x0 = end + 0.04f + dice.range(0.0f, 0.03f);
                addBook(s, {x0, y, 0.04f}, {x0 + wide, y + t, 0.04f + dice.range(0.16f, 0.22f)}, spine(),
                        true);
                y += t;
            }
        }
    }
    return s;
}

MeshSurface HousePieces::desk() {
    MeshSurface s;
    add(s, chamferBox({-0.72f, 0.74f, -0.36f}, {0.72f, 0.78f, 0.36f}, 0.012f), Atlas::Walnut);
    add(s, chamferBox({-0.56f, 0.78f, -0.24f}, {0.56f, 0.785f, 0.24f}, 0.0f), Atlas::Leather);
    // Two pedestals at x 0.28 to 0.68 on each side, each on a plinth 1 cm wider all round.
    for (float x : {-1.0f, 1.0f}) {
        const float a = x * 0.28f, b = x * 0.68f;
        add(s, chamferBox({std::min(a, b), 0.06f, -0.33f}, {std::max(a, b), 0.74f, 0.33f}, 0.008f),
            Atlas::Walnut);
        add(s,
            chamferBox({std::min(a, b) - 0.01f, 0.0f, -0.34f}, {std::max(a, b) + 0.01f, 0.06f, 0.34f},
                       0.006f),
            Atlas::Walnut);
        for (int k = 0; k < 3; ++k) {
            // Three drawer fronts per pedestal, 18 cm tall, at 0.1, 0.31 and 0.52 m.
            const float y0 = 0.1f + k * 0.21f;
            add(s,
                chamferBox({std::min(a, b) + 0.03f, y0, 0.33f}, {std::max(a, b) - 0.03f, y0 + 0.18f, 0.345f},
                           0.0f),
                Atlas::Walnut);
        }
    }
    // A modesty board between the pedestals at the back, under the top.
    add(s, chamferBox({-0.28f, 0.6f, -0.3f}, {0.28f, 0.74f, -0.28f}, 0.0f), Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::clockCase() {
    MeshSurface s;
    // The case is built upward in stacked blocks: plinth, base, waist, hood and cornice, each with
    // its back on z = 0.
    add(s, chamferBox({-0.27f, 0.0f, 0.0f}, {0.27f, 0.12f, 0.31f}, 0.01f), Atlas::Walnut);
    add(s, chamferBox({-0.24f, 0.12f, 0.0f}, {0.24f, 0.6f, 0.28f}, 0.01f), Atlas::Walnut);
    add(s, chamferBox({-0.26f, 0.6f, 0.0f}, {0.26f, 0.66f, 0.3f}, 0.01f), Atlas::Walnut);
    // The open waist the pendulum swings in.
    for (float x : {-1.0f, 1.0f}) {
        const float a = x * 0.16f, b = x * 0.21f;
        add(s, chamferBox({std::min(a, b), 0.66f, 0.0f}, {std::max(a, b), 1.5f, 0.25f}, 0.008f),
            Atlas::Walnut);
    }
    // A thin back board fills the waist behind the open front.
    add(s, chamferBox({-0.16f, 0.66f, 0.0f}, {0.16f, 1.5f, 0.015f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({-0.24f, 1.5f, 0.0f}, {0.24f, 1.56f, 0.29f}, 0.01f), Atlas::Walnut);
    add(s, chamferBox({-0.23f, 1.56f, 0.0f}, {0.23f, 2.04f, 0.28f}, 0.01f), Atlas::Walnut);
    add(s, chamferBox({-0.27f, 2.04f, 0.0f}, {0.27f, 2.1f, 0.31f}, 0.012f), Atlas::Walnut);
    // The dial, its hands and the finial.
    MeshSurface dial =
        turned({{0.0f, 0.0f}, {0.17f, 0.0f}, {0.175f, 0.012f}, {0.16f, 0.02f}, {0.0f, 0.02f}}, 12);
    // A quarter turn about x points the dial's turned axis along +z. It is centred at 1.8 m, just
    // in front of the hood.
    dial.transform(Mat4::translation(0.0f, 1.8f, 0.28f) * Mat4::rotationX(kPi * 0.5f));
    add(s, dial, Atlas::Linen);
    // This hand points straight up from the dial's centre.
    add(s, chamferBox({-0.006f, 1.8f, 0.3f}, {0.006f, 1.93f, 0.307f}, 0.0f), Atlas::Iron);
    MeshSurface hand = chamferBox({-0.005f, 0.0f, 0.3f}, {0.005f, 0.09f, 0.308f}, 0.0f);
    // The hand is built pointing up from the origin and turned 2 radians about z, then moved to
    // the dial's centre, so it pivots there.
    hand.transform(Mat4::translation(0.0f, 1.8f, 0.0f) * Mat4::rotationZ(-2.0f) *
                   Mat4::translation(0.0f, 0.0f, 0.0f));
    add(s, hand, Atlas::Iron);
    add(s, turned({{0.0f, 2.1f}, {0.05f, 2.1f}, {0.04f, 2.16f}, {0.015f, 2.2f}, {0.0f, 2.22f}}, 6),
        Atlas::Brass);
    return s;
}

MeshSurface HousePieces::pendulum() {
    MeshSurface s;
    // The rod hangs from the suspension point at the origin down to −0.72.
    add(s, chamferBox({-0.006f, -0.72f, -0.004f}, {0.006f, 0.0f, 0.004f}, 0.0f), Atlas::Brass);
    MeshSurface bob = turned({{0.0f, -0.012f}, {0.07f, -0.006f}, {0.07f, 0.006f}, {0.0f, 0.012f}}, 8);
    // The bob is a thin turned disk, turned a quarter about x so it faces +z, centred just below
    // the rod.
    bob.transform(Mat4::translation(0.0f, -0.74f, 0.0f) * Mat4::rotationX(kPi * 0.5f));
    add(s, bob, Atlas::Brass);
    return s;
}

MeshSurface HousePieces::pictureFrame() {
    MeshSurface s;
    // The frame hangs from the nail at the origin: its top is 3 cm below it and its bottom 78 cm
    // below it. m is the width of the frame's border.
    const float w = 0.3f, top = -0.03f, bottom = -0.78f, m = 0.07f;
    // The frame as one bevelled slab, the canvas set into it, a moon on the canvas.
    add(s, chamferBox({-w, bottom, 0.0f}, {w, top, 0.035f}, 0.014f), Atlas::Brass);
    MeshSurface canvas = chamferBox({-w + m, bottom + m, 0.03f}, {w - m, top - m, 0.04f}, 0.0f);
    // The painting is laid once over the canvas's face, from its lower left to its upper right.
    planarUVs(canvas, Vec3(-w + m, bottom + m, 0.0f), Vec3(w - m, top - m, 0.0f), 0, 1);
    Atlas::place(canvas, Atlas::Painting);
    s.append(canvas);
    MeshSurface moon = turned({{0.0f, 0.0f}, {0.05f, 0.0f}, {0.05f, 0.008f}, {0.0f, 0.01f}}, 6);
    // A flat disk 5 cm across, turned to face +z, on the canvas's upper right.
    moon.transform(Mat4::translation(0.08f, -0.3f, 0.038f) * Mat4::rotationX(kPi * 0.5f));
    add(s, moon, Atlas::Ember);
    return s;
}

MeshSurface HousePieces::mirror() {
    MeshSurface s;
    std::vector<Vec3> ring;
    std::vector<Vec2> plate;
    const int n = 12;
    for (int k = 0; k < n; ++k) {
        const float a = 2.0f * kPi * k / n;
        // Twelve points on an oval with half-axes 0.42 and 0.56 m, 4 cm in front of the back.
        ring.emplace_back(0.42f * std::cos(a), 0.56f * std::sin(a), 0.04f);
        plate.emplace_back(0.42f * std::cos(a), 0.56f * std::sin(a));
    }
    // A four-sided tube swept round the closed ring forms the frame.
    add(s, Primitives::sweep(Primitives::circle(0.04f, 4), ring, true, 0.5f), Atlas::Brass, 4.0f);
    // The glass is the same oval extruded 1.2 cm deep, then moved 2 cm forward, inside the ring.
    MeshSurface glass = Primitives::extrusion(plate, 0.012f, 0.003f, 1, 1.0f, 35.0f);
    glass.transform(Mat4::translation(0.0f, 0.0f, 0.02f));
    planarUVs(glass, Vec3(-0.42f, -0.56f, 0.0f), Vec3(0.42f, 0.56f, 0.0f), 0, 1);
    Atlas::place(glass, Atlas::Glass);
    s.append(glass);
    return s;
}

MeshSurface HousePieces::curtains() {
    MeshSurface s;
    add(s, rod({-0.86f, 0.0f, 0.1f}, {0.86f, 0.0f, 0.1f}, 0.016f, 4), Atlas::Brass);
    for (float x : {-0.9f, 0.9f})
        add(s, turned({{0.0f, -0.03f}, {0.035f, 0.0f}, {0.0f, 0.03f}}, 4, Mat4::translation(x, 0.0f, 0.1f)),
            Atlas::Brass);
    // Two panels gathered to the sides, in folds; a single sheet, seen from
    // the room only (its back hangs against the window).
    const int nx = 6, ny = 2;
    // The panels drop 3.25 m from just under the rod.
    const float drop = 3.25f;
    for (float side : {-1.0f, 1.0f}) {
        const float inner = 0.24f, outer = 0.84f;
        MeshSurface panel;
        for (int layer = 0; layer < 1; ++layer) {
            const uint32_t base = panel.vertexCount();
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i) {
                    // t runs across a panel and v down it, with 7 columns and 3 rows of vertices.
                    const float t = i / float(nx), v = j / float(ny);
                    // The panel widens a little toward the hem.
                    const float x = side * (inner - 0.05f * v + (outer - inner + 0.05f * v) * t);
                    // One and a half sine waves across the panel, 5 cm deep, deepening by half
                    // from the top to the hem.
                    const float fold = 0.05f * std::sin(t * kPi * 3.0f) * (0.8f + 0.4f * v);
                    MeshVertex vert;
                    vert.position = Vec3(x, -0.03f - drop * v, 0.1f + fold);
                    // Coordinates in metres divided by 0.5. The hem's v is therefore 6.5.
                    vert.uv = Vec2(t * 0.6f / 0.5f, v * drop / 0.5f);
                    panel.vertices.push_back(vert);
                }
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    // a and b are neighbours in a row, and c and d lie below them.
                    uint32_t a = base + j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
                    // Front layer faces +z, back layer -z; the side flips the order of x.
                    const bool front = (layer == 0) == (side > 0.0f);
                    // The left panel is mirrored in x, which reverses the sense of its grid.
                    // Choosing the winding by the side keeps both panels facing +z.
                    if (front)
                        panel.indices.insert(panel.indices.end(), {a, c, b, b, c, d});
                    else
                        panel.indices.insert(panel.indices.end(), {a, b, c, b, d, c});
                }
        }
        // The normals come from the faces and are smoothed below 80°, so the folds shade round.
        // The tangents are computed after the normals.
        panel.smoothNormals(80.0f);
        panel.computeTangents();
        add(s, panel, Atlas::OchreVelvet, 4.0f);
    }
    // The window's frosted pane behind the curtains, facing the room but lit
    // from behind: a light outside the window shows on it.
    MeshSurface pane;
    // The pane lies 20 cm behind the rod. It is 1.15 m wide and reaches from 0.2 down to 2.8 m.
    for (const Vec3& p : {Vec3(-0.575f, -0.2f, -0.2f), Vec3(0.575f, -0.2f, -0.2f), Vec3(0.575f, -2.8f, -0.2f),
                          Vec3(-0.575f, -2.8f, -0.2f)}) {
        MeshVertex v;
        v.position = p;
        v.normal = Vec3(0.0f, 0.0f, -1.0f);
        pane.vertices.push_back(v);
    }
    // The triangles are wound counter-clockwise seen from +z, toward the room, while the normal
    // points −z. A light outside the window therefore lights the side that faces the room.
    pane.indices = {0, 2, 1, 0, 3, 2};
    pane.boxUVs(1.0f);
    pane.computeTangents();
    add(s, pane, Atlas::Frost);
    return s;
}

MeshSurface HousePieces::chandelier() {
    // Hangs 1.9 m: the body at 1.7 m under the mount, the light in it.
    MeshSurface s;
    // A flat cone at the ceiling mount, and then the drop rod down to 1.7 m.
    add(s, turned({{0.0f, -0.04f}, {0.12f, -0.04f}, {0.0f, 0.0f}}, 6), Atlas::Brass);
    add(s, rod({0, -0.04f, 0}, {0, -1.7f, 0}, 0.012f, 4), Atlas::Brass);
    add(s, turned({{0.0f, -1.92f}, {0.05f, -1.89f}, {0.09f, -1.8f}, {0.03f, -1.7f}, {0.0f, -1.68f}}, 6),
        Atlas::Brass);
    const int arms = 5;
    for (int k = 0; k < arms; ++k) {
        // Five arms at half-step angles, so no arm lies on the x axis.
        const float a = 2.0f * kPi * (k + 0.5f) / arms;
        const Vec3 dir(std::cos(a), 0.0f, std::sin(a));
        // Each cup sits 0.38 m out from the body, at 1.8 m below the mount.
        const Vec3 cup = dir * 0.38f + Vec3(0, -1.8f, 0);
        add(s, rod(dir * 0.06f + Vec3(0, -1.84f, 0), cup, 0.011f, 4), Atlas::Brass);
        add(s,
            turned({{0.0f, 0.0f}, {0.04f, 0.03f}, {0.0f, 0.03f}}, 5,
                   Mat4::translation(cup.x, cup.y - 0.01f, cup.z)),
            Atlas::Brass);
        // The candle stands 2 to 14 cm above its cup.
        add(s, rod(cup + Vec3(0, 0.02f, 0), cup + Vec3(0, 0.14f, 0), 0.012f, 4), Atlas::Brass);
        // The candle's flame, lit by the chandelier's light in the middle.
        MeshSurface flame =
            Primitives::lathe({{0.0f, 0.0f}, {0.014f, 0.015f}, {0.0f, 0.05f}}, 4, 0.25f, 60.0f);
        flame.transform(Mat4::translation(cup.x, cup.y + 0.145f, cup.z));
        // The flame is moved into place first, so its normals turn toward the chandelier's central
        // axis, where its light hangs, and not toward the candle's own axis.
        glowFromInside(flame);
        add(s, flame, Atlas::Ember);
    }
    return s;
}

MeshSurface HousePieces::sideboard() {
    MeshSurface s;
    // The carcass sits on four feet 10 cm high. The top overhangs it by 4 cm at the sides and the
    // front.
    add(s, chamferBox({-0.8f, 0.1f, 0.0f}, {0.8f, 0.86f, 0.48f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({-0.84f, 0.86f, 0.0f}, {0.84f, 0.9f, 0.52f}, 0.012f), Atlas::Walnut);
    for (float x : {-0.74f, 0.74f})
        for (float z : {0.06f, 0.42f})
            add(s, chamferBox({x - 0.03f, 0.0f, z - 0.03f}, {x + 0.03f, 0.1f, z + 0.03f}, 0.0f),
                Atlas::Walnut);
    // Two cupboard doors under three drawers.
    for (int k = 0; k < 3; ++k) {
        // Three drawer fronts 0.49 m wide at a step of 0.51. The third ends at 0.76, level with
        // the cupboard doors.
        const float x0 = -0.76f + k * 0.51f;
        add(s, chamferBox({x0, 0.68f, 0.48f}, {x0 + 0.49f, 0.82f, 0.495f}, 0.0f), Atlas::Walnut);
    }
    // The two doors meet with a 4 cm gap at x = 0.
    add(s, chamferBox({-0.76f, 0.14f, 0.48f}, {-0.02f, 0.65f, 0.495f}, 0.0f), Atlas::Walnut);
    add(s, chamferBox({0.02f, 0.14f, 0.48f}, {0.76f, 0.65f, 0.495f}, 0.0f), Atlas::Walnut);
    return s;
}

MeshSurface HousePieces::trunk() {
    MeshSurface s;
    add(s, chamferBox({-0.45f, 0.0f, -0.26f}, {0.45f, 0.4f, 0.26f}, 0.015f), Atlas::Leather);
    // The domed lid: an arch outline across the trunk, extruded along x.
    std::vector<Vec2> lid;
    for (int k = 0; k <= 6; ++k) {
        const float a = kPi * k / 6.0f;
        // Seven points on a half-circle, 0.26 m across the trunk's depth and 12 cm high, starting
        // at the top of the box.
        lid.emplace_back(0.26f * std::cos(a), 0.4f + 0.12f * std::sin(a));
    }
    MeshSurface dome = Primitives::extrusion(lid, 0.9f, 0.0f, 1, 1.0f, 30.0f);
    // A quarter turn about y makes the arch run across z and the extrusion run along x.
    dome.transform(Mat4::rotationY(kPi * 0.5f));
    add(s, dome, Atlas::Leather);
    // Two brass straps wrap the box, and a brass band runs round the top edge.
    for (float x : {-0.28f, 0.28f})
        add(s, chamferBox({x - 0.04f, 0.0f, -0.27f}, {x + 0.04f, 0.4f, 0.27f}, 0.0f), Atlas::Brass);
    add(s, chamferBox({-0.46f, 0.37f, -0.27f}, {0.46f, 0.41f, 0.27f}, 0.0f), Atlas::Brass);
    return s;
}

MeshSurface HousePieces::candlestick() {
    MeshSurface s;
    // The turned foot narrows to a stem and widens into a drip pan. A candle rod stands on it,
    // reaching 0.3 m.
    add(s,
        turned(
            {{0.0f, 0.0f}, {0.05f, 0.0f}, {0.013f, 0.035f}, {0.011f, 0.16f}, {0.026f, 0.185f}, {0.0f, 0.19f}},
            6),
        Atlas::Brass);
    add(s, rod({0, 0.18f, 0}, {0, 0.3f, 0}, 0.011f, 4), Atlas::Brass);
    return s;
}

MeshSurface HousePieces::wallPanel() {
    MeshSurface s;
    // The back board stands 4 cm deep. Mouldings are laid on its face at the skirting, the chair
    // rail at 0.9 m and the cornice at the top.
    add(s, chamferBox({-1.0f, 0.0f, 0.0f}, {1.0f, 3.0f, 0.04f}, 0.008f), Atlas::Oak);
    // A skirting, a chair rail and two fielded panels in a moulded frame.
    add(s, chamferBox({-1.0f, 0.0f, 0.04f}, {1.0f, 0.16f, 0.065f}, 0.008f), Atlas::Oak);
    add(s, chamferBox({-1.0f, 0.9f, 0.04f}, {1.0f, 0.95f, 0.07f}, 0.01f), Atlas::Oak);
    add(s, chamferBox({-1.0f, 2.88f, 0.04f}, {1.0f, 3.0f, 0.075f}, 0.012f), Atlas::Oak);
    for (float x : {-0.5f, 0.5f}) {
        // Two panel columns at x = ±0.5, each with a short lower panel under the rail and a tall
        // upper one above it.
        add(s, chamferBox({x - 0.38f, 0.24f, 0.04f}, {x + 0.38f, 0.82f, 0.055f}, 0.012f), Atlas::Oak);
        add(s, chamferBox({x - 0.38f, 1.08f, 0.04f}, {x + 0.38f, 2.76f, 0.055f}, 0.012f), Atlas::Oak);
    }
    return s;
}

MeshSurface HousePieces::beam() {
    // It does not pass through `add`, so it keeps `chamferBox`'s box-projected coordinates and is
    // not given an atlas region here.
    return chamferBox({-2.0f, -0.15f, -0.12f}, {2.0f, 0.15f, 0.12f}, 0.025f);
}

MeshSurface HousePieces::windowFrame() {
    MeshSurface s;
    // w is the half-width, h the height and f the frame's width.
    const float w = 0.6f, h = 2.4f, f = 0.08f;
    add(s, chamferBox({-w, 0.0f, -0.06f}, {-w + f, h, 0.06f}, 0.008f), Atlas::Oak);
    add(s, chamferBox({w - f, 0.0f, -0.06f}, {w, h, 0.06f}, 0.008f), Atlas::Oak);
    add(s, chamferBox({-w + f, h - f, -0.06f}, {w - f, h, 0.06f}, 0.008f), Atlas::Oak);
    add(s, chamferBox({-w + f, 0.0f, -0.06f}, {w - f, f, 0.06f}, 0.008f), Atlas::Oak);
    // The mullion and transoms are 6 cm deep, half the frame's depth, so they sit inside it.
    add(s, chamferBox({-0.02f, f, -0.03f}, {0.02f, h - f, 0.03f}, 0.004f), Atlas::Oak);
    // The transoms sit at 36 % and 70 % of the height: 0.864 and 1.68 m.
    for (float y : {h * 0.36f, h * 0.7f})
        add(s, chamferBox({-w + f, y - 0.02f, -0.03f}, {w - f, y + 0.02f, 0.03f}, 0.004f), Atlas::Oak);
    // The sill runs 6 cm past each jamb and stands 16 cm out in front.
    add(s, chamferBox({-w - 0.06f, -0.04f, -0.08f}, {w + 0.06f, 0.02f, 0.16f}, 0.01f), Atlas::Oak);
    return s;
}

MeshSurface HousePieces::arch() {
    std::vector<Vec2> outline;
    const int arc = 12;
    const float outer = 0.8f, inner = 0.6f, spring = 2.0f;
    // One closed outline: up the inner arc from left to right, down to the right foot, then back
    // along the outer arc from right to left. That makes 2 + 13 + 2 + 13 = 30 points. The arcs
    // spring at 2 m, so the opening is 1.2 m wide and 2.6 m high.
    outline.emplace_back(-outer, 0.0f);
    outline.emplace_back(-inner, 0.0f);
    for (int k = 0; k <= arc; ++k) {
        const float a = kPi - kPi * k / arc;
        outline.emplace_back(inner * std::cos(a), spring + inner * std::sin(a));
    }
    outline.emplace_back(inner, 0.0f);
    outline.emplace_back(outer, 0.0f);
    for (int k = 0; k <= arc; ++k) {
        const float a = kPi * k / arc;
        outline.emplace_back(outer * std::cos(a), spring + outer * std::sin(a));
    }
    // Extruded 0.25 m deep. Like the beam, it is returned without an atlas region.
    MeshSurface s = Primitives::extrusion(outline, 0.25f, 0.02f, 2, 1.0f, 30.0f);
    return s;
}

MeshSurface HousePieces::crate() {
    MeshSurface s;
    const float h = 0.3f;
    // The body is inset 2 cm from the corners and stops 3 cm short of the top, under the lid rim.
    add(s, chamferBox({-h + 0.02f, 0.0f, -h + 0.02f}, {h - 0.02f, 2.0f * h - 0.03f, h - 0.02f}, 0.0f),
        Atlas::Oak);
    // Corner posts and a rim round the lid.
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f})
            add(s,
                chamferBox({x * h - 0.05f, 0.0f, z * h - 0.05f},
                           {x * h + 0.05f, 2.0f * h - 0.03f, z * h + 0.05f}, 0.0f),
                Atlas::Oak);
    // The rim covers the full 0.6 m square, so it overhangs the body and caps the corner posts.
    add(s, chamferBox({-h, 2.0f * h - 0.06f, -h}, {h, 2.0f * h, h}, 0.008f), Atlas::Oak);
    return s;
}

}  // namespace qmgen
