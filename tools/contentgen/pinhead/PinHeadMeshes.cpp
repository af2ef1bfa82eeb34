// The PinHead's models: mesh "head" (models/head.rmzh), mesh "pin"
// (models/pin.rmzh), the pins' orientations (models/pinhead.ori) and the
// head's surface points (models/head.vox).
//
// The head is sculpted from a signed distance field in the toolkit's head
// coordinates (metres, facing +z) and scaled into the part's units, where it
// stands about 7.5 units from chin to crown with the middle of the skull at
// the origin, the point it turns about. A smooth neck ends in a bevelled cut
// with a collar ring. Parts of "head":
//
//   0  the head, cylindrically mapped, smooth (the chrome)
//   1  the horizontal contour lines: the head sliced every kRingStep units
//      of height, each slice a thin tube floating kLift above the surface
//   2  the profile lines: slices parallel to the face's mid-plane
//
// The line tubes carry the line overlay's coordinates: u around the tube
// plus the line's number, v the length along it in units.
//
// The pin stands on its tip at the origin, the shaft along +z, a flared
// collar and a round bead at the far end; v runs from the tip (0) to the
// bead (0.8) and over it (1). Each record of "pinhead.ori" places a pin on a
// shell around the head with its tip toward the head's centre and a gap to
// the surface; the face keeps a clear window, so the pins frame it instead of
// hiding it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Generator.h"
#include "MeshBuilder.h"
#include "PointFileWriter.h"
#include "Primitives.h"
#include "Sdf.h"
#include "SdfSculpt.h"
#include "core/Math.h"
#include "generators/Random.h"

namespace qmgen {
namespace {

using ember::Mat4;
using ember::Vec2;
using ember::Vec3;
using ember::Vec4;

// Metres of the sculpt to units of the part, and the sculpt's point that
// becomes the origin.
constexpr float kScale = 34.0f;
const Vec3 kPivot(0.0f, 0.33f, 0.0f);
// The line overlay: tube radius, height above the surface, spacing of the
// contour and profile slices, and the distance between tube rings.
constexpr float kTubeRadius = 0.0225f;
constexpr float kLift = 0.07f;
constexpr float kRingStep = 0.62f;
constexpr float kProfileStep = 0.8f;
constexpr float kLineSample = 0.07f;
constexpr int kTubeSides = 6;
// The pins.
constexpr int kPinCount = 2000;
constexpr float kPinLength = 1.6f;
constexpr float kBeadRadius = 0.09f;
constexpr float kShaftRadius = 0.02f;

// The head in the toolkit's head coordinates (metres, base of the bust at
// y = 0, facing +z), built on one side and mirrored where the face is
// symmetric.
Sdf headField() {
    Sdf cranium = Sdf::ellipsoid({0, 0.352f, -0.014f}, {0.076f, 0.087f, 0.098f});
    Sdf occiput = Sdf::ellipsoid({0, 0.345f, -0.045f}, {0.068f, 0.072f, 0.07f});
    Sdf form = Sdf::smoothUnion(cranium, occiput, 0.03f);
    Sdf face = Sdf::roundCone({0, 0.318f, 0.026f}, {0, 0.238f, 0.054f}, 0.062f, 0.029f);
    form = Sdf::smoothUnion(form, face, 0.035f);
    // The jaw's angle below the ear, running forward to the chin.
    Sdf jaw = Sdf::mirrorX(Sdf::capsule({0.053f, 0.285f, -0.012f}, {0.031f, 0.24f, 0.036f}, 0.021f));
    form = Sdf::smoothUnion(form, jaw, 0.02f);
    Sdf cheekbones = Sdf::mirrorX(Sdf::ellipsoid({0.045f, 0.314f, 0.047f}, {0.02f, 0.011f, 0.016f}));
    form = Sdf::smoothUnion(form, cheekbones, 0.022f);
    // Temples: a little hollow between the brow and the ear.
    Sdf temples = Sdf::mirrorX(Sdf::ellipsoid({0.083f, 0.34f, 0.035f}, {0.014f, 0.022f, 0.02f}));
    form = Sdf::smoothSubtract(form, temples, 0.018f);
    Sdf brow = Sdf::mirrorX(Sdf::capsule({0.006f, 0.347f, 0.085f}, {0.048f, 0.344f, 0.069f}, 0.0115f));
    form = Sdf::smoothUnion(form, brow, 0.013f);
    // Soft cheeks over the teeth, so the face is not a skull.
    Sdf cheeks = Sdf::mirrorX(Sdf::ellipsoid({0.038f, 0.285f, 0.055f}, {0.021f, 0.02f, 0.018f}));
    form = Sdf::smoothUnion(form, cheeks, 0.02f);
    Sdf sockets = Sdf::mirrorX(Sdf::ellipsoid({0.031f, 0.327f, 0.088f}, {0.017f, 0.0115f, 0.011f}));
    form = Sdf::smoothSubtract(form, sockets, 0.01f);
    Sdf eyes = Sdf::mirrorX(Sdf::sphere({0.031f, 0.326f, 0.0705f}, 0.0138f));
    form = Sdf::smoothUnion(form, eyes, 0.003f);
    Sdf upperLids =
        Sdf::mirrorX(Sdf::capsule({0.019f, 0.3355f, 0.0815f}, {0.044f, 0.3345f, 0.0745f}, 0.0046f));
    Sdf lowerLids =
        Sdf::mirrorX(Sdf::capsule({0.021f, 0.3175f, 0.0805f}, {0.042f, 0.3185f, 0.0745f}, 0.0032f));
    form = Sdf::smoothUnion(form, Sdf::smoothUnion(upperLids, lowerLids, 0.002f), 0.004f);
    Sdf bridge = Sdf::capsule({0, 0.338f, 0.083f}, {0, 0.306f, 0.098f}, 0.0072f);
    Sdf nose = Sdf::roundCone({0, 0.328f, 0.089f}, {0, 0.2935f, 0.1045f}, 0.0068f, 0.0094f);
    form = Sdf::smoothUnion(form, Sdf::smoothUnion(bridge, nose, 0.008f), 0.011f);
    Sdf wings = Sdf::mirrorX(Sdf::ellipsoid({0.0105f, 0.2905f, 0.0925f}, {0.0075f, 0.0068f, 0.0085f}));
    form = Sdf::smoothUnion(form, wings, 0.0065f);
    Sdf nostrils = Sdf::mirrorX(Sdf::ellipsoid({0.0065f, 0.2848f, 0.0985f}, {0.0032f, 0.0022f, 0.0036f}));
    form = Sdf::smoothSubtract(form, nostrils, 0.0025f);
    // Lips: a full lower lip, a bowed upper lip with its philtrum, a firm line
    // between, set back over a chin that stands forward.
    Sdf upperLip = Sdf::mirrorX(Sdf::capsule({0.0f, 0.2665f, 0.0875f}, {0.0205f, 0.2635f, 0.0785f}, 0.0058f));
    Sdf lowerLip = Sdf::mirrorX(Sdf::capsule({0.0f, 0.2545f, 0.0852f}, {0.0165f, 0.2565f, 0.0785f}, 0.0068f));
    form = Sdf::smoothUnion(form, upperLip, 0.0075f);
    form = Sdf::smoothUnion(form, lowerLip, 0.0075f);
    Sdf philtrum = Sdf::capsule({0.0f, 0.2805f, 0.0952f}, {0.0f, 0.2705f, 0.0935f}, 0.0021f);
    form = Sdf::smoothSubtract(form, philtrum, 0.003f);
    Sdf mouth = Sdf::mirrorX(Sdf::capsule({0.0f, 0.2603f, 0.094f}, {0.022f, 0.2608f, 0.0835f}, 0.0016f));
    form = Sdf::smoothSubtract(form, mouth, 0.002f);
    Sdf chin = Sdf::ellipsoid({0, 0.2315f, 0.071f}, {0.0205f, 0.0145f, 0.0145f});
    Sdf chinSides = Sdf::mirrorX(Sdf::ellipsoid({0.011f, 0.229f, 0.068f}, {0.011f, 0.011f, 0.012f}));
    form = Sdf::smoothUnion(form, Sdf::smoothUnion(chin, chinSides, 0.006f), 0.012f);
    // Ears: a shell with a deep bowl, a rim rolled along its top and back, a
    // small lobe.
    Sdf ear = Sdf::mirrorX(Sdf::ellipsoid({0.075f, 0.319f, -0.006f}, {0.0105f, 0.03f, 0.0185f}));
    Sdf bowl = Sdf::mirrorX(Sdf::ellipsoid({0.0848f, 0.319f, -0.001f}, {0.0065f, 0.0195f, 0.0108f}));
    Sdf ring = Sdf::torus({0.08f, 0.321f, -0.006f}, {1, 0, 0.15f}, 0.0195f, 0.0026f);
    Sdf backHalf = Sdf([](const Vec3& p) { return (p.z + 0.002f) - 0.35f * (p.y - 0.3f); });
    Sdf rim = Sdf::mirrorX(Sdf::smoothIntersect(ring, backHalf, 0.004f));
    Sdf lobe = Sdf::mirrorX(Sdf::ellipsoid({0.0775f, 0.2955f, 0.001f}, {0.004f, 0.0065f, 0.0055f}));
    Sdf ears =
        Sdf::smoothUnion(Sdf::smoothSubtract(ear, bowl, 0.003f), Sdf::smoothUnion(rim, lobe, 0.004f), 0.004f);
    form = Sdf::smoothUnion(form, ears, 0.007f);
    // The neck with its two long muscles, down to a bevelled cut.
    Sdf neck = Sdf::roundCone({0, 0.272f, -0.024f}, {0, 0.14f, -0.012f}, 0.052f, 0.057f);
    Sdf muscles = Sdf::mirrorX(Sdf::capsule({0.042f, 0.29f, -0.035f}, {0.016f, 0.16f, 0.03f}, 0.0125f));
    Sdf throat = Sdf::ellipsoid({0, 0.212f, 0.03f}, {0.012f, 0.016f, 0.012f});
    form = Sdf::smoothUnion(form, Sdf::smoothUnion(Sdf::smoothUnion(neck, muscles, 0.02f), throat, 0.01f),
                            0.028f);
    Sdf cut = Sdf([](const Vec3& p) { return 0.155f - p.y; });
    form = Sdf::smoothIntersect(form, cut, 0.006f);
    // A collar ring at the cut, standing slightly proud of the neck.
    Sdf collar = Sdf::torus({0, 0.161f, -0.013f}, {0, 1, 0}, 0.057f, 0.0058f);
    return Sdf::smoothUnion(form, collar, 0.003f);
}

// The head in the part's units: origin at kPivot, kScale units per metre.
Sdf partHead() {
    Sdf metres = headField();
    return Sdf([metres](const Vec3& p) { return metres(p * (1.0f / kScale) + kPivot) * kScale; });
}

void headBounds(Vec3& lo, Vec3& hi) {
    lo = (Vec3(-0.12f, 0.13f, -0.13f) - kPivot) * kScale;
    hi = (Vec3(0.12f, 0.45f, 0.14f) - kPivot) * kScale;
}

// Pulls p onto the surface of sdf along its gradient.
Vec3 onSurface(const Sdf& sdf, Vec3 p) {
    for (int i = 0; i < 4; ++i) p = p - sdf.gradient(p, 0.01f) * sdf(p);
    return p;
}

// --- Slicing the head into contour lines ----------------------------------

using Polyline = std::vector<Vec3>;

// Key of a point on a mesh edge: the edge's two end positions, quantised.
using EdgeKey = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>;

EdgeKey edgeKey(const Vec3& a, const Vec3& b) {
    auto q = [](float v) { return static_cast<int64_t>(std::llround(v * 4096.0f)); };
    std::tuple<int64_t, int64_t, int64_t> ka{q(a.x), q(a.y), q(a.z)}, kb{q(b.x), q(b.y), q(b.z)};
    if (kb < ka) std::swap(ka, kb);
    return {std::get<0>(ka), std::get<1>(ka), std::get<2>(ka),
            std::get<0>(kb), std::get<1>(kb), std::get<2>(kb)};
}

// The closed curves where the plane dot(n, p) = d cuts the surface, chained
// from the triangles' crossing segments. Open chains (at a seam of the mesh)
// are kept as they are.
std::vector<Polyline> slice(const MeshSurface& mesh, const Vec3& n, float d) {
    struct Crossing {
        EdgeKey key;
        Vec3 point;
    };
    std::vector<std::pair<Crossing, Crossing>> segments;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Vec3 p[3] = {mesh.vertices[mesh.indices[t]].position,
                           mesh.vertices[mesh.indices[t + 1]].position,
                           mesh.vertices[mesh.indices[t + 2]].position};
        float s[3];
        for (int i = 0; i < 3; ++i) {
            s[i] = n.dot(p[i]) - d;
            // Nudged off the plane, so a vertex never lies on it.
            if (s[i] == 0.0f) s[i] = 1e-7f;
        }
        std::vector<Crossing> found;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            if ((s[i] < 0.0f) == (s[j] < 0.0f)) continue;
            const float f = s[i] / (s[i] - s[j]);
            found.push_back({edgeKey(p[i], p[j]), p[i] + (p[j] - p[i]) * f});
        }
        if (found.size() == 2) segments.emplace_back(found[0], found[1]);
    }
    std::map<EdgeKey, std::vector<size_t>> at;
    for (size_t i = 0; i < segments.size(); ++i) {
        at[segments[i].first.key].push_back(i);
        at[segments[i].second.key].push_back(i);
    }
    std::vector<bool> used(segments.size(), false);
    std::vector<Polyline> curves;
    for (size_t start = 0; start < segments.size(); ++start) {
        if (used[start]) continue;
        used[start] = true;
        std::vector<Crossing> chain = {segments[start].first, segments[start].second};
        // Walk forward from the chain's end, then backward from its start.
        for (int direction = 0; direction < 2; ++direction) {
            for (;;) {
                const Crossing& end = direction == 0 ? chain.back() : chain.front();
                size_t next = segments.size();
                for (size_t s : at[end.key])
                    if (!used[s]) next = s;
                if (next == segments.size()) break;
                used[next] = true;
                const Crossing& other =
                    segments[next].first.key == end.key ? segments[next].second : segments[next].first;
                if (direction == 0)
                    chain.push_back(other);
                else
                    chain.insert(chain.begin(), other);
            }
        }
        Polyline curve;
        for (const Crossing& c : chain) curve.push_back(c.point);
        curves.push_back(curve);
    }
    return curves;
}

float curveLength(const Polyline& c) {
    float l = 0.0f;
    for (size_t i = 1; i < c.size(); ++i) l += (c[i] - c[i - 1]).length();
    return l;
}

bool isClosed(const Polyline& c) {
    return c.size() > 2 && (c.front() - c.back()).length() < 1e-3f;
}

// Evenly spaced points along a curve (closed curves come back to their start).
Polyline resample(const Polyline& c, float step) {
    const float length = curveLength(c);
    const int n = std::max(2, static_cast<int>(std::ceil(length / step)));
    Polyline out;
    size_t seg = 1;
    float walked = 0.0f;
    for (int i = 0; i <= n; ++i) {
        const float target = length * i / n;
        while (seg + 1 < c.size() && walked + (c[seg] - c[seg - 1]).length() < target) {
            walked += (c[seg] - c[seg - 1]).length();
            ++seg;
        }
        const float l = (c[seg] - c[seg - 1]).length();
        const float f = l > 0.0f ? std::clamp((target - walked) / l, 0.0f, 1.0f) : 0.0f;
        out.push_back(c[seg - 1] + (c[seg] - c[seg - 1]) * f);
    }
    return out;
}

// A tube of kTubeSides around the curve, lifted kLift off the surface. Its
// u is line + the angle around (0 .. 1), its v the length along the curve.
MeshSurface tube(const Sdf& sdf, const Polyline& raw, float line) {
    MeshSurface s;
    Polyline c = resample(raw, kLineSample);
    const bool closed = isClosed(raw);
    // A light smoothing takes out the mesher's small steps; the points go
    // back onto the surface and up by the lift.
    for (int pass = 0; pass < 3; ++pass) {
        Polyline smoothed = c;
        for (size_t i = 1; i + 1 < c.size(); ++i) smoothed[i] = (c[i - 1] + c[i] * 2.0f + c[i + 1]) * 0.25f;
        if (closed && c.size() > 3) {
            smoothed[0] = (c[c.size() - 2] + c[0] * 2.0f + c[1]) * 0.25f;
            smoothed.back() = smoothed[0];
        }
        c = smoothed;
    }
    std::vector<Vec3> normals(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        const Vec3 p = onSurface(sdf, c[i]);
        normals[i] = sdf.gradient(p, 0.01f);
        c[i] = p + normals[i] * kLift;
    }
    float v = 0.0f;
    for (size_t i = 0; i < c.size(); ++i) {
        if (i > 0) v += (c[i] - c[i - 1]).length();
        const size_t a = i > 0 ? i - 1 : (closed ? c.size() - 2 : 0);
        const size_t b = i + 1 < c.size() ? i + 1 : (closed ? 1 : c.size() - 1);
        const Vec3 t = (c[b] - c[a]).normalized();
        Vec3 up = normals[i] - t * normals[i].dot(t);
        up = up.length() > 1e-5f ? up.normalized() : Vec3(0, 1, 0);
        const Vec3 side = t.cross(up);
        for (int k = 0; k <= kTubeSides; ++k) {
            const float angle = 6.2831853f * k / kTubeSides;
            const Vec3 out = up * std::cos(angle) + side * std::sin(angle);
            MeshVertex vertex;
            vertex.position = c[i] + out * kTubeRadius;
            vertex.normal = out;
            vertex.tangent = Vec4(t.x, t.y, t.z, 1.0f);
            vertex.uv = Vec2(line + static_cast<float>(k) / kTubeSides * 0.999f, v);
            s.vertices.push_back(vertex);
        }
    }
    const uint32_t ring = kTubeSides + 1;
    for (uint32_t i = 0; i + 1 < c.size(); ++i)
        for (uint32_t k = 0; k < static_cast<uint32_t>(kTubeSides); ++k) {
            const uint32_t a = i * ring + k, b = a + 1, d = a + ring, e = d + 1;
            s.indices.insert(s.indices.end(), {a, d, b, b, d, e});
        }
    return s;
}

// The tubes of every slice of head by planes dot(n, p) = d for the given d.
MeshSurface sliceLines(const Sdf& sdf, const MeshSurface& head, const Vec3& n, const std::vector<float>& at,
                       float minLength, int& line) {
    MeshSurface lines;
    for (float d : at)
        for (const Polyline& c : slice(head, n, d)) {
            if (curveLength(c) < minLength) continue;
            lines.append(tube(sdf, c, static_cast<float>(line++)));
        }
    return lines;
}

// --- The pin ---------------------------------------------------------------

MeshSurface pinSurface() {
    // Tip, shaft, a flared collar under the bead, the bead: (radius, height).
    const float beadCentre = kPinLength - kBeadRadius;
    std::vector<Vec2> profile = {{0.0f, 0.0f},
                                 {0.006f, 0.012f},
                                 {0.016f, 0.06f},
                                 {kShaftRadius, 0.16f},
                                 {kShaftRadius, beadCentre - 0.2f},
                                 {kShaftRadius * 1.25f, beadCentre - 0.15f},
                                 {kShaftRadius * 1.6f, beadCentre - 0.13f},
                                 {kShaftRadius * 1.3f, beadCentre - 0.11f}};
    // The bead: a sphere from its lower shoulder to its top.
    const int beadSteps = 7;
    const float start = std::asin(std::min(1.0f, kShaftRadius * 1.3f / kBeadRadius));
    for (int i = 0; i <= beadSteps; ++i) {
        const float a = -1.5707964f + start + (3.1415927f - start) * i / beadSteps;
        profile.emplace_back(kBeadRadius * std::cos(a), beadCentre + kBeadRadius * std::sin(a));
    }
    profile.back().x = 0.0f;
    MeshSurface pin = Primitives::lathe(profile, 10, 0.5f, 40.0f);
    // Lathed about +y; the pin points along +z, v from the tip to the top.
    const float collar = beadCentre - 0.15f;
    for (MeshVertex& v : pin.vertices) {
        const float h = v.position.y;
        v.uv.y = h < collar ? 0.8f * h / collar : 0.8f + 0.2f * (h - collar) / (kPinLength - collar);
    }
    pin.transform(Mat4::rotationX(1.5707964f));
    pin.computeTangents();
    return pin;
}

// --- Pin placement ---------------------------------------------------------

// Distance from the centre to the head's outermost surface along direction d.
float surfaceDistance(const Sdf& sdf, const Vec3& d) {
    float r = 14.0f;
    while (r > 0.0f && sdf(d * r) > 0.0f) r -= std::max(0.02f, sdf(d * r) * 0.9f);
    return std::max(r, 0.0f);
}

std::vector<Mat4> pinRecords(const Sdf& sdf) {
    std::vector<Mat4> records;
    qm::Random random(0x0917a5u);
    const Vec3 face(0.0f, -0.1f, 1.0f);
    const float golden = 2.3999632f;
    for (int i = 0; records.size() < static_cast<size_t>(kPinCount) && i < kPinCount * 4; ++i) {
        // A Fibonacci sphere, jittered, for an even cover without clumps.
        const float y = 1.0f - 2.0f * (i + 0.5f) / (kPinCount * 1.25f);
        const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float phi = golden * i + 0.35f * random.next();
        Vec3 d = Vec3(std::cos(phi) * ring, y + 0.04f * random.next(), std::sin(phi) * ring).normalized();
        // The face's window: no pins straight in front of it.
        if (d.dot(face.normalized()) > 0.74f) continue;
        // Below the collar only a thin skirt of pins.
        if (d.y < -0.6f && random.next() < 0.6f) continue;
        const float gap = 0.25f + 1.6f * std::pow(0.5f + 0.5f * random.next(), 2.2f);
        float tip = surfaceDistance(sdf, d) + gap;
        // The nearest surface may lie to the side of the ray: the tip keeps
        // its gap from all of it.
        while (sdf(d * tip) < 0.3f) tip += 0.05f;
        // Aimed at the head's centre, a little off for each pin.
        Vec3 z = (d + Vec3(random.next(), random.next(), random.next()) * 0.05f).normalized();
        const Vec3 helper = std::fabs(z.y) < 0.95f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 x = helper.cross(z).normalized();
        const Vec3 yAxis = z.cross(x);
        const Vec3 at = d * tip;
        // Columns: the pin's x, y and z axes and its tip; the last row stays (0, 0, 0, 1).
        Mat4 m;
        const Vec3 columns[4] = {x, yAxis, z, at};
        for (int c = 0; c < 4; ++c) {
            m(0, c) = columns[c].x;
            m(1, c) = columns[c].y;
            m(2, c) = columns[c].z;
        }
        records.push_back(m);
    }
    return records;
}

// --- Surface points --------------------------------------------------------

std::vector<Vec4> surfacePoints(const MeshSurface& head, float cell, int32_t cells[3]) {
    Vec3 lo, hi;
    headBounds(lo, hi);
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    for (int a = 0; a < 3; ++a) cells[a] = static_cast<int32_t>(std::ceil(extent[a] / cell));
    std::map<std::tuple<int, int, int>, Vec3> filled;
    for (const MeshVertex& v : head.vertices) {
        const Vec3 q = (v.position - lo) * (1.0f / cell);
        const std::tuple<int, int, int> key{static_cast<int>(q.x), static_cast<int>(q.y),
                                            static_cast<int>(q.z)};
        filled.emplace(key, v.position);
    }
    std::vector<Vec4> points;
    for (const auto& [key, p] : filled) points.emplace_back(p.x, p.y, p.z, cell);
    return points;
}

bool writePinHeadMeshes(const std::string& dataDir) {
    const Sdf sdf = partHead();
    Vec3 lo, hi;
    headBounds(lo, hi);
    MeshSurface head = SdfSculpt::mesh(sdf, lo, hi, 0.075f, 0.0f);
    if (head.vertices.empty()) {
        std::fprintf(stderr, "pinhead-meshes: the head sculpt is empty\n");
        return false;
    }

    // Lines from the plain sculpt (before the texture seam splits it).
    int line = 0;
    std::vector<float> heights, profiles;
    for (float y = lo.y + 0.3f; y < hi.y - 0.15f; y += kRingStep) heights.push_back(y);
    for (float x = -2.4f; x <= 2.41f; x += kProfileStep) profiles.push_back(x);
    MeshSurface rings = sliceLines(sdf, head, Vec3(0, 1, 0), heights, 1.5f, line);
    MeshSurface profileLines = sliceLines(sdf, head, Vec3(1, 0, 0), profiles, 1.5f, line);

    int32_t cells[3];
    const std::vector<Vec4> points = surfacePoints(head, 0.15f, cells);
    const float cellSize[3] = {0.15f, 0.15f, 0.15f};

    head.cylindricalUVs({0, 0, 0}, 3.0f, 6.0f);
    head.computeTangents();
    MeshBuilder mesh;
    mesh.beginPart("head");
    mesh.add(head);
    mesh.beginPart("rings");
    mesh.add(rings);
    mesh.beginPart("profiles");
    mesh.add(profileLines);

    MeshBuilder pin;
    pin.beginPart("pin");
    pin.add(pinSurface());

    const std::vector<Mat4> records = pinRecords(sdf);
    std::printf("qm-contentgen: head %zu triangles, %d lines (%zu + %zu triangles), %zu pins, %zu points\n",
                head.triangleCount(), line, rings.triangleCount(), profileLines.triangleCount(),
                records.size(), points.size());
    return mesh.write(dataDir + "/models/head.rmzh") && pin.write(dataDir + "/models/pin.rmzh") &&
           PointFileWriter::writeOrientations(dataDir + "/models/pinhead.ori", records, true) &&
           PointFileWriter::writeVoxels(dataDir + "/models/head.vox", points, cells, cellSize, true);
}

}  // namespace

QM_CONTENT_GENERATOR("pinhead-meshes", writePinHeadMeshes);

}  // namespace qmgen
